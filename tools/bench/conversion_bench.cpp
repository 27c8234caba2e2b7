// conversion_bench: the engine's one-pass conversion of a decoder's YUV picture onto the screen
// (stand-in yuv_to_target.h) against libswscale converting the same frames, natively, in the
// same run. Prints ratios of the engine's time to libswscale's, with the method, the number of
// rounds and their range; never fails on speed.
//
//   conversion_bench [rounds] [frames per round]      (defaults 9 and 60)
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "media/picture/yuv_to_target.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Case {
    const char* name;
    int width, height, targetWidth, targetHeight;
    bool levels; // the engine applies three levels; libswscale converts only
};

// An I420 picture with the smooth gradients and the noise of real video.
std::vector<uint8_t> picture(int width, int height) {
    std::vector<uint8_t> bytes(size_t(width) * height * 3 / 2);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bytes[size_t(y) * width + x] = uint8_t(16 + (x + y) % 220 + random() % 4);
        }
    }
    for (size_t i = size_t(width) * height; i < bytes.size(); ++i) {
        bytes[i] = uint8_t(64 + (i / 7) % 128);
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    const Case cases[] = {
        {"1920x1080 I420 to 1920x1080 BGRX", 1920, 1080, 1920, 1080, false},
        {"1920x1080 I420 to 1280x720, nearest", 1920, 1080, 1280, 720, false},
        {"1280x720 I420 to 1280x720 BGRX", 1280, 720, 1280, 720, false},
        {"1920x1080 I420 to 1920x1080, levels on", 1920, 1080, 1920, 1080, true},
    };
    std::printf("conversion_bench: %d rounds of %d frames per case, each round timing the engine "
                "and then libswscale (sws_scale, AV_PIX_FMT_YUV420P to AV_PIX_FMT_BGRA, "
                "SWS_POINT) on the same frame into the same kind of buffer; ratio = engine time "
                "/ libswscale time per round\n\n",
                rounds, frames);
    std::printf("%-40s %10s %10s %18s\n", "case", "engine ms", "swscale ms",
                "ratio (median, range)");
    for (const Case& c : cases) {
        const std::vector<uint8_t> yuv = picture(c.width, c.height);
        standin::YuvPlanes planes;
        standin::yuvLayout(standin::YuvFormat::I420, c.width, c.height, 0, yuv.size(), planes);
        std::vector<uint32_t> out(size_t(c.targetWidth) * c.targetHeight);
        standin::FrameTarget target;
        target.pixels = out.data();
        target.width = c.targetWidth;
        target.height = c.targetHeight;
        target.stride = c.targetWidth;
        if (c.levels) {
            target.levels.brightness = 20;
            target.levels.contrast = 30;
            target.levels.saturation = -40;
        }
        SwsContext* sws =
            sws_getContext(c.width, c.height, AV_PIX_FMT_YUV420P, c.targetWidth, c.targetHeight,
                           AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        const uint8_t* sources[3] = {yuv.data() + planes.y, yuv.data() + planes.u,
                                     yuv.data() + planes.v};
        const int sourceStrides[3] = {int(planes.yStride), int(planes.chromaStride),
                                      int(planes.chromaStride)};
        uint8_t* targets[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const int targetStrides[1] = {c.targetWidth * 4};
        std::vector<double> engine, swscale, ratios;
        for (int round = 0; round < rounds; ++round) {
            auto start = Clock::now();
            for (int f = 0; f < frames; ++f) {
                standin::yuvToTarget(standin::YuvFormat::I420, standin::YuvMatrix::Bt709,
                                     yuv.data(), planes, c.width, c.height, target);
            }
            engine.push_back(msSince(start) / frames);
            start = Clock::now();
            for (int f = 0; f < frames; ++f) {
                sws_scale(sws, sources, sourceStrides, 0, c.height, targets, targetStrides);
            }
            swscale.push_back(msSince(start) / frames);
            ratios.push_back(engine.back() / swscale.back());
        }
        sws_freeContext(sws);
        std::sort(engine.begin(), engine.end());
        std::sort(swscale.begin(), swscale.end());
        std::sort(ratios.begin(), ratios.end());
        std::printf("%-40s %10.2f %10.2f %6.2f (%.2f-%.2f)\n", c.name, engine[engine.size() / 2],
                    swscale[swscale.size() / 2], ratios[ratios.size() / 2], ratios.front(),
                    ratios.back());
    }
    std::printf("\nms: median time of one frame. Natively (the build machine's own compiler, "
                "SSE2 path); shared machine, so rounds vary.\n");
    return 0;
}
