#include "bare_pipeline.h"

#include "bench_clock.h"
#include "media/picture/dib_layout.h"
#include "media/picture/frame_painter.h"
#include "media/source/media_source.h"
#include "media/picture/media_text.h"
#include "process_cpu.h"

#include <vfw.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace bench {
namespace {

class Stopwatch {
  public:
    Stopwatch() : wall_(nowMs()), cpu_(processCpuMs()), x_(xServerCpuMs()) {}
    LoopResult stop(int frames, HWND window) const {
        // A pixel read is a round trip to the X server: everything drawn has been drawn.
        HDC dc = GetDC(window);
        GetPixel(dc, 0, 0);
        ReleaseDC(window, dc);
        LoopResult r;
        r.frames = frames;
        r.seconds = (nowMs() - wall_) / 1000.0;
        r.cpuMs = processCpuMs() - cpu_;
        const double x = xServerCpuMs();
        r.xServerMs = x_ >= 0 && x >= 0 ? x - x_ : -1;
        return r;
    }

  private:
    double wall_, cpu_, x_;
};

const uint8_t* pixelsOf(const BITMAPINFOHEADER* h) {
    return reinterpret_cast<const uint8_t*>(h) + h->biSize +
           standin::dibColourTableBytes(h->biSize, h->biBitCount, h->biClrUsed, h->biCompression);
}

} // namespace

LoopResult fetchAndStretch(const std::string& path, HWND window) {
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, path.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) != 0) {
        return {};
    }
    PAVISTREAM stream = nullptr;
    PGETFRAME frames = nullptr;
    LoopResult result;
    if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == 0) {
        frames = AVIStreamGetFrameOpen(stream, nullptr);
    }
    if (frames != nullptr) {
        const LONG count = AVIStreamLength(stream);
        RECT client;
        GetClientRect(window, &client);
        HDC dc = GetDC(window);
        SetStretchBltMode(dc, COLORONCOLOR);
        const Stopwatch watch;
        int drawn = 0;
        for (LONG i = 0; i < count; ++i) {
            const auto* h = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, i));
            if (h == nullptr) {
                continue;
            }
            const int rows = h->biHeight < 0 ? -h->biHeight : h->biHeight;
            StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, h->biWidth, rows,
                          pixelsOf(h), reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS,
                          SRCCOPY);
            ++drawn;
        }
        ReleaseDC(window, dc);
        result = watch.stop(drawn, window);
        AVIStreamGetFrameClose(frames);
    }
    if (stream != nullptr) {
        AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
    return result;
}

LoopResult fetchAndPaint(const std::string& path, HWND window) {
    std::unique_ptr<standin::MediaSource> source = standin::openMediaSource(path);
    if (!source || !source->hasVideo()) {
        return {};
    }
    standin::FramePainter painter;
    std::vector<uint32_t> pixels;
    const Stopwatch watch;
    int drawn = 0;
    for (auto frame = source->nextFrame(); frame != nullptr; frame = source->nextFrame()) {
        int width = 0, height = 0;
        if (!standin::FramePainter::drawableSize(window, width, height)) {
            break;
        }
        pixels.resize(size_t(width) * size_t(height));
        standin::FrameTarget target;
        target.pixels = pixels.data();
        target.width = width;
        target.height = height;
        target.stride = width;
        frame->draw(target);
        standin::Scene scene;
        scene.pixels = pixels.data();
        scene.pixelsWidth = width;
        scene.pixelsHeight = height;
        scene.timeText = standin::timeOverlayText(frame->start, source->lengthMs());
        if (painter.paint(window, scene)) {
            ++drawn;
        }
    }
    return watch.stop(drawn, window);
}

} // namespace bench
