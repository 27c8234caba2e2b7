// An HLS playlist as one clip: its segments (MPEG-TS) fetched ahead and decrypted by the
// segment store (hls_segments.h) and handed to the transport stream clip (ts_clip.h) one after
// the other; its length the sum of the segments' durations, fixed at the open. A master
// playlist plays its variants whose codecs decode here, starting with the lowest and switching
// as the network allows. A playlist without #EXT-X-ENDLIST plays what it lists when opened, and
// is not read again.
//
// A segment that cannot be fetched, or is no transport stream once decrypted, is passed over:
// its time goes by in silence on the last picture. The first segment (and its key) must be
// had: without it the open is refused.
//
// Used by the thread that opened it only.
#pragma once

#include "media/source/media_source.h"
#include "net/hls/hls_fetcher.h"
#include "net/hls/hls_segments.h"

#include <memory>
#include <string>

namespace standin {

// The segments of the playlist at `uri`, their worker started; null when the playlist is
// refused (the reason is dropped: the plug-in shows its error box for every refused open).
// Its reads end when stop (which may be null) is raised.
std::unique_ptr<HlsSegments> openHlsSegments(const std::string& uri,
                                             std::unique_ptr<HlsFetcher> fetcher,
                                             ReadStopHandle stop = nullptr);

// The playlist at `uri` as a clip; null when it is refused.
std::unique_ptr<MediaSource> openHlsClip(const std::string& uri,
                                         std::unique_ptr<HlsFetcher> fetcher,
                                         ReadStopHandle stop = nullptr);

} // namespace standin
