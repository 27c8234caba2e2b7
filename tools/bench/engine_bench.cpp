// engine_bench: the stand-in engine at the machine's limit, through qarnvod.dll. For 1080p25
// H.264, MPEG-2 and MPEG-1 and 720p25 H.264 (ffmpeg's moving test picture with a tone), in a
// window the size of the picture and in the sample host's window: CPU of all this process's
// threads per second of playback, against ffmpeg's single-thread decode plus BGRA conversion of
// the same file measured in the same run (ffmpeg -threads 1 -i FILE -pix_fmt bgra -f null -);
// pictures drawn and dropped per second, idle and with a busy thread on every core beside it
// (shell loops, a process of their own); the first picture after the open beyond the plug-in's
// own half second of count-up. Prints figures and ranges; never fails on speed.
//
//   engine_bench.exe [seconds per clip] [rounds]     (defaults 6 and 3; in bin/ beside qarnvod.dll)
//
// tools/bench/run-engine-bench.sh builds it and runs it on a screen big enough.
#include "bench_clock.h"
#include "engine_probe.h"
#include "ffmpeg_media.h"
#include "process_cpu.h"
#include "qarnvod.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kFps = 25;
constexpr int32_t kFramesDrawn = 900;
constexpr int32_t kFramesDropped = 902;
constexpr UINT kNotifyMessage = WM_APP + 1;
constexpr int kCountUpMs = 500; // the plug-in's buffering count-up during an open
// The sample host's player pane: its client area less the playlist, the bar at its bottom.
constexpr int kHostWidth = 920;
constexpr int kHostHeight = 640;

using bench::nowMs;

struct Clip {
    const char* name;
    int width, height;
    size_t encoding; // into mediagen::encodings()
    std::string path;
    double ffmpegMs = -1; // CPU per second of media
};

struct Run {
    bool ok = false;
    double cpuPerSecond = 0;
    double drawnPerSecond = 0;
    double droppedPerSecond = 0; // due and not drawn
    double firstPictureMs = 0;   // beyond the count-up
};

using bench::pumpFor;

// A Linux shell command, waited for through the status file it leaves (Wine starts Linux
// programs without a process handle to wait on).
bool shell(const std::string& command, const std::string& folder, DWORD timeoutMs) {
    const std::string marker = folder + "\\status";
    const std::string unix = mediagen::unixPathOf(marker);
    DeleteFileA(marker.c_str());
    std::string line = "/bin/sh -c \"" + command + "; echo $? >'" + unix + ".part'; mv '" + unix +
                       ".part' '" + unix + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    for (const DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
        if (GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
            DeleteFileA(marker.c_str());
            return true;
        }
    }
    return false;
}

// ffmpeg's CPU for decoding the file on one thread and converting it to BGRA, per second of
// media: the shell's own count of its children's user and system time.
double ffmpegCpuPerSecond(const std::string& clip, const std::string& folder, int seconds) {
    const std::string out = folder + "\\ffmpeg-times.txt";
    const std::string command =
        "bash -c 'ffmpeg -v error -threads 1 -i \\\"" + mediagen::unixPathOf(clip) +
        "\\\" -pix_fmt bgra -f null - ; times' >'" + mediagen::unixPathOf(out) + "' 2>&1";
    if (!shell(command, folder, 120000)) {
        return -1;
    }
    std::ifstream file(out);
    std::string line, children;
    while (std::getline(file, line)) {
        children = line; // the second line of times: the children's
    }
    file.close();
    DeleteFileA(out.c_str());
    int um = 0, sm = 0;
    double us = 0, ss = 0;
    if (std::sscanf(children.c_str(), "%dm%lfs %dm%lfs", &um, &us, &sm, &ss) != 4) {
        return -1;
    }
    return (um * 60 + us + sm * 60 + ss) * 1000.0 / seconds;
}

// A busy shell loop on every core for the given seconds; they end by themselves.
void loadEveryCore(const std::string& folder, int seconds) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::string command;
    for (DWORD i = 0; i < info.dwNumberOfProcessors; ++i) {
        command += "timeout " + std::to_string(seconds) + " sh -c 'while :; do :; done' & ";
    }
    shell(command + "true", folder, 10000);
}

HWND createHost() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "QarnvodEngineBench";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "qarnvod engine benchmark", WS_POPUP | WS_VISIBLE,
                           0, 0, 320, 240, nullptr, nullptr, wc.hInstance, nullptr);
}

Run play(VodHandleCommandFn vod, HWND host, const Clip& clip, int seconds) {
    Run r;
    const double called = nowMs();
    if (vod(host, VOD_PLAY_FILE, static_cast<int>(reinterpret_cast<intptr_t>(clip.path.c_str())),
            1) != 1) {
        return r;
    }
    PlaybackEngine* engine = bench::probedEngine();
    if (engine == nullptr) {
        return r;
    }
    while (engine->control(kFramesDrawn, 0, 0) < 1 && nowMs() - called < 5000) {
        pumpFor(1);
    }
    r.firstPictureMs = nowMs() - called - kCountUpMs;
    pumpFor(300);
    const double wall0 = nowMs(), cpu0 = bench::processCpuMs();
    const int64_t drawn0 = engine->control(kFramesDrawn, 0, 0);
    const int64_t position0 = engine->position(0, ENGINE_TELL);
    const int64_t stopAt = std::min<int64_t>(engine->control(ENGINE_LENGTH_MS, 0, 0) - 200,
                                             position0 + (seconds - 1) * 1000);
    int64_t position = position0;
    while (position < stopAt && nowMs() - wall0 < 3000.0 * seconds) {
        pumpFor(20);
        position = engine->position(0, ENGINE_TELL);
    }
    const double wallSeconds = (nowMs() - wall0) / 1000.0;
    const double cpu = bench::processCpuMs() - cpu0;
    const int64_t drawn = engine->control(kFramesDrawn, 0, 0) - drawn0;
    const int64_t due = position * kFps / 1000 - position0 * kFps / 1000;
    const double playedSeconds = double(position - position0) / 1000.0;
    r.cpuPerSecond = playedSeconds > 0 ? cpu / playedSeconds : 0;
    r.drawnPerSecond = drawn / wallSeconds;
    r.droppedPerSecond = due > drawn ? double(due - drawn) / wallSeconds : 0.0;
    r.ok = playedSeconds > 0;
    vod(host, VOD_STOP, 0, 0);
    pumpFor(100);
    return r;
}

std::string range(std::vector<double> v, const char* format) {
    if (v.empty()) {
        return "-";
    }
    std::sort(v.begin(), v.end());
    char text[64];
    char low[24], high[24];
    std::snprintf(low, sizeof low, format, v.front());
    std::snprintf(high, sizeof high, format, v.back());
    std::snprintf(text, sizeof text, "%s-%s", low, high);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 6;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + "qarnvod-engine-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    std::vector<Clip> clips = {{"1920x1080 H.264/AAC .mp4", 1920, 1080, 2, ""},
                               {"1920x1080 MPEG-2 .mpg", 1920, 1080, 1, ""},
                               {"1920x1080 MPEG-1 .mpg", 1920, 1080, 0, ""},
                               {"1280x720 H.264/AAC .mp4", 1280, 720, 2, ""}};
    for (size_t i = 0; i < clips.size(); ++i) {
        Clip& c = clips[i];
        const mediagen::Encoding& e = mediagen::encodings()[c.encoding];
        c.path = folder + "\\clip-" + std::to_string(i) + e.extension;
        std::fprintf(stderr, "writing %s\n", c.path.c_str());
        if (!mediagen::encodeTestSource(c.width, c.height, seconds + 2, c.path, e)) {
            std::fprintf(stderr, "ffmpeg cannot write %s\n", c.path.c_str());
            return 1;
        }
    }
    HMODULE plugin = LoadLibraryA((bench::programFolder() + "\\qarnvod.dll").c_str());
    auto vod = plugin != nullptr ? reinterpret_cast<VodHandleCommandFn>(reinterpret_cast<void*>(
                                       GetProcAddress(plugin, VOD_EXPORT_NAME)))
                                 : nullptr;
    if (vod == nullptr || !bench::probeEngineOf(plugin)) {
        std::fprintf(stderr, "cannot load qarnvod.dll beside the benchmark or reach its engine\n");
        return 1;
    }
    HWND host = createHost();
    const struct Layout {
        const char* name;
        bool hostWindow; // the sample host's pane, its control bar left to it
    } layouts[] = {{"picture", false}, {"host", true}};
    const char* loads[] = {"idle", "loaded"};
    // results[clip][layout][load]: one Run a round
    std::vector<std::vector<std::vector<std::vector<Run>>>> results(
        clips.size(),
        std::vector<std::vector<std::vector<Run>>>(2, std::vector<std::vector<Run>>(2)));
    std::vector<std::vector<double>> ffmpeg(clips.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < clips.size(); ++i) {
            ffmpeg[i].push_back(ffmpegCpuPerSecond(clips[i].path, folder, seconds + 2));
            for (int l = 0; l < 2; ++l) {
                vod(host, VOD_TEARDOWN, 0, 0);
                const int w = layouts[l].hostWindow ? kHostWidth : clips[i].width;
                const int h = layouts[l].hostWindow ? kHostHeight : clips[i].height;
                SetWindowPos(host, HWND_TOP, 0, 0, w, h, SWP_SHOWWINDOW);
                vod(host, VOD_INIT, layouts[l].hostWindow ? 1 : 0, kNotifyMessage);
                vod(host, VOD_SET_AUTO_NEXT, 0, 0);
                pumpFor(50);
                for (int load = 0; load < 2; ++load) {
                    std::fprintf(stderr, "round %d: %s, %s window, %s\n", round + 1, clips[i].name,
                                 layouts[l].name, loads[load]);
                    if (load == 1) {
                        loadEveryCore(folder, seconds + 3);
                    }
                    results[i][size_t(l)][size_t(load)].push_back(
                        play(vod, host, clips[i], seconds));
                    if (load == 1) {
                        pumpFor(3500); // the load ends
                    }
                }
            }
        }
    }
    vod(host, VOD_TEARDOWN, 0, 0);

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::printf(
        "\nengine_bench: %d rounds; each plays every clip (25 fps, %d s measured from 300 ms "
        "after the first picture) in two windows, idle and beside a busy shell loop on "
        "each of the %lu cores. CPU: this process's, all threads, per second of playback; "
        "ffmpeg: CPU of `ffmpeg -threads 1 -i FILE -pix_fmt bgra -f null -` per second of "
        "the same file, in the same round; ratio per round. First picture: from the call "
        "of VOD_PLAY_FILE to the first picture drawn, less the %d ms count-up. Ranges over "
        "the rounds (fastest-slowest).\n\n",
        rounds, seconds - 1, static_cast<unsigned long>(info.dwNumberOfProcessors), kCountUpMs);
    std::printf("%-26s %-8s %-7s %12s %10s %11s %9s %10s %12s\n", "clip", "window", "load",
                "CPU ms/s", "ffmpeg", "ratio", "drawn/s", "dropped/s", "first pic ms");
    for (size_t i = 0; i < clips.size(); ++i) {
        for (int l = 0; l < 2; ++l) {
            for (int load = 0; load < 2; ++load) {
                std::vector<double> cpu, ratio, drawn, dropped, first;
                for (size_t r = 0; r < results[i][size_t(l)][size_t(load)].size(); ++r) {
                    const Run& run = results[i][size_t(l)][size_t(load)][r];
                    if (!run.ok) {
                        continue;
                    }
                    cpu.push_back(run.cpuPerSecond);
                    if (ffmpeg[i][r] > 0) {
                        ratio.push_back(run.cpuPerSecond / ffmpeg[i][r]);
                    }
                    drawn.push_back(run.drawnPerSecond);
                    dropped.push_back(run.droppedPerSecond);
                    first.push_back(run.firstPictureMs);
                }
                std::printf("%-26s %-8s %-7s %12s %10s %11s %9s %10s %12s\n", clips[i].name,
                            layouts[l].name, loads[load], range(cpu, "%.0f").c_str(),
                            range(ffmpeg[i], "%.0f").c_str(), range(ratio, "%.2f").c_str(),
                            range(drawn, "%.1f").c_str(), range(dropped, "%.2f").c_str(),
                            range(first, "%.0f").c_str());
            }
        }
    }
    std::printf("\nwindow: picture = a window the size of the picture; host = the sample host's "
                "player pane (%d x %d, its bottom 54 pixels left to its bar).\n",
                kHostWidth, kHostHeight);
    DestroyWindow(host);
    FreeLibrary(plugin);
    for (size_t i = 0; i < clips.size(); ++i) {
        DeleteFileA(clips[i].path.c_str());
    }
    RemoveDirectoryA(folder.c_str());
    return 0;
}
