// draw_bench: the ways of putting a 1080p picture into a window under Wine, per frame: 24- and
// 32-bit StretchDIBits and SetDIBitsToDevice at the picture's size, a 32-bit DIB section
// copied with BitBlt (the engine's way), and at 1280 x 720 GDI's scaling (StretchDIBits)
// against the engine's own (the one-pass conversion into a DIB section of that size, then
// BitBlt). Prints the median and range of each over the rounds, the X server's share beside
// it when QARNVOD_BENCH_XSERVER_PID names it; never fails on speed.
//
//   draw_bench.exe [rounds] [frames per round]     (defaults 5 and 50)
#include "bench_clock.h"
#include "process_cpu.h"

#include "media/picture/yuv_to_target.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kSmallWidth = 1280, kSmallHeight = 720;

BITMAPINFO header(int width, int height, int bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(bits);
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

struct Way {
    const char* name;
    std::function<void()> draw;
    std::vector<double> ms;
};

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QarnvodDrawBench";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "draw bench", WS_POPUP | WS_VISIBLE, 0, 0,
                                  kWidth, kHeight, nullptr, nullptr, wc.hInstance, nullptr);
    bench::pumpFor(100);
    HDC dc = GetDC(window);

    // A decoded 1080p picture (I420), and what the conversion makes of it in each layout.
    std::vector<uint8_t> yuv(size_t(kWidth) * kHeight * 3 / 2);
    for (size_t i = 0; i < yuv.size(); ++i) {
        yuv[i] = uint8_t(16 + (i * 7 / 3) % 220);
    }
    standin::YuvPlanes planes;
    standin::yuvLayout(standin::YuvFormat::I420, kWidth, kHeight, 0, yuv.size(), planes);
    std::vector<uint32_t> bgrx(size_t(kWidth) * kHeight);
    standin::FrameTarget full;
    full.pixels = bgrx.data();
    full.width = kWidth;
    full.height = kHeight;
    full.stride = kWidth;
    standin::yuvToTarget(standin::YuvFormat::I420, standin::YuvMatrix::Bt709, yuv.data(), planes,
                         kWidth, kHeight, full);
    std::vector<uint8_t> bgr(size_t(kWidth) * kHeight * 3);
    for (size_t i = 0; i < bgrx.size(); ++i) {
        bgr[i * 3] = uint8_t(bgrx[i]);
        bgr[i * 3 + 1] = uint8_t(bgrx[i] >> 8);
        bgr[i * 3 + 2] = uint8_t(bgrx[i] >> 16);
    }
    const BITMAPINFO info24 = header(kWidth, kHeight, 24);
    const BITMAPINFO info32 = header(kWidth, kHeight, 32);

    HDC memory = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info32, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, section);
    HDC smallMemory = CreateCompatibleDC(dc);
    const BITMAPINFO infoSmall = header(kSmallWidth, kSmallHeight, 32);
    void* smallBits = nullptr;
    HBITMAP smallSection = CreateDIBSection(dc, &infoSmall, DIB_RGB_COLORS, &smallBits, nullptr, 0);
    HGDIOBJ oldSmall = SelectObject(smallMemory, smallSection);
    SetStretchBltMode(dc, COLORONCOLOR);

    std::vector<Way> ways = {
        {"StretchDIBits, 24-bit, 1:1",
         [&] {
             StretchDIBits(dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, bgr.data(), &info24,
                           DIB_RGB_COLORS, SRCCOPY);
         },
         {}},
        {"StretchDIBits, 32-bit, 1:1",
         [&] {
             StretchDIBits(dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, bgrx.data(), &info32,
                           DIB_RGB_COLORS, SRCCOPY);
         },
         {}},
        {"SetDIBitsToDevice, 32-bit",
         [&] {
             SetDIBitsToDevice(dc, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, bgrx.data(), &info32,
                               DIB_RGB_COLORS);
         },
         {}},
        {"conversion into a DIB section + BitBlt",
         [&] {
             GdiFlush();
             standin::FrameTarget target = full;
             target.pixels = static_cast<uint32_t*>(bits);
             standin::yuvToTarget(standin::YuvFormat::I420, standin::YuvMatrix::Bt709, yuv.data(),
                                  planes, kWidth, kHeight, target);
             BitBlt(dc, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
         },
         {}},
        {"to 1280x720: GDI scaling (StretchDIBits)",
         [&] {
             StretchDIBits(dc, 0, 0, kSmallWidth, kSmallHeight, 0, 0, kWidth, kHeight, bgrx.data(),
                           &info32, DIB_RGB_COLORS, SRCCOPY);
         },
         {}},
        {"to 1280x720: conversion scales + BitBlt",
         [&] {
             GdiFlush();
             standin::FrameTarget target;
             target.pixels = static_cast<uint32_t*>(smallBits);
             target.width = kSmallWidth;
             target.height = kSmallHeight;
             target.stride = kSmallWidth;
             standin::yuvToTarget(standin::YuvFormat::I420, standin::YuvMatrix::Bt709, yuv.data(),
                                  planes, kWidth, kHeight, target);
             BitBlt(dc, 0, 0, kSmallWidth, kSmallHeight, smallMemory, 0, 0, SRCCOPY);
         },
         {}},
    };
    std::vector<std::vector<double>> xServer(ways.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t w = 0; w < ways.size(); ++w) {
            GdiFlush();
            const double x0 = bench::xServerCpuMs();
            const double start = bench::nowMs();
            for (int f = 0; f < frames; ++f) {
                ways[w].draw();
            }
            GdiFlush();
            ways[w].ms.push_back((bench::nowMs() - start) / frames);
            const double x1 = bench::xServerCpuMs();
            if (x0 >= 0 && x1 >= 0) {
                xServer[w].push_back((x1 - x0) / frames);
            }
        }
    }
    std::printf("draw_bench: %d rounds of %d frames each way, in turn, into a %d x %d window under "
                "Wine; wall time a frame (median, fastest-slowest), X server CPU a frame\n\n",
                rounds, frames, kWidth, kHeight);
    std::printf("%-44s %8s %16s %10s\n", "way", "ms", "range", "X ms");
    for (size_t w = 0; w < ways.size(); ++w) {
        std::vector<double> v = ways[w].ms;
        std::sort(v.begin(), v.end());
        std::vector<double> x = xServer[w];
        std::sort(x.begin(), x.end());
        char xs[16] = "-";
        if (!x.empty()) {
            std::snprintf(xs, sizeof xs, "%.2f", x[x.size() / 2]);
        }
        std::printf("%-44s %8.2f %7.2f-%-8.2f %10s\n", ways[w].name, v[v.size() / 2], v.front(),
                    v.back(), xs);
    }
    SelectObject(memory, old);
    SelectObject(smallMemory, oldSmall);
    DeleteObject(section);
    DeleteObject(smallSection);
    DeleteDC(memory);
    DeleteDC(smallMemory);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return 0;
}
