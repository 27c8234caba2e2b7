// A server's playlists, segments and keys through the stand-ins' HTTP client (net/http_client.h):
// whole resources and byte ranges, redirects followed, every wait bounded by the settings, each
// fetch ended at once by cancel() or by the open's stop.
#pragma once

#include "media/source/read_stop.h"
#include "net/hls/hls_fetcher.h"
#include "net/http_client.h"

#include <memory>

namespace standin {

std::unique_ptr<HlsFetcher> httpFetcher(const net::HttpSettings& settings, ReadStopHandle stop);

} // namespace standin
