// A decoder's picture through the stand-in engine's conversion: the planes found in a buffer of
// the decoder's size for the coded sides and stated stride a file's media type gives, then the
// shown part (its display aperture, at most the coded sides) converted into a frame DIB's rows.
// Nothing may be read outside the buffer or written outside the rows. Input: format, matrix,
// coded and shown sides, stated luma stride, then the buffer.
#include "fuzz_check.h"

#include "media/picture/dib_layout.h"
#include "media/picture/yuv_picture.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace standin;

constexpr YuvFormat kFormats[] = {YuvFormat::I420, YuvFormat::YV12, YuvFormat::NV12,
                                  YuvFormat::YUY2};

// The bytes one row of each plane needs at the least, and the rows of the chroma planes.
void checkPlanes(YuvFormat format, int width, int height, uint32_t stated, size_t bytes,
                 const YuvPlanes& planes) {
    const uint64_t half = (uint64_t(width) + 1) / 2;
    const uint64_t chromaRows = (uint64_t(height) + 1) / 2;
    const std::string picture = std::to_string(width) + " x " + std::to_string(height) + " in " +
                                std::to_string(bytes) + " bytes";
    FUZZ_CHECK(stated == 0 || planes.yStride == stated, "a stated stride is kept: " + picture);
    switch (format) {
    case YuvFormat::I420:
    case YuvFormat::YV12:
        FUZZ_CHECK(planes.yStride >= uint64_t(width) && planes.chromaStride >= half &&
                       planes.y + uint64_t(planes.yStride) * height <= bytes &&
                       planes.u + planes.chromaStride * chromaRows <= bytes &&
                       planes.v + planes.chromaStride * chromaRows <= bytes,
                   "three planes inside the buffer: " + picture);
        break;
    case YuvFormat::NV12:
        FUZZ_CHECK(planes.yStride >= uint64_t(width) && planes.chromaStride >= 2 * half &&
                       planes.y + uint64_t(planes.yStride) * height <= bytes &&
                       planes.u + planes.chromaStride * chromaRows <= bytes,
                   "two planes inside the buffer: " + picture);
        break;
    case YuvFormat::YUY2:
        FUZZ_CHECK(planes.yStride >= 4 * half &&
                       planes.y + uint64_t(planes.yStride) * height <= bytes,
                   "packed rows inside the buffer: " + picture);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const YuvFormat format = input.PickValueInArray(kFormats);
    const YuvMatrix matrix = input.ConsumeBool() ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
    // Sides from the media type, a few beyond what the layout accepts.
    const int codedWidth = input.ConsumeIntegralInRange<int>(-1, 16400);
    const int codedHeight = input.ConsumeIntegralInRange<int>(-1, 16400);
    const int shownWidth = input.ConsumeIntegralInRange<int>(1, codedWidth > 1 ? codedWidth : 1);
    const int shownHeight = input.ConsumeIntegralInRange<int>(1, codedHeight > 1 ? codedHeight : 1);
    const uint32_t stated = input.ConsumeBool() ? 0 : input.ConsumeIntegral<uint32_t>();
    const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();

    // The decoder's buffer, exactly its size.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[rest.empty() ? 1 : rest.size()]);
    if (!rest.empty()) {
        memcpy(buffer.get(), rest.data(), rest.size());
    }

    YuvPlanes planes;
    if (!yuvLayout(format, codedWidth, codedHeight, stated, rest.size(), planes)) {
        return 0;
    }
    FUZZ_CHECK(codedWidth >= 1 && codedWidth <= kMaxDibSide && codedHeight >= 1 &&
                   codedHeight <= kMaxDibSide,
               "sides from 1 to " + std::to_string(kMaxDibSide));
    checkPlanes(format, codedWidth, codedHeight, stated, rest.size(), planes);

    const uint32_t stride = dibStride(shownWidth, 24);
    std::unique_ptr<uint8_t[]> rows(new uint8_t[size_t(stride) * size_t(shownHeight)]);
    yuvToBgr(format, matrix, buffer.get(), planes, shownWidth, shownHeight, rows.get(), stride);
    return 0;
}
