#include "video/layout.h"

namespace {

// 4:3 rounded to single precision (bit pattern 0x3FAAAAAB), for every picture not wider than 3:2.
constexpr float kFallbackAspect = 1.3333334f;
constexpr double kWideThreshold = 1.5;

// Truncation toward zero as the x86 conversion instructions do it: a value outside the 32-bit
// range, or not a number, gives INT32_MIN instead of undefined behaviour.
int32_t truncateToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

} // namespace

float layoutAspectRatio(int32_t videoWidth, int32_t videoHeight) {
    // Tested before rounding: a quotient a hair above 1.5 counts as wide even when its single
    // precision value would not. 0 / 0 is not a number and fails the test.
    const double quotient = static_cast<double>(videoWidth) / static_cast<double>(videoHeight);
    if (!(quotient > kWideThreshold)) {
        return kFallbackAspect;
    }
    return static_cast<float>(quotient);
}

VideoPlacement fitVideo(int32_t videoWidth, int32_t videoHeight, int32_t containerWidth,
                        int32_t containerHeight, bool reserve) {
    const float ratio = layoutAspectRatio(videoWidth, videoHeight);
    const int64_t width = containerWidth;
    const int64_t availableHeight = int64_t{containerHeight} - (reserve ? kBarReserveHeight : 0);

    // Reciprocal first, then the product, each rounded to double: with the single-precision
    // ratio a 4:3 picture 800 pixels wide gets 599 rows, not 600. This needs SSE arithmetic on
    // 32-bit x86; x87 registers keep 64-bit mantissas and can lose a row (1000:1 gives 0).
    const double reciprocal = 1.0 / static_cast<double>(ratio);
    const double fitProduct = reciprocal * static_cast<double>(width);
    const int64_t fitHeight = truncateToInt32(fitProduct);

    VideoPlacement placement;
    if (fitHeight > availableHeight) {
        const double widthProduct =
            static_cast<double>(availableHeight) * static_cast<double>(ratio);
        const int64_t fittedWidth = truncateToInt32(widthProduct);
        placement.x = static_cast<int32_t>((width - fittedWidth) / 2);
        placement.y = 0;
        placement.width = static_cast<int32_t>(fittedWidth);
        placement.height = static_cast<int32_t>(availableHeight);
    } else {
        placement.x = 0;
        placement.y =
            static_cast<int32_t>((availableHeight - fitHeight) / 2 + (reserve ? kReserveShift : 0));
        placement.width = static_cast<int32_t>(width);
        placement.height = static_cast<int32_t>(fitHeight);
    }
    return placement;
}
