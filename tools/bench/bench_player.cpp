#include "bench_player.h"

#include "bench_clock.h"
#include "engine_probe.h"

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace bench {

double openToFirstPicture(VodHandleCommandFn vod, const std::string& entry) {
    constexpr int32_t kFramesDrawnControl = 900;
    vod(nullptr, VOD_STOP, 0, 0);
    pumpFor(300);
    std::atomic<bool> watching{true};
    std::atomic<double> firstPicture{-1};
    const double start = nowMs();
    // The open holds this thread: another one watches for the first picture.
    std::thread watcher([&] {
        while (watching) {
            // Open (control 44 reads 100 then) with a picture drawn since.
            PlaybackEngine* engine = probedEngine();
            if (engine != nullptr && engine->control(44, 0, 0) == 100 &&
                engine->control(kFramesDrawnControl, 0, 0) > 0) {
                firstPicture = nowMs() - start;
                return;
            }
            Sleep(1);
        }
    });
    static char text[2048];
    std::snprintf(text, sizeof text, "%s", entry.c_str());
    const int opened = vod(nullptr, VOD_PLAY_FILE, int(reinterpret_cast<intptr_t>(text)), 1);
    for (int i = 0; i < 3000 && firstPicture < 0; ++i) {
        pumpFor(1);
    }
    watching = false;
    watcher.join();
    return opened == 1 && vod(nullptr, VOD_IS_OPEN, 0, 0) == 1 ? double(firstPicture) : -1;
}

namespace {

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

VodHandleCommandFn startPlayer(int width, int height, UINT message) {
    HMODULE module = LoadLibraryA((programFolder() + "\\qarnvod.dll").c_str());
    const auto vod = module != nullptr
                         ? reinterpret_cast<VodHandleCommandFn>(
                               reinterpret_cast<void*>(GetProcAddress(module, VOD_EXPORT_NAME)))
                         : nullptr;
    if (vod == nullptr || !probeEngineOf(module)) {
        std::fprintf(stderr, "cannot load qarnvod.dll beside the benchmark\n");
        return nullptr;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = hostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "BenchPlayerHost";
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassA(&windowClass);
    HWND host = CreateWindowExA(0, windowClass.lpszClassName, "bench", WS_POPUP | WS_VISIBLE, 0, 0,
                                width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (host == nullptr || vod(host, VOD_INIT, 0, int(message)) != 1) {
        std::fprintf(stderr, "VOD_INIT failed\n");
        return nullptr;
    }
    vod(nullptr, VOD_SET_AUTO_NEXT, 0, 0);
    return vod;
}

double workingSetMb() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return double(counters.WorkingSetSize) / (1 << 20);
}

} // namespace bench
