// network_bench: the same files played through qarnvod.dll and the stand-ins from disk and from
// the VOD server (nginx of tools/vod-server.sh on loopback), side by side in one run:
//   - the time from VOD_PLAY_FILE to the first picture drawn (the plug-in's own half second of
//     progress included in both);
//   - CPU time per second of playback (all the process's threads);
//   - memory held during playback (the working set after some seconds of play, minus that
//     before the open);
//   - the bytes the server sent for a 10-second play of a 200 MB file, against what those 10
//     seconds need (the file's bytes per second) plus the read-ahead.
// Runs alternate disk and server; each figure is printed with its fastest, median and slowest
// run and the ratio of the medians. Prints figures and never fails on speed.
//
//   network_bench.exe [--runs N] [--seconds S]     (defaults 3 and 5; lies in bin/)
// tools/bench/run-wine-bench.sh network_bench runs it under Wine.
#include "bench_clock.h"
#include "engine_probe.h"
#include "ffmpeg_media.h"
#include "process_cpu.h"
#include "qarnvod.h"
#include "vod_server.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kPlayerMessage = WM_APP + 1;
constexpr int32_t kFramesDrawnControl = 900;
constexpr int kBigSeconds = 40;
constexpr int kBigBitsPerSecond = 40000000; // 40 s at 40 Mbit/s: 200 MB
constexpr double kReadAheadBytes = 3 << 20; // the HTTP byte stream's read-ahead per stream

VodHandleCommandFn vod;
HWND host;

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

int command(int code, intptr_t p1 = 0, intptr_t p2 = 0) {
    return vod(nullptr, code, int(p1), int(p2));
}

void pumpFor(double ms) {
    const double until = bench::nowMs() + ms;
    MSG msg;
    while (bench::nowMs() < until) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(2);
    }
}

// The process's working set: what it holds in memory (Wine fills it in from Linux's resident
// set; its private-bytes counter does not move here).
double privateMb() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return double(counters.WorkingSetSize) / (1 << 20);
}

struct Run {
    bool ok = false;
    double firstPictureMs = 0;
    double cpuMsPerSecond = 0;
    double heldMb = 0;
};

// Plays entry for `seconds`: when the first picture came, the CPU it cost, the memory held.
Run play(const std::string& entry, int seconds) {
    Run run;
    command(VOD_STOP);
    pumpFor(300);
    const double memoryBefore = privateMb();
    std::atomic<bool> watching{true};
    std::atomic<double> firstPicture{-1};
    const double start = bench::nowMs();
    // The open holds this thread: another one watches for the first picture.
    std::thread watcher([&] {
        while (watching) {
            // Open (control 44 reads 100 then) with a picture drawn since.
            PlaybackEngine* engine = bench::probedEngine();
            if (engine != nullptr && engine->control(44, 0, 0) == 100 &&
                engine->control(kFramesDrawnControl, 0, 0) > 0) {
                firstPicture = bench::nowMs() - start;
                return;
            }
            Sleep(1);
        }
    });
    static char text[2048];
    std::snprintf(text, sizeof text, "%s", entry.c_str());
    const int opened = command(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(text), 1);
    for (int i = 0; i < 3000 && firstPicture < 0; ++i) {
        pumpFor(1);
    }
    watching = false;
    watcher.join();
    if (opened != 1 || command(VOD_IS_OPEN) != 1 || firstPicture < 0) {
        return run;
    }
    pumpFor(500); // settled
    const double cpuBefore = bench::processCpuMs();
    const double playStart = bench::nowMs();
    pumpFor(seconds * 1000.0);
    run.cpuMsPerSecond =
        (bench::processCpuMs() - cpuBefore) / ((bench::nowMs() - playStart) / 1000.0);
    run.heldMb = privateMb() - memoryBefore;
    run.firstPictureMs = firstPicture;
    run.ok = true;
    command(VOD_STOP);
    return run;
}

struct Spread {
    double least, median, most;
};

Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void printRow(const char* what, const std::vector<double>& disk, const std::vector<double>& net,
              const char* unit, bool ratio) {
    const Spread d = spread(disk), n = spread(net);
    std::printf("| %s | %.0f / %.0f / %.0f %s | %.0f / %.0f / %.0f %s |", what, d.least, d.median,
                d.most, unit, n.least, n.median, n.most, unit);
    if (ratio) {
        std::printf(" %.2f x |\n", n.median / d.median);
    } else {
        std::printf(" %+.1f %s |\n", n.median - d.median, unit);
    }
}

// Bytes sent in the log's lines for the file since the line `from`.
double bytesSent(const std::string& log, size_t fromLine, const std::string& file) {
    std::istringstream lines(log);
    std::string line;
    double bytes = 0;
    for (size_t n = 0; std::getline(lines, line); ++n) {
        if (n < fromLine || line.find(file) == std::string::npos) {
            continue;
        }
        double time = 0, sent = 0;
        int status = 0;
        if (std::sscanf(line.c_str(), "%lf %d %lf", &time, &status, &sent) == 3) {
            bytes += sent;
        }
    }
    return bytes;
}

size_t lineCount(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

int main(int argc, char** argv) {
    int runs = 3, seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "qarnvod-network-bench";
    CreateDirectoryA(folder.c_str(), nullptr);

    // A 720p H.264/AAC file of 20 s and a 200 MB MPEG-2 one, written by ffmpeg.
    const std::string clip = folder + "\\clip.mp4", big = folder + "\\big.mpg";
    const std::string clipUnix = mediagen::unixPath(clip), bigUnix = mediagen::unixPath(big);
    std::printf("network_bench: writing the files with ffmpeg\n");
    std::fflush(stdout);
    const std::string ffmpeg =
        "/usr/bin/ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 ";
    if (mediagen::runShell(ffmpeg +
                               "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 "
                               "-c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac '" +
                               clipUnix + "'",
                           folder, 300000) != 0 ||
        mediagen::runShell(ffmpeg + "-t " + std::to_string(kBigSeconds) + " -c:v mpeg2video -b:v " +
                               std::to_string(kBigBitsPerSecond) + " -minrate " +
                               std::to_string(kBigBitsPerSecond) + " -maxrate " +
                               std::to_string(kBigBitsPerSecond) + " -bufsize 8M -f vob '" +
                               bigUnix + "'",
                           folder, 300000) != 0) {
        std::fprintf(stderr, "ffmpeg could not write the files\n");
        return 1;
    }
    e2e::VodServer server(folder);
    if (!server.started()) {
        std::fprintf(stderr, "the VOD server did not start: %s\n", server.error().c_str());
        return 1;
    }
    const std::string base = server.value("HTTP");

    HMODULE module = LoadLibraryA((bench::programFolder() + "\\qarnvod.dll").c_str());
    vod = module != nullptr ? reinterpret_cast<VodHandleCommandFn>(
                                  reinterpret_cast<void*>(GetProcAddress(module, VOD_EXPORT_NAME)))
                            : nullptr;
    if (vod == nullptr || !bench::probeEngineOf(module)) {
        std::fprintf(stderr, "cannot load qarnvod.dll beside the benchmark\n");
        return 1;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = hostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "NetworkBenchHost";
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassA(&windowClass);
    host = CreateWindowExA(0, windowClass.lpszClassName, "network bench", WS_POPUP | WS_VISIBLE, 0,
                           0, 1280, 720, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (host == nullptr || vod(host, VOD_INIT, 0, int(kPlayerMessage)) != 1) {
        std::fprintf(stderr, "VOD_INIT failed\n");
        return 1;
    }
    command(VOD_SET_AUTO_NEXT, 0);

    // One play of each first: GStreamer's registry and the caches warm.
    play(clip, 1);
    play(base + "clip.mp4", 1);
    std::vector<double> firstDisk, firstNet, cpuDisk, cpuNet, memoryDisk, memoryNet;
    for (int r = 0; r < runs; ++r) {
        for (int which = 0; which < 2; ++which) {
            const bool fromServer = (r + which) % 2 == 1; // alternating which comes first
            const Run run = play(fromServer ? base + "clip.mp4" : clip, seconds);
            if (!run.ok) {
                std::fprintf(stderr, "run %d from %s failed\n", r, fromServer ? "server" : "disk");
                return 1;
            }
            (fromServer ? firstNet : firstDisk).push_back(run.firstPictureMs);
            (fromServer ? cpuNet : cpuDisk).push_back(run.cpuMsPerSecond);
            (fromServer ? memoryNet : memoryDisk).push_back(run.heldMb);
        }
    }

    // 10 seconds of the 200 MB file from the server.
    std::vector<double> fetched;
    const double bigBytes = double(kBigBitsPerSecond) / 8 * kBigSeconds;
    const double bytesPerSecond = double(kBigBitsPerSecond) / 8;
    for (int r = 0; r < runs; ++r) {
        const size_t before = lineCount(server.accessLog());
        const Run run = play(base + "big.mpg", 10);
        pumpFor(1000); // the server logs a request once its connection closes
        if (!run.ok) {
            std::fprintf(stderr, "the 200 MB file did not play\n");
            return 1;
        }
        fetched.push_back(bytesSent(server.accessLog(), before, "big.mpg") / (1 << 20));
    }
    command(VOD_TEARDOWN);

    std::printf("\n%d runs each, disk and server alternating, %d s of playback a run, 1280 x 720 "
                "H.264/AAC, 25 fps, in a 1280 x 720 window (fastest / median / slowest)\n\n",
                runs, seconds);
    std::printf("| What | From disk | From the server (loopback nginx) | Server / disk |\n");
    std::printf("|---|---|---|---|\n");
    printRow("VOD_PLAY_FILE to the first picture", firstDisk, firstNet, "ms", true);
    printRow("CPU per second of playback", cpuDisk, cpuNet, "ms/s", true);
    printRow("Memory held during playback", memoryDisk, memoryNet, "MB", false);
    const Spread f = spread(fetched);
    const double need = (10 * bytesPerSecond + kReadAheadBytes) / (1 << 20);
    std::printf("\nBytes sent by the server for a 10 s play of a %.0f MB file (%.1f MB/s): %.1f / "
                "%.1f / %.1f MB; 10 s of it plus the read-ahead: %.1f MB; ratio %.2f\n",
                bigBytes / (1 << 20), bytesPerSecond / (1 << 20), f.least, f.median, f.most, need,
                f.median / need);
    return 0;
}
