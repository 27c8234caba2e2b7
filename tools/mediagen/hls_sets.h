// HLS sets as video-on-demand servers serve them, made by ffmpeg from the coded clip at test time
// (Windows paths, under Wine), in folder\hls on first use:
//   Single: single\index.m3u8, one variant, three 1-second segments
//   Live:   single\live.m3u8, the same segments, no #EXT-X-ENDLIST
//   Aes:    aes\index.m3u8, AES-128 with aes\key.bin (kHlsKey)
//   Ranges: ranges\index.m3u8, the segments as byte ranges of one file (ranges\index.ts)
//   Ladder: ladder\master.m3u8, three variants of the coded clip seven times over (21 s):
//           160 x 120, 240 x 180 and 320 x 240 at a constant 100, 300 and 800 kbit/s
//           (v0.m3u8, v1.m3u8, v2.m3u8; segments vN-I.ts)
#pragma once

#include <string>

namespace mediagen {

enum class HlsSet { Single, Live, Aes, Ladder, Ranges };

constexpr const char* kHlsKey = "0123456789abcdef";
constexpr int kHlsLadderSeconds = 21;
constexpr int kHlsLadderWidths[3] = {160, 240, 320};

// The set's playlist; empty when ffmpeg could not make it.
std::string hlsSet(const std::string& folder, HlsSet set);

// Deletes folder\hls and everything in it.
void removeHlsSets(const std::string& folder);

} // namespace mediagen
