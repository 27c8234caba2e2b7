// write_clip <path>: the clip the package test plays, 320 x 240, 3 s at 25 frames a second with
// the test tone, every pixel one flat colour, so that a pixel read back from the screen says
// whether the picture arrived.
#include "avi_writer.h"
#include "clip_colour.h"

#include <cstdio>

namespace {

// Blue, green, red, as the DIB rows store them.
void paintFlat(int, uint8_t* rows, uint32_t stride, const mediagen::AviSpec& spec) {
    for (int row = 0; row < spec.height; ++row) {
        for (int x = 0; x < spec.width; ++x) {
            uint8_t* p = rows + size_t(row) * stride + size_t(x) * 3;
            p[0] = clip::kBlue;
            p[1] = clip::kGreen;
            p[2] = clip::kRed;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_clip <path>\n");
        return 2;
    }
    mediagen::AviSpec spec;
    spec.frames = 75;
    const bool written =
        mediagen::writeAvi(argv[1], spec, [&spec](int frame, uint8_t* rows, uint32_t stride) {
            paintFlat(frame, rows, stride, spec);
        });
    if (!written) {
        std::fprintf(stderr, "write_clip: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
