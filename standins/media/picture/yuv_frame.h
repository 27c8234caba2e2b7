// Decoded YUV pictures as video frames: how one lies in a decoder's buffer (its shape), how it
// is drawn and how it becomes a snapshot's DIB. Every source of YUV pictures hands its frames
// out through these.
#pragma once

#include "media/picture/video_frame.h"
#include "media/picture/yuv_picture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace standin {

struct YuvShape {
    YuvFormat format = YuvFormat::I420;
    YuvMatrix matrix = YuvMatrix::Bt601;
    int codedWidth = 0;
    int codedHeight = 0;
    uint32_t lumaStride = 0; // as the decoder states it; 0: unknown
    int width = 0;           // shown: the coded picture less the rows and columns cut off
    int height = 0;
};

// False when the bytes do not hold a picture of the shape (yuvLayout).
bool drawYuv(const YuvShape& shape, const uint8_t* data, size_t length, const FrameTarget& target);
// A bottom-up 24-bit packed DIB of the picture with the levels applied.
bool yuvPackedDib(const YuvShape& shape, const uint8_t* data, size_t length,
                  const PictureLevels& levels, std::vector<uint8_t>& dib);

// A frame that holds its picture's bytes itself.
class OwnedYuvFrame final : public VideoFrame {
  public:
    OwnedYuvFrame(const YuvShape& shape, std::vector<uint8_t> bytes)
        : shape_(shape), bytes_(std::move(bytes)) {}

    bool draw(const FrameTarget& target) const override {
        return drawYuv(shape_, bytes_.data(), bytes_.size(), target);
    }
    bool packedDib(const PictureLevels& levels, std::vector<uint8_t>& dib) const override {
        return yuvPackedDib(shape_, bytes_.data(), bytes_.size(), levels, dib);
    }

  private:
    YuvShape shape_;
    std::vector<uint8_t> bytes_;
};

} // namespace standin
