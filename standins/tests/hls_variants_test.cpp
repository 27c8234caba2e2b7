// Which variant of a master playlist the segments come from: the switching rule on the
// networks it meets, the codecs it takes, the variants it can switch between.
#include "net/hls/hls_variants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace standin {
namespace {

const std::vector<int64_t> kThree = {200000, 600000, 1500000};
constexpr int64_t kSegmentMs = 2000;

struct Fetch {
    int64_t throughputBps;
    int64_t bufferedMs;
};

// The variants chosen after each fetch, as digits.
std::string chosen(const std::vector<int64_t>& bandwidths, const std::vector<Fetch>& fetches,
                   HlsSwitchState& state) {
    std::string out;
    for (const Fetch& f : fetches) {
        out += char('0' +
                    hlsNextVariant(bandwidths, f.throughputBps, f.bufferedMs, kSegmentMs, state));
    }
    return out;
}

std::vector<Fetch> repeated(const Fetch& fetch, int times) {
    return std::vector<Fetch>(size_t(times), fetch);
}

std::vector<Fetch> joined(std::vector<Fetch> a, const std::vector<Fetch>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(HlsVariants, SwitchingRuleOnTheNetworksItMeets) {
    const Fetch fast{50000000, 6000};
    const Fetch belowMiddle{700000, 6000}; // carries the lowest, not the middle with margin
    const Fetch aboveMiddle{1000000, 6000};
    const struct {
        const char* what;
        int from;
        std::vector<Fetch> fetches;
        const char* variants;
        int switches;
    } cases[] = {
        {"nothing measured: the lowest", 0, repeated({-1, 0}, 4), "0000", 0},
        {"a fast network: one step up per three fetches, then the top holds", 0, repeated(fast, 9),
         "001112222", 2},
        {"throttled below the middle: settles on the lowest", 0, repeated(belowMiddle, 12),
         "000000000000", 0},
        {"the same network released: climbs back", 0,
         joined(repeated(belowMiddle, 6), repeated(fast, 6)), "000000001112", 2},
        {"between the middle and the top: settles on the middle", 0, repeated(aboveMiddle, 10),
         "0011111111", 1},
        {"one slow fetch starts the count again",
         0,
         {fast, fast, belowMiddle, fast, fast, fast},
         "000001",
         1},
        {"drained on a slow network: down to what it carries, skipping the middle",
         2,
         {{500000, 6000}, {500000, 1000}},
         "20",
         1},
        {"drained, the middle carried: one step down", 2, {{1000000, 0}}, "1", 1},
        {"drained but the network keeps up (after a seek): stays", 2, {{2000000, 0}}, "2", 0},
        {"slow but the buffer holds: stays", 2, repeated({500000, 4000}, 3), "222", 0},
        {"the lowest cannot go lower", 0, repeated({1000, 0}, 3), "000", 0},
    };
    for (const auto& c : cases) {
        HlsSwitchState state;
        state.variant = c.from;
        EXPECT_EQ(chosen(kThree, c.fetches, state), c.variants) << c.what;
        EXPECT_EQ(state.switches, c.switches) << c.what;
    }
}

TEST(HlsVariants, ASteadyNetworkOnceSettledMakesNoSwitches) {
    for (int64_t throughput = 100000; throughput <= 10000000; throughput += 37000) {
        HlsSwitchState state;
        chosen(kThree, repeated({throughput, 6000}, 10), state);
        const int settled = state.switches;
        chosen(kThree, repeated({throughput, 6000}, 1000), state);
        EXPECT_EQ(state.switches, settled) << throughput << " bit/s";
    }
}

TEST(HlsVariants, EdgeInputsStayInRange) {
    HlsSwitchState state;
    state.variant = 7;
    EXPECT_EQ(hlsNextVariant({}, 1000, 0, kSegmentMs, state), 0) << "no variants";
    state.variant = 9;
    EXPECT_EQ(hlsNextVariant(kThree, -1, 0, kSegmentMs, state), 2) << "held to the top";
    state = HlsSwitchState();
    const std::vector<int64_t> absurd = {INT64_MAX / 2, INT64_MAX};
    EXPECT_EQ(chosen(absurd, repeated({INT64_MAX, 0}, 6), state), "000000");
    EXPECT_EQ(hlsThroughput(1000, 0), 8000000) << "0 ms counts as 1";
    EXPECT_EQ(hlsThroughput(125000, 1000), 1000000);
    EXPECT_EQ(hlsThroughput(-1, 10), -1);
}

TEST(HlsVariants, CodecsTheDecodersTake) {
    const struct {
        const char* codecs;
        bool playable;
    } cases[] = {
        {"", true},
        {"avc1.64001f,mp4a.40.2", true},
        {"avc1.4d401e, mp4a.40.5", true},
        {"AVC1.42E01E,MP4A.40.29", true},
        {"avc3.640028", true},
        {"mp4a.40.2", true},
        {"hvc1.1.6.L93.B0,mp4a.40.2", false},
        {"hev1.1.6.L93.B0", false},
        {"avc1.64001f,ac-3", false},
        {"avc1.64001f,ec-3", false},
        {"avc1.64001f,mp4a.40.34", false}, // MP3
        {"vp09.00.10.08", false},
        {"av01.0.04M.08", false},
        {"avc10.1", false},
        {",,avc1.64001f,", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hlsCodecsPlayable(c.codecs), c.playable) << '"' << c.codecs << '"';
    }
}

TEST(HlsVariants, VariantsThatLineUpWithTheReference) {
    auto playlist = [](const std::vector<int64_t>& durations, int discontinuityAt = -1) {
        HlsPlaylist p;
        p.targetDurationMs = 2000;
        int64_t start = 0;
        for (size_t i = 0; i < durations.size(); ++i) {
            HlsSegment s;
            s.startMs = start;
            s.durationMs = durations[i];
            s.discontinuity = int(i) == discontinuityAt;
            p.segments.push_back(s);
            start += durations[i];
        }
        return p;
    };
    const HlsPlaylist reference = playlist({2000, 2000, 2000, 1500});
    EXPECT_TRUE(hlsVariantsAligned(reference, playlist({2000, 2000, 2000, 1500})));
    EXPECT_TRUE(hlsVariantsAligned(reference, playlist({2040, 1960, 2000, 1480})))
        << "ffmpeg cuts where each variant's pictures allow";
    EXPECT_FALSE(hlsVariantsAligned(reference, playlist({2000, 2000, 2000})))
        << "one segment fewer";
    EXPECT_FALSE(hlsVariantsAligned(reference, playlist({4000, 2000, 1000, 500})))
        << "cut elsewhere";
    EXPECT_FALSE(hlsVariantsAligned(reference, playlist({2000, 2000, 2000, 1500}, 2)))
        << "a discontinuity the reference does not have";
    HlsPlaylist master;
    master.master = true;
    EXPECT_FALSE(hlsVariantsAligned(reference, master));
}

} // namespace
} // namespace standin
