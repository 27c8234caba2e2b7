// A decoded video frame as a source hands it out, not yet converted: the player converts only
// the frames it shows. Used on the thread of the source it came from, and let go before that
// source closes.
#pragma once

#include "media/picture/frame_target.h"

#include <cstdint>
#include <vector>

namespace standin {

// A decoded frame and the milliseconds into the clip during which it shows.
class VideoFrame {
  public:
    virtual ~VideoFrame() = default;

    // Converted into the target: scaled to its size, with its levels. False when the frame's
    // data cannot be read.
    virtual bool draw(const FrameTarget& target) const = 0;
    // A packed DIB of the frame at its own size with the levels applied (for snapshots).
    virtual bool packedDib(const PictureLevels& levels, std::vector<uint8_t>& dib) const = 0;

    int64_t start = 0;
    int64_t end = 0; // after start
};

} // namespace standin
