// A server's playlists, segments and keys through the stand-ins' HTTP client (net/http_client.h):
// whole resources and byte ranges, redirects followed, every wait bounded by the settings, each
// fetch ended at once by cancel() or by the open's stop. Until openDone() the open as a whole
// has the settings' two bounds (connecting, first bytes), as an HTTP file's has: a server that
// says nothing, or trickles the playlists or the first segment, ends the open then. Each fetch
// runs on a thread of its own, which the fetcher stops waiting for at such an end (WinHTTP
// under Wine may hold it half a minute more); after one, every fetch fails at once.
#pragma once

#include "media/source/read_stop.h"
#include "net/hls/hls_fetcher.h"
#include "net/http_client.h"

#include <memory>

namespace standin {

std::unique_ptr<HlsFetcher> httpFetcher(const net::HttpSettings& settings, ReadStopHandle stop);

} // namespace standin
