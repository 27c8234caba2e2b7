// playback_bench: 25 fps clips at 320 x 240, 720 x 576 and 1920 x 1080 played through qarnvod.dll
// and the stand-in libraries into a real window the size of the picture: frames drawn and
// dropped per second and CPU time per second of playback. The uncompressed AVI files of the
// engine's own sample media, and each format users bring (made by ffmpeg at 1920 x 1080, read
// through Media Foundation). Beside it, the same frames read and drawn in a tight loop without a
// clock, the limit of this machine. Every clip is played and looped through in each of several
// rounds, one clip after the other; the figures are the median and the range over the rounds.
// Never fails on speed.
//
//   playback_bench.exe [seconds per clip] [rounds]     (defaults 4 and 3; lies in bin/ beside
//                                                        qarnvod.dll)
//
// The clips are written into the Windows temporary folder first and removed at the end.
// tools/bench/run-playback-bench.sh builds it and runs it under Wine on a screen big enough.
#include "avi_writer.h"
#include "bare_pipeline.h"
#include "bench_clock.h"
#include "bench_rounds.h"
#include "ffmpeg_media.h"
#include "engine_probe.h"
#include "process_cpu.h"
#include "qarnvod.h"

#include <windows.h>
#include <vfw.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The AVI clips are written at this rate, and the frames due are reckoned with it for every clip,
// so an encoded clip must run at the same rate for its dropped figure to hold.
constexpr int kFps = 25;
constexpr int32_t kFramesDrawnControl = 900; // the stand-in engine's pictures drawn since open
constexpr int kWarmUpMs = 200;
// Together with the warm-up this leaves 1650 ms to measure in a clip of 2 s, the shortest that
// main makes.
constexpr int kStopBeforeEndMs = 150;
constexpr UINT kNotifyMessage = WM_APP + 1;

// One row of the tables. Width and height of 0 stand for a clip without pictures; bits counts only
// when encoding is -1.
struct ClipCase {
    int width, height, bits;
    int encoding; // index into mediagen::encodings(), or -1: an uncompressed AVI of `bits`
};

// 8-bit 1920 x 1080 is the sample media's own format (a third of the bytes to read).
std::vector<ClipCase> clipCases() {
    std::vector<ClipCase> cases = {
        {320, 240, 24, -1}, {720, 576, 24, -1}, {1920, 1080, 24, -1}, {1920, 1080, 8, -1}};
    for (size_t i = 0; i < mediagen::encodings().size(); ++i) {
        const bool video = mediagen::encodings()[i].video;
        cases.push_back({video ? 1920 : 0, video ? 1080 : 0, 0, int(i)});
    }
    return cases;
}

// What one clip gave between two readings of the same counters. A default one, with ok false,
// means the clip could not be measured, and xServerMs below 0 means that time is unknown.
struct Played {
    bool ok = false;
    int windowWidth = 0, windowHeight = 0;
    double seconds = 0;
    int64_t framesDue = 0; // frames the clock passed through while measured
    int64_t framesDrawn = 0;
    double cpuMs = 0;
    double xServerMs = -1;
};

using bench::nowMs;
using bench::programFolder;

std::string label(const ClipCase& c) {
    if (c.encoding >= 0) {
        const mediagen::Encoding& e = mediagen::encodings()[size_t(c.encoding)];
        return (e.video ? std::to_string(c.width) + "x" + std::to_string(c.height) + " " : "") +
               e.name;
    }
    return std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.bits) +
           "-bit AVI";
}

using bench::pumpFor;

HWND createHostWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "QarnvodPlaybackBench";
    RegisterClassA(&wc);
    // A popup without border or caption has a client area as large as the window itself, so the
    // size that sizeHost sets is exactly the room the picture gets.
    return CreateWindowExA(0, wc.lpszClassName, "qarnvod playback benchmark", WS_POPUP | WS_VISIBLE,
                           0, 0, 320, 240, nullptr, nullptr, wc.hInstance, nullptr);
}

// The host window the size of the picture, as far as the screen allows.
void sizeHost(HWND host, const ClipCase& c) {
    // A clip without pictures gets 320 x 240. On a screen 1280 wide a 1920 clip gets a window of
    // 1280, and the figures are then for that size; the window column shows it.
    const int w = std::min(c.width > 0 ? c.width : 320, GetSystemMetrics(SM_CXSCREEN));
    const int h = std::min(c.height > 0 ? c.height : 240, GetSystemMetrics(SM_CYSCREEN));
    SetWindowPos(host, HWND_TOP, 0, 0, w, h, SWP_SHOWWINDOW);
    pumpFor(50);
}

Played playThroughPlugin(VodHandleCommandFn vod, HWND host, const std::string& path) {
    Played p;
    // The address of the path travels as an int, which holds a whole pointer only in a 32-bit
    // program.
    if (vod(host, VOD_PLAY_FILE, static_cast<int>(reinterpret_cast<intptr_t>(path.c_str())), 1) !=
        1) {
        return p;
    }
    // Asked for after the play command, for each clip anew, so that an engine created by that
    // command is the one read here.
    PlaybackEngine* engine = bench::probedEngine();
    HWND video = FindWindowExA(host, nullptr, VOD_VIDEO_WINDOW_CLASS, nullptr);
    if (engine == nullptr || video == nullptr) {
        return p;
    }
    RECT client;
    GetClientRect(video, &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    p.windowWidth = client.right;
    p.windowHeight = client.bottom;
    const int64_t length = engine->control(ENGINE_LENGTH_MS, 0, 0);
    pumpFor(kWarmUpMs);

    // The first readings come after the warm-up, which keeps the cost of opening the file and
    // starting playback out of the figures. All later results are differences from these.
    const double wall0 = nowMs(), cpu0 = bench::processCpuMs(), x0 = bench::xServerCpuMs();
    const int64_t drawn0 = engine->control(kFramesDrawnControl, 0, 0);
    const int64_t position0 = engine->position(0, ENGINE_TELL);
    int64_t position = position0;
    // Ends at the position or, should the position stand still, by the wall clock: a clip of 4000
    // ms stops at position 3850, or after 12 s at the latest. The position is read after each
    // wait, so the last value belongs to the same moment as the closing counters below.
    while (position < length - kStopBeforeEndMs && nowMs() - wall0 < 3.0 * double(length)) {
        pumpFor(20);
        position = engine->position(0, ENGINE_TELL);
    }
    const int64_t drawn1 = engine->control(kFramesDrawnControl, 0, 0);
    const double x1 = bench::xServerCpuMs();
    p.seconds = (nowMs() - wall0) / 1000.0;
    p.cpuMs = bench::processCpuMs() - cpu0;
    // A difference needs both readings; if either is unknown, so is the result.
    p.xServerMs = x0 >= 0 && x1 >= 0 ? x1 - x0 : -1;
    const bool pictures = vod(host, VOD_HAS_VIDEO, 0, 0) != 0;
    // Each position is turned into a frame number before subtracting, which counts the frame
    // changes passed. From 230 to 3850 ms that is 96 - 5 = 91, while the span of 3620 ms alone
    // would give 90. A clip without pictures has none due, so none can count as dropped.
    p.framesDue = pictures ? position * kFps / 1000 - position0 * kFps / 1000 : 0;
    p.framesDrawn = drawn1 - drawn0;
    p.ok = true;
    // Stopped only after the closing readings, so its cost is not measured, and before the caller
    // draws the same clip into the host window.
    vod(host, VOD_STOP, 0, 0);
    pumpFor(50);
    return p;
}

void printPlayed(const ClipCase& c, const std::vector<Played>& rounds) {
    std::vector<double> drawn, dropped, cpu, xServer;
    Played shape;
    for (const Played& p : rounds) {
        if (!p.ok || p.seconds <= 0) {
            continue;
        }
        shape = p;
        drawn.push_back(p.framesDrawn / p.seconds);
        dropped.push_back(
            (p.framesDue > p.framesDrawn ? double(p.framesDue - p.framesDrawn) : 0.0) / p.seconds);
        cpu.push_back(p.cpuMs / p.seconds);
        if (p.xServerMs >= 0) {
            xServer.push_back(p.xServerMs / p.seconds);
        }
    }
    if (drawn.empty()) {
        std::printf("%-36s  could not be played\n", label(c).c_str());
        return;
    }
    char window[32];
    std::snprintf(window, sizeof window, "%dx%d", shape.windowWidth, shape.windowHeight);
    std::printf("%-36s  %-10s %18s %18s %18s %18s\n", label(c).c_str(), window,
                bench::shown(drawn, 1).c_str(), bench::shown(dropped, 1).c_str(),
                bench::shown(cpu, 0).c_str(),
                xServer.empty() ? "-" : bench::shown(xServer, 0).c_str());
}

// Per frame drawn, median (range) over the rounds; "-" when unknown.
std::string perFrame(const std::vector<bench::LoopResult>& rounds, bool xServer) {
    std::vector<double> values;
    for (const bench::LoopResult& loop : rounds) {
        const double ms = xServer ? loop.xServerMs : loop.cpuMs;
        if (ms >= 0 && loop.frames > 0) {
            values.push_back(ms / loop.frames);
        }
    }
    return values.empty() ? "-" : bench::shown(values, 2);
}

std::string perSecond(const std::vector<bench::LoopResult>& rounds) {
    std::vector<double> values;
    for (const bench::LoopResult& loop : rounds) {
        if (loop.frames > 0) {
            values.push_back(loop.framesPerSecond());
        }
    }
    return values.empty() ? "-" : bench::shown(values, 1);
}

void printLoops(const ClipCase& c, const std::vector<bench::LoopResult>& gdi,
                const std::vector<bench::LoopResult>& engine) {
    std::printf("%-36s  %24s %18s    %24s %18s\n", label(c).c_str(), perSecond(gdi).c_str(),
                perFrame(gdi, false).c_str(), perSecond(engine).c_str(),
                perFrame(engine, false).c_str());
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 4;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    AVIFileInit();

    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + "qarnvod-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::vector<ClipCase> cases = clipCases();
    std::vector<std::string> clips;
    for (const ClipCase& c : cases) {
        if (c.encoding >= 0) {
            const mediagen::Encoding& e = mediagen::encodings()[size_t(c.encoding)];
            clips.push_back(folder + "\\encoded-" + std::to_string(c.encoding) + e.extension);
            std::fprintf(stderr, "writing %s\n", clips.back().c_str());
            if (!mediagen::encodeTestSource(c.width, c.height, seconds, clips.back(), e)) {
                std::fprintf(stderr, "ffmpeg cannot write %s\n", clips.back().c_str());
                return 1;
            }
            continue;
        }
        mediagen::AviSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.bitsPerPixel = c.bits;
        spec.fps = kFps;
        spec.frames = seconds * kFps;
        spec.label = label(c);
        clips.push_back(folder + "\\" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                        "-" + std::to_string(c.bits) + ".avi");
        std::fprintf(stderr, "writing %s\n", clips.back().c_str());
        if (!mediagen::writeTestAvi(clips.back(), spec)) {
            std::fprintf(stderr, "cannot write %s\n", clips.back().c_str());
            return 1;
        }
    }

    HMODULE plugin = LoadLibraryA((programFolder() + "\\qarnvod.dll").c_str());
    auto vod = plugin != nullptr ? reinterpret_cast<VodHandleCommandFn>(reinterpret_cast<void*>(
                                       GetProcAddress(plugin, VOD_EXPORT_NAME)))
                                 : nullptr;
    if (vod == nullptr || !bench::probeEngineOf(plugin)) {
        std::fprintf(stderr, "cannot load qarnvod.dll beside the benchmark or reach its engine\n");
        return 1;
    }
    HWND host = createHostWindow();
    if (vod(host, VOD_INIT, 0, kNotifyMessage) != 1) {
        std::fprintf(stderr, "VOD_INIT failed\n");
        return 1;
    }
    vod(host, VOD_SET_AUTO_NEXT, 0, 0);

    std::vector<std::vector<Played>> played(clips.size());
    std::vector<std::vector<bench::LoopResult>> gdiLoops(clips.size()), engineLoops(clips.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < clips.size(); ++i) {
            sizeHost(host, cases[i]);
            std::fprintf(stderr, "playing %s, round %d\n", label(cases[i]).c_str(), round + 1);
            played[i].push_back(playThroughPlugin(vod, host, clips[i]));
            // Once more without the plug-in, into the host window (stop hid the video window).
            gdiLoops[i].push_back(bench::fetchAndStretch(clips[i], host));
            engineLoops[i].push_back(bench::fetchAndPaint(clips[i], host));
        }
    }
    vod(host, VOD_TEARDOWN, 0, 0);

    std::printf("\nplayback_bench: %d rounds, each playing every clip once, one after the other, "
                "then reading and drawing it in the bare loops below. Figures: median "
                "(lowest-highest) of the rounds.\n",
                rounds);
    std::printf(
        "\nPlayback through qarnvod.dll and the stand-ins: %d fps clips of %d s, time overlay "
        "on,\nmeasured from %d ms after the start to %d ms before the end; screen %d x %d\n\n",
        kFps, seconds, kWarmUpMs, kStopBeforeEndMs, GetSystemMetrics(SM_CXSCREEN),
        GetSystemMetrics(SM_CYSCREEN));
    std::printf("%-36s  %-10s %18s %18s %18s %18s\n", "clip", "window", "drawn/s", "dropped/s",
                "CPU ms/s", "X srv ms/s");
    for (size_t i = 0; i < clips.size(); ++i) {
        printPlayed(cases[i], played[i]);
    }
    std::printf("\nBare pipeline: every frame read and drawn 1:1 in a tight loop, no clock, no "
                "sound\n\n");
    std::printf("%-36s  %-43s    %-43s\n", "", "VfW frame + StretchDIBits",
                "engine's source + FramePainter");
    std::printf("%-36s  %24s %18s    %24s %18s\n", "clip", "frames/s", "CPU ms/f", "frames/s",
                "CPU ms/f");
    for (size_t i = 0; i < clips.size(); ++i) {
        printLoops(cases[i], gdiLoops[i], engineLoops[i]);
    }
    std::printf("\nCPU: this process's time by GetProcessTimes, all threads; X server: Xvfb's own, "
                "from /proc when\nQARNVOD_BENCH_XSERVER_PID names it. Per second of playback or "
                "per frame drawn.\n");

    DestroyWindow(host);
    FreeLibrary(plugin);
    for (const std::string& clip : clips) {
        DeleteFileA(clip.c_str());
    }
    RemoveDirectoryA(folder.c_str());
    AVIFileExit();
    return 0;
}
