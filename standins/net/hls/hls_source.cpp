#include "net/hls/hls_source.h"

#include "media/ts/ts_clip.h"
#include "net/hls/hls_playlist.h"
#include "net/hls/hls_variants.h"

namespace standin {
namespace {

// Variants of a master tried in turn for the clip's times before the open is refused.
constexpr int kVariantTries = 3;

// The playlist at uri; `from` becomes where it came from, what its references are read against.
bool readPlaylist(HlsFetcher& fetcher, const std::string& uri, HlsPlaylist& playlist,
                  std::string& from) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!fetcher.fetch(uri, -1, -1, kMaxHlsPlaylistBytes, bytes)) {
        return false;
    }
    from = fetcher.location();
    return parseHlsPlaylist(std::string(bytes.begin(), bytes.end()), playlist, why);
}

} // namespace

std::unique_ptr<HlsSegments>
openHlsSegments(const std::string& uri, std::unique_ptr<HlsFetcher> fetcher, ReadStopHandle stop) {
    HlsPlaylist playlist;
    std::string from;
    if (fetcher == nullptr || !readPlaylist(*fetcher, uri, playlist, from)) {
        return nullptr;
    }
    std::vector<HlsVariantPlan> plans;
    if (!playlist.master) {
        HlsVariantPlan only;
        only.uri = from;
        only.loaded = true;
        only.playlist = std::move(playlist);
        plans.push_back(std::move(only));
    } else {
        // The variants the decoders take, from the lowest up: the first that reads as a media
        // playlist gives the clip its times (a master that names masters, itself included, is
        // refused); the others are read when the switching first picks them.
        int tries = 0;
        for (const HlsVariant& v : playlist.variants) {
            if (!hlsCodecsPlayable(v.codecs)) {
                continue;
            }
            HlsVariantPlan plan;
            plan.uri = resolveHlsUri(from, v.uri);
            plan.bandwidth = v.bandwidth;
            if (plans.empty()) {
                if (tries++ == kVariantTries) {
                    break;
                }
                std::string at;
                if (!readPlaylist(*fetcher, plan.uri, plan.playlist, at) || plan.playlist.master) {
                    continue;
                }
                plan.uri = at;
                plan.loaded = true;
            }
            plans.push_back(std::move(plan));
        }
        if (plans.empty()) {
            return nullptr;
        }
    }
    return std::unique_ptr<HlsSegments>(
        new HlsSegments(std::move(fetcher), std::move(plans), std::move(stop)));
}

std::unique_ptr<MediaSource> openHlsClip(const std::string& uri,
                                         std::unique_ptr<HlsFetcher> fetcher, ReadStopHandle stop) {
    HlsFetcher* fetching = fetcher.get(); // kept by the segments, which the clip keeps
    std::unique_ptr<MediaSource> clip =
        openTsClip(openHlsSegments(uri, std::move(fetcher), std::move(stop)));
    if (clip != nullptr) {
        fetching->openDone();
    }
    return clip;
}

} // namespace standin
