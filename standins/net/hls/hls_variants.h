// A master playlist's variants as the segment store (hls_segments.h) uses them: which ones the
// engine can decode, which ones line up with the one whose times the clip keeps, and which one
// the next segment comes from. Pure: the store measures and fetches, this decides.
//
// The switching rule, applied at each segment boundary:
//  - before anything is measured, the lowest variant;
//  - down when the buffer has drained below one segment while the network brings less than the
//    variant needs: to the highest variant the last fetch's throughput carries with the margin
//    below, and at least one step;
//  - up one step when the last kHlsHoldSegments fetches in a row each brought at least
//    kHlsUpMargin times the next variant's bandwidth.
// Going up takes a margin that going down never takes back, so a steady network settles on one
// variant and stays there.
#pragma once

#include "net/hls/hls_playlist.h"

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

constexpr int kHlsHoldSegments = 3;
// Throughput over bandwidth, in percent, that a move up (and a choice down) asks for.
constexpr int64_t kHlsUpMarginPercent = 150;

struct HlsSwitchState {
    int variant = 0;  // index into the bandwidths, from the lowest up
    int heldUp = 0;   // fetches in a row that would carry the next variant up
    int switches = 0; // moves made, up or down
};

// Bits per second of a fetch of `bytes` that took ms (0 ms counts as 1); -1 for no fetch.
int64_t hlsThroughput(int64_t bytes, int64_t ms);

// The variant the next segment comes from, after a fetch measured at throughputBps (-1: none
// yet), with bufferedMs of media fetched ahead of the reads; segmentMs is one segment's
// duration. bandwidths are the variants' (bits per second), from the lowest up.
int hlsNextVariant(const std::vector<int64_t>& bandwidths, int64_t throughputBps,
                   int64_t bufferedMs, int64_t segmentMs, HlsSwitchState& state);

// True when the decoders here take every codec a variant lists (H.264, AAC), or it lists none.
bool hlsCodecsPlayable(const std::string& codecs);

// True when a variant's segments can stand in for the reference's one for one: as many, each
// starting within half a target duration of the reference's, discontinuities at the same places.
bool hlsVariantsAligned(const HlsPlaylist& reference, const HlsPlaylist& variant);

} // namespace standin
