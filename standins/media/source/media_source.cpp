#include "media/source/media_source.h"

#include "media/source/avi_clip.h"
#include "media/source/byte_source.h"
#include "media/source/mf_clip.h"
#include "media/ts/ts_clip.h"
#include "media/ts/ts_demux.h"
#include "net/hls/hls_http_fetcher.h"
#include "net/hls/hls_playlist.h"
#include "net/hls/hls_source.h"
#include "net/http_bytes.h"
#include "net/url.h"
#include "net/vod_settings.h"

namespace standin {
namespace {

// What an http or https entry is, told by its first bytes as a file's is: an HLS playlist (or
// by its name, without a byte read first), a transport stream, or anything else the source
// reader reads (Video for Windows reads no URLs: an AVI too).
std::unique_ptr<MediaSource> openFromServer(const std::string& url, const ReadStopHandle& stop) {
    const net::HttpSettings settings = net::settingsOfTamsic();
    if (namesHlsPlaylist(url)) {
        return openHlsClip(url, httpFetcher(settings, stop), stop);
    }
    std::unique_ptr<net::HttpBytes> bytes =
        net::openHttpBytes(net::percentEncode(url), settings, stop);
    if (bytes == nullptr) {
        return nullptr;
    }
    net::HttpBytes& http = *bytes;
    uint8_t head[3 * kTsPacketBytes];
    const size_t headBytes = http.readHead(head, sizeof head);
    if (looksLikeHlsPlaylist(reinterpret_cast<const char*>(head), headBytes)) {
        bytes.reset(); // the playlist is read again, whole, by the segments' own fetcher
        return openHlsClip(url, httpFetcher(settings, stop), stop);
    }
    std::unique_ptr<MediaSource> clip;
    if (looksLikeTransportStream(head, headBytes)) {
        clip = openTsClip(tsSegmentsOf(std::move(bytes)));
    } else {
        std::unique_ptr<MfClip> mf(new MfClip);
        if (mf->open(http)) {
            clip = std::move(mf);
        }
    }
    // The bytes live on in the clip (or still here): from now on no deadline of the open.
    if (clip != nullptr || bytes != nullptr) {
        http.openDone(clip != nullptr ? clip->lengthMs() : 0);
    }
    return clip;
}

} // namespace

std::unique_ptr<MediaSource> openMediaSource(const std::string& path, const ReadStopHandle& stop) {
    if (net::isHttpUrl(path)) {
        return openFromServer(path, stop);
    }
    // A transport stream, whatever its name: the source reader does not read them here.
    std::unique_ptr<ByteSource> bytes = openFileBytes(path);
    uint8_t head[3 * kTsPacketBytes];
    const size_t headBytes = bytes != nullptr ? bytes->readHead(head, sizeof head) : 0;
    if (looksLikeTransportStream(head, headBytes)) {
        return openTsClip(tsSegmentsOf(std::move(bytes)));
    }
    // An HLS playlist: its segments are transport streams too.
    if (looksLikeHlsPlaylist(reinterpret_cast<const char*>(head), headBytes)) {
        return openHlsClip(path, fileFetcher(), stop);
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
