#include "bench_player.h"

#include "bench_clock.h"
#include "engine_probe.h"

#include <windows.h>

#include <atomic>
#include <cctype>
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

// The Linux process id of this program: /proc/self names the wineserver when Wine opens it, so
// the process is found by its command line, which starts with the program's name.
std::string linuxProcess() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    name = name.substr(name.find_last_of("\\/") + 1);
    for (char& c : name) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("Z:\\proc\\*", &found);
    std::string pid;
    if (search == INVALID_HANDLE_VALUE) {
        return pid;
    }
    do {
        const std::string entry = found.cFileName;
        if (entry.empty() || entry.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        FILE* f = std::fopen(("Z:\\proc\\" + entry + "\\cmdline").c_str(), "rb");
        if (f == nullptr) {
            continue;
        }
        char text[1024] = {};
        const size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        std::string first(text, strnlen(text, n));
        for (char& c : first) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        const size_t at = first.rfind(name);
        if (at != std::string::npos && at + name.size() == first.size()) {
            pid = entry;
        }
    } while (pid.empty() && FindNextFileA(search, &found));
    FindClose(search);
    return pid;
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

double residentMb() {
    static const std::string pid = linuxProcess();
    FILE* f = pid.empty() ? nullptr : std::fopen(("Z:\\proc\\" + pid + "\\status").c_str(), "rb");
    if (f == nullptr) {
        return 0;
    }
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::sscanf(line, "RssAnon: %lf", &kb) == 1) {
            break;
        }
    }
    std::fclose(f);
    return kb / 1024;
}

} // namespace bench
