#include "net/hls/hls_variants.h"

#include <algorithm>
#include <cstdlib>

namespace standin {
namespace {

// True when a fetch at throughputBps carries a variant of bandwidthBps with the margin. In
// floating point: a playlist may claim any bandwidth.
bool carries(int64_t throughputBps, int64_t bandwidthBps) {
    return double(throughputBps) * 100.0 >= double(bandwidthBps) * double(kHlsUpMarginPercent);
}

std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

bool codecPlayable(const std::string& codec) {
    if (codec.rfind("avc1", 0) == 0 || codec.rfind("avc3", 0) == 0) {
        return codec.size() == 4 || codec[4] == '.';
    }
    // AAC: LC, HE (SBR) and HE v2 (PS), the object types the decoder takes.
    if (codec == "mp4a.40" || codec.rfind("mp4a.40.", 0) == 0) {
        const std::string type = codec.size() > 8 ? codec.substr(8) : "2";
        return type == "2" || type == "02" || type == "5" || type == "05" || type == "29";
    }
    return false;
}

} // namespace

int64_t hlsThroughput(int64_t bytes, int64_t ms) {
    if (bytes < 0 || ms < 0) {
        return -1;
    }
    return bytes * 8 * 1000 / std::max<int64_t>(1, ms);
}

int hlsNextVariant(const std::vector<int64_t>& bandwidths, int64_t throughputBps,
                   int64_t bufferedMs, int64_t segmentMs, HlsSwitchState& state) {
    const int top = int(bandwidths.size()) - 1;
    if (top < 0) {
        state = HlsSwitchState{0, 0, state.switches};
        return 0;
    }
    const int was = std::min(std::max(state.variant, 0), top);
    state.variant = was;
    if (throughputBps < 0) {
        state.heldUp = 0;
        return was;
    }
    if (bufferedMs < segmentMs && throughputBps < bandwidths[size_t(was)]) {
        // Draining: the highest the network carries, at least one step down.
        int to = 0;
        for (int i = was - 1; i > 0; --i) {
            if (carries(throughputBps, bandwidths[size_t(i)])) {
                to = i;
                break;
            }
        }
        state.variant = to;
        state.heldUp = 0;
    } else if (was < top && carries(throughputBps, bandwidths[size_t(was) + 1])) {
        if (++state.heldUp >= kHlsHoldSegments) {
            state.variant = was + 1;
            state.heldUp = 0;
        }
    } else {
        state.heldUp = 0;
    }
    if (state.variant != was) {
        ++state.switches;
    }
    return state.variant;
}

bool hlsCodecsPlayable(const std::string& codecs) {
    size_t at = 0;
    while (at <= codecs.size()) {
        size_t end = codecs.find(',', at);
        if (end == std::string::npos) {
            end = codecs.size();
        }
        size_t first = at, last = end;
        while (first < last && (codecs[first] == ' ' || codecs[first] == '\t')) {
            ++first;
        }
        while (last > first && (codecs[last - 1] == ' ' || codecs[last - 1] == '\t')) {
            --last;
        }
        if (last > first && !codecPlayable(lowered(codecs.substr(first, last - first)))) {
            return false;
        }
        at = end + 1;
    }
    return true;
}

bool hlsVariantsAligned(const HlsPlaylist& reference, const HlsPlaylist& variant) {
    if (reference.master || variant.master ||
        reference.segments.size() != variant.segments.size()) {
        return false;
    }
    for (size_t i = 0; i < reference.segments.size(); ++i) {
        const HlsSegment& a = reference.segments[i];
        const HlsSegment& b = variant.segments[i];
        const int64_t slack = std::max<int64_t>(reference.targetDurationMs, a.durationMs) / 2;
        if (std::llabs(a.startMs - b.startMs) > slack || a.discontinuity != b.discontinuity) {
            return false;
        }
    }
    return true;
}

} // namespace standin
