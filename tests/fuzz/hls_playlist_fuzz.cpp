// The stand-in engine's HLS playlist reader: what it accepts holds together (segments one after
// the other from 0, their sum the length, keys and ranges in bounds, variants from the lowest
// bandwidth up), and written out again and read back it is the same playlist; what it refuses
// says why. References are resolved against a URL and a path. A master's variants go through the
// switching rule on a network that changes with the input: every choice is a variant.
#include "fuzz_check.h"

#include "net/hls/hls_playlist.h"
#include "net/hls/hls_variants.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace {

using namespace standin;

std::string seconds(int64_t ms) {
    std::string text = std::to_string(ms / 1000) + ".";
    const std::string fraction = std::to_string(ms % 1000);
    return text + std::string(3 - fraction.size(), '0') + fraction;
}

std::string hex(const uint8_t* bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int i = 0; i < 16; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The playlist as text again, in the reader's own terms.
std::string written(const HlsPlaylist& p) {
    std::string text = "#EXTM3U\n";
    if (p.master) {
        for (const HlsVariant& v : p.variants) {
            text += "#EXT-X-STREAM-INF:BANDWIDTH=" + std::to_string(v.bandwidth);
            if (v.width > 0 || v.height > 0) {
                text += ",RESOLUTION=" + std::to_string(v.width) + "x" + std::to_string(v.height);
            }
            text += ",CODECS=\"" + v.codecs + "\"\n" + v.uri + "\n";
        }
        return text;
    }
    int key = -1;
    for (const HlsSegment& s : p.segments) {
        if (s.key != key) {
            key = s.key;
            if (key < 0) {
                text += "#EXT-X-KEY:METHOD=NONE\n";
            } else {
                const HlsKey& k = p.keys[size_t(key)];
                text += "#EXT-X-KEY:METHOD=AES-128,URI=\"" + k.uri + "\"";
                text += k.hasIv ? ",IV=" + hex(k.iv) + "\n" : "\n";
            }
        }
        if (s.discontinuity) {
            text += "#EXT-X-DISCONTINUITY\n";
        }
        text += "#EXTINF:" + seconds(s.durationMs) + ",\n";
        if (s.length >= 0) {
            text += "#EXT-X-BYTERANGE:" + std::to_string(s.length) + "@" +
                    std::to_string(s.offset) + "\n";
        }
        text += s.uri + "\n";
    }
    return text + (p.ended ? "#EXT-X-ENDLIST\n" : "");
}

bool sameSegments(const HlsPlaylist& a, const HlsPlaylist& b) {
    if (a.segments.size() != b.segments.size() || a.variants.size() != b.variants.size() ||
        a.master != b.master || (!a.master && a.ended != b.ended)) {
        return false;
    }
    for (size_t i = 0; i < a.segments.size(); ++i) {
        const HlsSegment &x = a.segments[i], &y = b.segments[i];
        if (x.uri != y.uri || x.startMs != y.startMs || x.durationMs != y.durationMs ||
            x.offset != y.offset || x.length != y.length || x.discontinuity != y.discontinuity ||
            (x.key < 0) != (y.key < 0)) {
            return false;
        }
    }
    for (size_t i = 0; i < a.variants.size(); ++i) {
        if (a.variants[i].uri != b.variants[i].uri ||
            a.variants[i].bandwidth != b.variants[i].bandwidth) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    HlsPlaylist p;
    std::string why;
    if (!parseHlsPlaylist(text, p, why)) {
        FUZZ_CHECK(!why.empty(), "a refusal says why");
        return 0;
    }
    if (p.master) {
        FUZZ_CHECK(!p.variants.empty() && p.segments.empty(), "a master has variants only");
        for (size_t i = 1; i < p.variants.size(); ++i) {
            FUZZ_CHECK(p.variants[i - 1].bandwidth <= p.variants[i].bandwidth,
                       "variants from the lowest bandwidth up");
        }
        std::vector<int64_t> bandwidths;
        for (const HlsVariant& v : p.variants) {
            hlsCodecsPlayable(v.codecs);
            bandwidths.push_back(v.bandwidth);
        }
        HlsSwitchState state;
        for (size_t i = 0; i < size; ++i) {
            const int64_t throughput = int64_t(data[i]) * (int64_t(1) << (data[i] % 48)) - 1;
            const int chosen =
                hlsNextVariant(bandwidths, throughput, int64_t(data[i] % 4) * 1000, 2000, state);
            FUZZ_CHECK(chosen >= 0 && chosen < int(bandwidths.size()), "a variant that exists");
        }
    } else {
        FUZZ_CHECK(!p.segments.empty() && p.segments.size() <= kMaxHlsSegments,
                   "segments, at most the bound");
        int64_t at = 0;
        for (const HlsSegment& s : p.segments) {
            FUZZ_CHECK(s.startMs == at, "each segment starts where the one before ended");
            FUZZ_CHECK(s.durationMs >= 0 && s.durationMs <= kMaxHlsSegmentMs, "a sane duration");
            FUZZ_CHECK(s.key >= -1 && s.key < int(p.keys.size()), "a key that exists");
            FUZZ_CHECK((s.offset < 0) == (s.length < 0) && s.offset >= -1, "a whole byte range");
            at += s.durationMs;
        }
        FUZZ_CHECK(p.lengthMs == at && at <= 0x7FFFFFFF, "the length is the sum");
        FUZZ_CHECK(hlsVariantsAligned(p, p), "a playlist lines up with itself");
    }
    // Written out and read again: the same playlist (unless a URI holds what the writing cannot
    // carry).
    bool writable = true;
    for (const HlsSegment& s : p.segments) {
        writable = writable && !s.uri.empty() && s.uri[0] != '#' &&
                   s.uri.find_first_of("\r\n") == std::string::npos && s.uri.front() != ' ' &&
                   s.uri.back() != ' ' && s.uri.front() != '\t' && s.uri.back() != '\t';
    }
    for (const HlsKey& k : p.keys) {
        writable = writable && k.uri.find_first_of("\"\r\n") == std::string::npos;
    }
    for (const HlsVariant& v : p.variants) {
        writable = writable && !v.uri.empty() && v.uri[0] != '#' &&
                   v.codecs.find_first_of("\"\r\n") == std::string::npos && v.uri.front() != ' ' &&
                   v.uri.back() != ' ' && v.uri.front() != '\t' && v.uri.back() != '\t';
    }
    if (writable) {
        HlsPlaylist again;
        FUZZ_CHECK(parseHlsPlaylist(written(p), again, why), "written out, it reads: " + why);
        FUZZ_CHECK(sameSegments(p, again), "written out and read back, the same playlist");
    }
    for (const HlsSegment& s : p.segments) {
        resolveHlsUri("http://127.0.0.1:8080/vod/a/index.m3u8?t=1", s.uri);
        resolveHlsUri("C:\\media\\index.m3u8", s.uri);
        break;
    }
    return 0;
}
