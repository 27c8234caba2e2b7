// conversion_bench: the engine's one-pass conversion of a decoder's YUV picture onto the screen
// (stand-in yuv_to_target.h), each of its kernels that this processor runs, against libswscale
// converting the same frames, natively, in the same run. Prints ratios of each kernel's time to
// libswscale's, with the method, the number of rounds and their range; never fails on speed.
// The cross tree builds it too, without libswscale, to time the kernels as they ship (32-bit,
// under Wine); tools/bench/run-conversion-bench.sh runs both and sets one beside the other.
//
//   conversion_bench [rounds] [frames per round]      (defaults 9 and 60)
//
// Fair to libswscale: the same I420 frame (in the caches after the warm-up, as for both sides),
// 32-bit output of the same size into the same warm buffer, one thread (sws_scale's own is
// single-threaded), BT.709 for both, and in the levels row the same brightness, contrast and
// saturation given to libswscale too (its tables fold them in). For each case libswscale gets
// the fastest of its flags that give a nearest-neighbour or cheaper result, found by timing
// them before the rounds. Each round times every method for the same number of frames, in an
// order that turns round by round.
#ifndef _WIN32
#define QARNVOD_WITH_SWSCALE 1
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#endif

#include "media/picture/yuv_to_target.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds a frame over `frames` runs of `run`.
double timeFrames(const std::function<void()>& run, int frames) {
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        run();
    }
    return msSince(start) / frames;
}

struct Case {
    const char* name;
    int width, height, targetWidth, targetHeight;
    bool levels;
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

#ifdef QARNVOD_WITH_SWSCALE
struct Flags {
    int value;
    const char* name;
};

constexpr Flags kFlags[] = {{SWS_POINT, "SWS_POINT"}, {SWS_FAST_BILINEAR, "SWS_FAST_BILINEAR"}};

struct Swscale {
    SwsContext* context = nullptr;
    const uint8_t* sources[3] = {};
    int sourceStrides[3] = {};
    uint8_t* targets[1] = {};
    int targetStrides[1] = {};
    int height = 0;

    void run() const {
        sws_scale(context, sources, sourceStrides, 0, height, targets, targetStrides);
    }
};

SwsContext* swscaleContext(const Case& c, int flags) {
    SwsContext* context =
        sws_getContext(c.width, c.height, AV_PIX_FMT_YUV420P, c.targetWidth, c.targetHeight,
                       AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    // BT.709, studio range in, full range out; the levels as 16.16 factors and offset.
    const int brightness = c.levels ? 20 * 65536 / 255 : 0;
    const int contrast = c.levels ? (128 + 30) * 65536 / 128 : 1 << 16;
    const int saturation = c.levels ? (128 - 40) * 65536 / 128 : 1 << 16;
    sws_setColorspaceDetails(context, sws_getCoefficients(SWS_CS_ITU709), 0,
                             sws_getCoefficients(SWS_CS_ITU709), 1, brightness, contrast,
                             saturation);
    return context;
}
#endif

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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
    struct Kernel {
        standin::YuvKernel kernel;
        const char* name;
    };
    std::vector<Kernel> kernels;
    for (const Kernel& k :
         {Kernel{standin::YuvKernel::Sse2, "SSE2"}, Kernel{standin::YuvKernel::Avx2, "AVX2"}}) {
        if (standin::yuvKernelOffered(k.kernel)) {
            kernels.push_back(k);
        }
    }
#ifdef QARNVOD_WITH_SWSCALE
    std::printf("conversion_bench: %d rounds of %d frames per case and method, natively (%d-bit), "
                "one thread each; each round times every engine kernel and libswscale "
                "(sws_scale, AV_PIX_FMT_YUV420P to AV_PIX_FMT_BGRA, BT.709, its fastest flags for "
                "the case, timed beforehand) on the same warm frame into the same warm buffer, "
                "the order turning round by round; ratio = kernel time / libswscale time in that "
                "round\n\n",
                rounds, frames, int(sizeof(void*) * 8));
    std::printf("%-40s %-6s %22s %10s %20s  %s\n", "case", "kernel", "ms (median, range)",
                "swscale ms", "ratio (median, range)", "swscale flags");
#else
    std::printf("conversion_bench: %d rounds of %d frames per case and kernel, %d-bit build "
                "(no libswscale here: tools/bench/run-conversion-bench.sh sets these beside the "
                "native run's); each round times every kernel on the same warm frame into the "
                "same warm buffer, the order turning round by round\n\n",
                rounds, frames, int(sizeof(void*) * 8));
    std::printf("%-40s %-6s %22s\n", "case", "kernel", "ms (median, range)");
#endif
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
        std::vector<std::function<void()>> methods;
        for (const Kernel& k : kernels) {
            methods.push_back([&, k] {
                standin::yuvToTargetWith(k.kernel, standin::YuvFormat::I420,
                                         standin::YuvMatrix::Bt709, yuv.data(), planes, c.width,
                                         c.height, target);
            });
        }
#ifdef QARNVOD_WITH_SWSCALE
        Swscale sws;
        sws.sources[0] = yuv.data() + planes.y;
        sws.sources[1] = yuv.data() + planes.u;
        sws.sources[2] = yuv.data() + planes.v;
        sws.sourceStrides[0] = int(planes.yStride);
        sws.sourceStrides[1] = sws.sourceStrides[2] = int(planes.chromaStride);
        sws.targets[0] = reinterpret_cast<uint8_t*>(out.data());
        sws.targetStrides[0] = c.targetWidth * 4;
        sws.height = c.height;
        // libswscale's fastest flags for this case: the best of three timings of each.
        const Flags* fastest = nullptr;
        double fastestMs = 0;
        for (const Flags& f : kFlags) {
            sws.context = swscaleContext(c, f.value);
            sws.run();
            double best = 1e9;
            for (int i = 0; i < 3; ++i) {
                best = std::min(best, timeFrames([&] { sws.run(); }, std::max(1, frames / 4)));
            }
            sws_freeContext(sws.context);
            if (fastest == nullptr || best < fastestMs) {
                fastest = &f;
                fastestMs = best;
            }
        }
        sws.context = swscaleContext(c, fastest->value);
        methods.push_back([&] { sws.run(); });
#endif
        for (const auto& m : methods) {
            m(); // warm: the buffers touched, libswscale's own tables made
        }
        std::vector<std::vector<double>> ms(methods.size());
        for (int round = 0; round < rounds; ++round) {
            for (size_t i = 0; i < methods.size(); ++i) {
                const size_t m = (i + size_t(round)) % methods.size();
                ms[m].push_back(timeFrames(methods[m], frames));
            }
        }
        for (size_t k = 0; k < kernels.size(); ++k) {
            const auto range = std::minmax_element(ms[k].begin(), ms[k].end());
            std::printf("%-40s %-6s %7.3f (%.3f-%.3f)", c.name, kernels[k].name, median(ms[k]),
                        *range.first, *range.second);
#ifdef QARNVOD_WITH_SWSCALE
            std::vector<double> ratios;
            for (int round = 0; round < rounds; ++round) {
                ratios.push_back(ms[k][size_t(round)] / ms.back()[size_t(round)]);
            }
            const auto ratioRange = std::minmax_element(ratios.begin(), ratios.end());
            std::printf(" %10.3f %6.2f (%.2f-%.2f)        %s", median(ms.back()), median(ratios),
                        *ratioRange.first, *ratioRange.second, fastest->name);
#endif
            std::printf("\n");
        }
#ifdef QARNVOD_WITH_SWSCALE
        sws_freeContext(sws.context);
#endif
    }
    std::printf("\nms: time of one frame. Shared machine: rounds vary.\n");
    return 0;
}
