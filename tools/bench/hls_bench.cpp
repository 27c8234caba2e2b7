// hls_bench: HLS from the VOD server (nginx of tools/vod-server.sh on loopback, the fault proxy
// in front of it for the slower networks) through qarnvod.dll and the stand-ins, in one run:
//   - the time from VOD_PLAY_FILE to the first picture drawn of a three-variant master playlist
//     against the progressive MP4 of the same content from the same server, runs alternating
//     (the plug-in's own half second of progress included in both);
//   - on three steady networks (loopback as it is, one throttled to carry the middle variant,
//     one that only the lowest variant fits): the variants fetched in turn, the switches once
//     settled (after the first half of the clip) as switches per minute, and the stalls (the
//     buffering figure at 0) over the whole clip;
//   - memory held at the most during playback (working set above the process's
//     before its first open), HLS against the MP4.
// Prints figures and never fails on speed.
//
//   hls_bench.exe [--runs N]     (default 5; lies in bin/)
// tools/bench/run-wine-bench.sh hls_bench runs it under Wine.
#include "bench_clock.h"
#include "bench_rounds.h"
#include "engine_probe.h"
#include "bench_player.h"
#include "ffmpeg_media.h"
#include "qarnvod.h"
#include "vod_server.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT kPlayerMessage = WM_APP + 1;
constexpr int kClipSeconds = 40;
// The ladder: 426 x 240, 854 x 480 and 1280 x 720 at a constant 400, 1200 and 3000 kbit/s with
// 48 kbit/s of sound (ffmpeg's master says 492800, 1372800 and 3352800), 2-second segments.
constexpr int kRatesKbps[3] = {400, 1200, 3000};
// A network that carries the middle variant with the margin a move up asks for (1.5 times its
// bandwidth, 2.06 Mbit/s) but not the highest (5.03 Mbit/s), and one that the lowest fits
// (its 0.45 Mbit/s) but not the middle.
constexpr int kMiddleNetworkBytes = 400000; // 3.2 Mbit/s
constexpr int kLowestNetworkBytes = 100000; // 0.8 Mbit/s

VodHandleCommandFn vod;

int command(int code, intptr_t p1 = 0, intptr_t p2 = 0) {
    return vod(nullptr, code, int(p1), int(p2));
}

// The variants of the ladder's segments the server sent since line `from` of its log, in turn.
std::vector<int> variantsSent(const std::string& log, size_t from) {
    std::vector<int> variants;
    size_t line = 0;
    for (size_t at = 0; at < log.size(); ++line) {
        size_t end = log.find('\n', at);
        end = end == std::string::npos ? log.size() : end;
        const size_t name = log.find("/hls/v", at);
        if (line >= from && name < end && log[name + 7] == '-') {
            variants.push_back(log[name + 6] - '0');
        }
        at = end + 1;
    }
    return variants;
}

size_t lineCount(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// The process's own memory before anything was opened.
double baselineMb = 0;

struct Network {
    const char* name;
    std::string faults; // the fault proxy's; empty: the server itself
};

struct Steady {
    std::string variants; // in turn, as digits
    int switchesLate = 0; // in the second half of the segments
    int stalls = 0;
    double heldMb = 0;
};

// Plays the master through to its end on the network.
Steady playThrough(e2e::VodServer& server, const Network& network) {
    Steady out;
    const size_t before = lineCount(server.accessLog());
    const std::string entry = network.faults.empty()
                                  ? server.value("HTTP") + "hls/master.m3u8"
                                  : server.value("FAULTS") + network.faults + "/hls/master.m3u8";
    if (bench::openToFirstPicture(vod, entry) < 0) {
        return out;
    }
    bool stalled = false;
    int polls = 0;
    const double until = bench::nowMs() + (kClipSeconds + 10) * 1000.0;
    while (bench::nowMs() < until) {
        bench::pumpFor(20);
        const bool now = command(VOD_GET_BUFFERING) == 0;
        out.stalls += now && !stalled;
        stalled = now;
        if (++polls % 25 == 0) {
            out.heldMb = std::max(out.heldMb, bench::workingSetMb() - baselineMb);
        }
        PlaybackEngine* engine = bench::probedEngine();
        if (engine != nullptr && engine->control(32, 0, 0) != 0) {
            break; // the end
        }
    }
    command(VOD_STOP);
    bench::pumpFor(500); // the server logs a request once its connection closes
    const std::vector<int> sent = variantsSent(server.accessLog(), before);
    for (size_t i = 0; i < sent.size(); ++i) {
        out.variants += char('0' + sent[i]);
        if (i > sent.size() / 2 && sent[i] != sent[i - 1]) {
            ++out.switchesLate;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "qarnvod-hls-bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\hls").c_str(), nullptr);

    // The same 720p content as a progressive MP4 (at the highest variant's rate) and as the
    // ladder, written by ffmpeg.
    const std::string dir = mediagen::unixPath(folder);
    const std::string source = "/usr/bin/ffmpeg -v error -y -f lavfi -i "
                               "testsrc2=size=1280x720:rate=25 -f lavfi -i "
                               "sine=frequency=440:sample_rate=48000 -t " +
                               std::to_string(kClipSeconds) + " ";
    const std::string constant = " -x264-params nal-hrd=cbr -g 50 -keyint_min 50 -sc_threshold 0";
    std::string ladder = source +
                         "-filter_complex '[0:v]split=3[s0][s1][s2];[s0]scale=426:240[v0];"
                         "[s1]scale=854:480[v1];[s2]null[v2];[1:a]asplit=3[a0][a1][a2]' "
                         "-map '[v0]' -map '[a0]' -map '[v1]' -map '[a1]' -map '[v2]' -map '[a2]' "
                         "-c:v libx264 -preset veryfast -pix_fmt yuv420p" +
                         constant;
    for (int v = 0; v < 3; ++v) {
        const std::string n = std::to_string(v), rate = std::to_string(kRatesKbps[v]) + "k";
        ladder += " -b:v:" + n + " " + rate + " -maxrate:v:" + n + " " + rate + " -bufsize:v:" + n +
                  " " + rate;
    }
    ladder += " -c:a aac -b:a 48k -f hls -hls_time 2 -hls_playlist_type vod -var_stream_map "
              "'v:0,a:0 v:1,a:1 v:2,a:2' -master_pl_name master.m3u8 -hls_segment_filename '" +
              dir + "/hls/v%v-%d.ts' '" + dir + "/hls/v%v.m3u8'";
    const std::string top = std::to_string(kRatesKbps[2]) + "k";
    std::printf("hls_bench: writing the MP4 and the ladder with ffmpeg\n");
    std::fflush(stdout);
    if (mediagen::runShell(source + "-c:v libx264 -preset veryfast -pix_fmt yuv420p" + constant +
                               " -b:v " + top + " -maxrate " + top + " -bufsize " + top +
                               " -c:a aac -b:a 48k '" + dir + "/clip.mp4'",
                           folder, 600000) != 0 ||
        mediagen::runShell(ladder, folder, 600000) != 0) {
        std::fprintf(stderr, "ffmpeg could not write the files\n");
        return 1;
    }
    e2e::VodServer server(folder);
    if (!server.started() || server.value("FAULTS").empty()) {
        std::fprintf(stderr, "the VOD server and its fault proxy did not start: %s\n",
                     server.error().c_str());
        return 1;
    }

    vod = bench::startPlayer(1280, 720, kPlayerMessage);
    if (vod == nullptr) {
        return 1;
    }
    baselineMb = bench::workingSetMb();

    const std::string mp4 = server.value("HTTP") + "clip.mp4";
    const std::string master = server.value("HTTP") + "hls/master.m3u8";
    // One open of each first: GStreamer's registry and the caches warm.
    bench::openToFirstPicture(vod, mp4);
    bench::openToFirstPicture(vod, master);
    std::vector<double> firstMp4, firstHls, ratios;
    for (int r = 0; r < runs; ++r) {
        double ms[2] = {-1, -1}; // the MP4, the master
        for (int which = 0; which < 2; ++which) {
            const bool hls = (r + which) % 2 == 1; // alternating which comes first
            ms[hls] = bench::openToFirstPicture(vod, hls ? master : mp4);
            if (ms[hls] < 0) {
                std::fprintf(stderr, "round %d: the %s did not open\n", r, hls ? "HLS" : "MP4");
                return 1;
            }
        }
        firstMp4.push_back(ms[0]);
        firstHls.push_back(ms[1]);
        ratios.push_back(ms[1] / ms[0]);
    }
    // The memory the MP4 holds at the most over 20 s of play, as playThrough takes it for HLS.
    double mp4Held = 0;
    bench::openToFirstPicture(vod, mp4);
    for (int i = 0; i < 40; ++i) {
        bench::pumpFor(500);
        mp4Held = std::max(mp4Held, bench::workingSetMb() - baselineMb);
    }

    const Network networks[] = {
        {"loopback as it is", ""},
        {"3.2 Mbit/s: carries the middle variant",
         "throttle=" + std::to_string(kMiddleNetworkBytes)},
        {"0.8 Mbit/s: the lowest variant fits", "throttle=" + std::to_string(kLowestNetworkBytes)},
    };
    std::vector<Steady> steady;
    for (const Network& n : networks) {
        steady.push_back(playThrough(server, n));
    }
    command(VOD_TEARDOWN);

    std::printf("\nMethod: %d rounds, each an open of the MP4 and one of the master, the first "
                "of the two alternating, after one open of each to warm the caches; the time is "
                "from VOD_PLAY_FILE to the engine's first picture drawn, the ratio taken within "
                "each round. Then the master played to its end once on each network. %d s of "
                "1280 x 720 at 25 fps in a 1280 x 720 window; figures are the median (lowest-"
                "highest); the machine shared with other builds.\n\n",
                runs, kClipSeconds);
    std::printf("| What | Figure |\n|---|---|\n");
    std::printf("| Open to first picture, MP4 (3 Mbit/s) from the server | %s ms |\n",
                bench::shown(firstMp4, 0).c_str());
    std::printf("| Open to first picture, HLS master of three variants from the server | %s ms: "
                "%s x the MP4 |\n",
                bench::shown(firstHls, 0).c_str(), bench::shown(ratios).c_str());
    for (size_t i = 0; i < steady.size(); ++i) {
        const Steady& s = steady[i];
        std::printf("| %s | segments' variants %s; %d switch%s in the second half (%.1f a "
                    "minute once settled); %d stall%s |\n",
                    networks[i].name, s.variants.c_str(), s.switchesLate,
                    s.switchesLate == 1 ? "" : "es", s.switchesLate * 60.0 / (kClipSeconds / 2.0),
                    s.stalls, s.stalls == 1 ? "" : "s");
    }
    std::printf("| Memory held at the most during playback, above the process's before its first "
                "open (working set, read every half second) | HLS %.0f MB "
                "(loopback), %.0f MB (3.2 Mbit/s), %.0f MB (0.8 Mbit/s); the MP4 %.0f MB |\n",
                steady[0].heldMb, steady[1].heldMb, steady[2].heldMb, mp4Held);
    return 0;
}
