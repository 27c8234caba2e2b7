// An HLS playlist as one clip: its segments (MPEG-TS) fetched, decrypted when the playlist says
// AES-128, and handed to the transport stream clip (ts_clip.h) one after the other; its length
// the sum of the segments' durations, fixed at the open. A master playlist plays its
// lowest-bandwidth variant. A playlist without #EXT-X-ENDLIST plays what it lists when opened,
// and is not read again.
//
// A segment that cannot be fetched, or is no transport stream once decrypted, is passed over:
// its time goes by in silence on the last picture. A key that cannot be fetched refuses the open
// when the first segment needs it, and passes its segments over later.
//
// Used by the thread that opened it only.
#pragma once

#include "media/source/media_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// Where a playlist, its segments and its keys come from.
class HlsFetcher {
  public:
    virtual ~HlsFetcher() = default;
    // The resource whole (length -1) or bytes [offset, offset + length) of it; false when it
    // cannot be had or is larger than `most` bytes.
    virtual bool fetch(const std::string& uri, int64_t offset, int64_t length, size_t most,
                       std::vector<uint8_t>& out) = 0;
};

// Files on disk, named by path.
std::unique_ptr<HlsFetcher> fileFetcher();

// The playlist at `uri` as a clip; null when it is refused (the reason is dropped: the plug-in
// shows its error box for every refused open).
std::unique_ptr<MediaSource> openHlsClip(const std::string& uri,
                                         std::unique_ptr<HlsFetcher> fetcher);

// AES-128-CBC with PKCS#7 padding through the platform's cipher (BCrypt), in place; false when
// the bytes are not whole blocks or the padding is wrong.
bool decryptAes128Cbc(const uint8_t key[16], const uint8_t iv[16], std::vector<uint8_t>& bytes);

} // namespace standin
