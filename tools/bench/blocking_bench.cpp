// blocking_bench: how long the commands that do real work hold the host's thread, under Wine with
// qarnvod.dll and the stand-ins as built, in a 640 x 480 host window, with clips of 320 x 240
// and 4 s that the benchmark writes for itself. For each command it prints the fastest, the
// median and the slowest of several runs and what the command returned. Never fails on speed.
//
//   blocking_bench.exe [--runs N] [--dvd-video FOLDER]
//
// N runs each (default 5). FOLDER: the folder tools/dvd-disc.sh wrote (a Windows path), for the
// rows of a DVD-Video disc, its VIDEO_TS folder and its image.
//
// (It lies in bin/ beside qarnvod.dll and the stand-ins.) tools/bench/run-wine-bench.sh
// blocking_bench builds it optimised and runs it under Wine.
#include "avi_writer.h"
#include "bench_clock.h"
#include "qarnvod.h"
#include "sample_disc.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::nowMs;
using bench::programFolder;

constexpr UINT kPlayerMessage = WM_APP + 1;
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;

VodHandleCommandFn vod;
HWND host;

int textParam(const char* text) {
    return static_cast<int>(reinterpret_cast<intptr_t>(text));
}

int command(int code, int param1 = 0, int param2 = 0) {
    return vod(nullptr, code, param1, param2);
}

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kPlayerMessage) {
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Lets posted notifications, the monitor's ticks and the engine's painting run.
void runMessagesFor(double ms) {
    const double end = nowMs() + ms;
    while (nowMs() < end) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
}

void putPlayInformation(const char* text) {
    const size_t size = std::strlen(text) + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(memory), text, size);
    GlobalUnlock(memory);
    if (OpenClipboard(host)) {
        EmptyClipboard();
        SetClipboardData(RegisterClipboardFormatA(VOD_CLIPBOARD_FORMAT), memory);
        CloseClipboard();
    } else {
        GlobalFree(memory);
    }
}

struct Case {
    const char* what;
    std::function<void()> prepare; // brings the player to the state the command starts from
    std::function<int()> run;      // the timed command
};

void measure(const Case& c, int runs) {
    std::vector<double> times;
    int result = 0;
    for (int i = 0; i < runs; ++i) {
        c.prepare();
        runMessagesFor(150);
        const double start = nowMs();
        result = c.run();
        times.push_back(nowMs() - start);
        runMessagesFor(150);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-62s %8.1f %8.1f %8.1f   %d\n", c.what, times.front(), times[times.size() / 2],
                times.back(), result);
    std::fflush(stdout);
}

std::string windowsTempFolder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "qarnvod-blocking-bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string videoDiscs;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--dvd-video") == 0) {
            videoDiscs = argv[i + 1];
        }
    }

    const std::string folder = windowsTempFolder();
    const std::string clipA = folder + "\\a.avi";
    const std::string clipB = folder + "\\b.avi";
    const std::string missing = folder + "\\missing.avi";
    const std::string disc = folder + "\\disc";
    const std::string snapshot = folder + "\\frame.bmp";
    mediagen::AviSpec spec;
    spec.frames = 100;
    if (!mediagen::writeTestAvi(clipA, spec) || !mediagen::writeTestAvi(clipB, spec) ||
        !mediagen::writeSampleDisc(disc)) {
        std::fprintf(stderr, "cannot write the media into %s\n", folder.c_str());
        return 1;
    }

    HMODULE module = LoadLibraryA((programFolder() + "\\qarnvod.dll").c_str());
    vod = module != nullptr ? reinterpret_cast<VodHandleCommandFn>(
                                  reinterpret_cast<void*>(GetProcAddress(module, VOD_EXPORT_NAME)))
                            : nullptr;
    if (vod == nullptr) {
        std::fprintf(stderr, "cannot load qarnvod.dll beside the benchmark\n");
        return 1;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = hostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "BlockingBenchHost";
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassA(&windowClass);
    host = CreateWindowExA(0, windowClass.lpszClassName, "blocking bench", WS_POPUP | WS_VISIBLE, 0,
                           0, kClientWidth, kClientHeight, nullptr, nullptr, windowClass.hInstance,
                           nullptr);
    if (host == nullptr || vod(host, VOD_INIT, 0, static_cast<int>(kPlayerMessage)) != 1) {
        std::fprintf(stderr, "VOD_INIT failed\n");
        return 1;
    }
    command(VOD_LOAD_MENU);
    command(VOD_SET_AUTO_NEXT, 0);

    static char twoClips[2 * MAX_PATH + 2];
    static char failingThenGood[4 * MAX_PATH + 4];
    auto stopped = [] { command(VOD_STOP); };
    auto playingA = [&] {
        command(VOD_STOP);
        command(VOD_PLAY_FILE, textParam(clipA.c_str()), 1);
    };
    auto playingFirstOfTwo = [&] {
        command(VOD_STOP);
        std::snprintf(twoClips, sizeof twoClips, "%s|%s", clipA.c_str(), clipB.c_str());
        command(VOD_SET_PLAYLIST, textParam(twoClips), 1);
    };
    auto inDvdMode = [&] {
        command(VOD_STOP);
        command(VOD_OPEN_DVD, textParam(disc.c_str()));
    };

    std::vector<Case> cases = {
        {"VOD_INIT (after VOD_TEARDOWN)", [] { command(VOD_TEARDOWN); },
         [] { return vod(host, VOD_INIT, 0, static_cast<int>(kPlayerMessage)); }},
        {"VOD_PLAY_FILE, auto-play, buffering count-up", stopped,
         [&] { return command(VOD_PLAY_FILE, textParam(clipA.c_str()), 1); }},
        {"VOD_PLAY_FILE, auto-play, play information on the clipboard",
         [&] {
             command(VOD_STOP);
             putPlayInformation("play information");
         },
         [&] { return command(VOD_PLAY_FILE, textParam(clipA.c_str()), 1); }},
        {"VOD_PLAY_FILE while a file plays (stops it, opens nothing)", playingA,
         [&] { return command(VOD_PLAY_FILE, textParam(clipB.c_str()), 1); }},
        {"VOD_NEXT from a playing file", playingFirstOfTwo, [] { return command(VOD_NEXT); }},
        {"VOD_PLAY_FILE of a file that does not open (its error box)", stopped,
         [&] { return command(VOD_PLAY_FILE, textParam(missing.c_str()), 1); }},
        {"VOD_SET_PLAYLIST: 2 entries that do not open, then a good one",
         [&] {
             command(VOD_STOP);
             std::snprintf(failingThenGood, sizeof failingThenGood, "%s|%s|%s", missing.c_str(),
                           missing.c_str(), clipA.c_str());
         },
         [&] { return command(VOD_SET_PLAYLIST, textParam(failingThenGood), 1); }},
        {"VOD_STOP of a playing file", playingA, [] { return command(VOD_STOP); }},
        {"VOD_PAUSE of a playing file", playingA, [] { return command(VOD_PAUSE); }},
        {"VOD_SEEK to second 2 of a playing file", playingA, [] { return command(VOD_SEEK, 2); }},
        {"VOD_SET_FULLSCREEN 1 of a playing file", playingA,
         [] { return command(VOD_SET_FULLSCREEN, 1); }},
        {"VOD_SET_FULLSCREEN 0 from full screen",
         [&] {
             playingA();
             command(VOD_SET_FULLSCREEN, 1);
         },
         [] { return command(VOD_SET_FULLSCREEN, 0); }},
        {"VOD_SNAPSHOT of a playing file", playingA,
         [&] { return command(VOD_SNAPSHOT, textParam(snapshot.c_str())); }},
        {"VOD_OPEN_DVD of the sample disc", stopped,
         [&] { return command(VOD_OPEN_DVD, textParam(disc.c_str())); }},
        {"VOD_STOP in DVD mode", inDvdMode, [] { return command(VOD_STOP); }},
        {"VOD_TEARDOWN with a file playing",
         [&] {
             command(VOD_TEARDOWN);
             vod(host, VOD_INIT, 0, static_cast<int>(kPlayerMessage));
             playingA();
         },
         [] { return command(VOD_TEARDOWN); }},
    };
    const std::string videoFolder = videoDiscs + "\\disc";
    const std::string videoImage = videoDiscs + "\\disc.iso";
    if (!videoDiscs.empty()) {
        cases.insert(cases.end() - 1,
                     {{"VOD_OPEN_DVD of a DVD-Video disc's VIDEO_TS folder", stopped,
                       [&] { return command(VOD_OPEN_DVD, textParam(videoFolder.c_str())); }},
                      {"VOD_OPEN_DVD of a DVD-Video disc image", stopped,
                       [&] { return command(VOD_OPEN_DVD, textParam(videoImage.c_str())); }},
                      {"VOD_STOP in DVD mode with a DVD-Video disc",
                       [&] {
                           command(VOD_STOP);
                           command(VOD_OPEN_DVD, textParam(videoFolder.c_str()));
                       },
                       [] { return command(VOD_STOP); }}});
    }

    std::printf("blocking_bench: the time each command holds the host's thread, from the call to "
                "its return (QueryPerformanceCounter), ms; %d runs each, every run from the state "
                "its preparation makes, with 150 ms of the host's message loop before and after:\n",
                runs);
    std::printf("%-62s %8s %8s %8s   %s\n", "", "fastest", "median", "slowest", "result");
    for (const Case& c : cases) {
        measure(c, runs);
    }
    command(VOD_TEARDOWN);
    DestroyWindow(host);
    FreeLibrary(module);
    return 0;
}
