// Where each stream of an ISO base media file (MP4, MOV, M4A) starts, as its edit list says.
// An encoder's delays live there: the frames an H.264 stream holds back for reordering, the
// priming samples of AAC. The source reader under Wine hands samples out with their media time,
// the edit lists not applied (an ffmpeg-made MP4: the picture at 80 ms, the sound at 23 ms),
// so the reader's user applies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace standin {

struct IsoStreamStart {
    bool found = false;
    // Media time, in 100 ns units, that shows at the clip's start: the first edit's media time
    // less the empty edits before it (a stream that starts late has a negative origin).
    int64_t originHns = 0;
};

struct IsoStarts {
    IsoStreamStart video; // the first video track
    IsoStreamStart audio; // the first sound track
};

// Reads up to size bytes at offset; how many it read.
using ReadAt = std::function<size_t(uint64_t offset, uint8_t* out, size_t size)>;

// False when the bytes are not an ISO base media file with a movie box; true otherwise, with
// each stream found when its track has an edit list.
bool readIsoStarts(const ReadAt& read, uint64_t fileSize, IsoStarts& starts);

} // namespace standin
