#include "media/source/media_source.h"

#include "media/source/avi_clip.h"
#include "media/source/byte_source.h"
#include "media/source/mf_clip.h"
#include "media/ts/ts_clip.h"
#include "media/ts/ts_demux.h"
#include "net/hls/hls_playlist.h"
#include "net/hls/hls_source.h"

namespace standin {

std::unique_ptr<MediaSource> openMediaSource(const std::string& path) {
    // A transport stream, whatever its name: the source reader does not read them here.
    std::unique_ptr<ByteSource> bytes = openFileBytes(path);
    uint8_t head[3 * kTsPacketBytes];
    const size_t headBytes = bytes != nullptr ? bytes->readHead(head, sizeof head) : 0;
    if (looksLikeTransportStream(head, headBytes)) {
        return openTsClip(tsSegmentsOf(std::move(bytes)));
    }
    // An HLS playlist: its segments are transport streams too.
    if (looksLikeHlsPlaylist(reinterpret_cast<const char*>(head), headBytes)) {
        return openHlsClip(path, fileFetcher());
    }
    // Video for Windows first: whatever it plays keeps playing as it always has. The source
    // reader takes what it refuses (and refuses Cinepak, which Video for Windows plays).
    std::unique_ptr<AviClip> avi(new AviClip);
    switch (avi->open(path.c_str())) {
    case AviOpen::Opened:
        return avi;
    case AviOpen::Refused:
        return nullptr; // broken headers: no decoder is handed them
    case AviOpen::NotMine:
        break;
    }
    avi.reset();
    std::unique_ptr<MfClip> mf(new MfClip);
    if (bytes != nullptr && mf->open(*bytes)) {
        return mf;
    }
    return nullptr;
}

} // namespace standin
