// av_offset_probe: how far apart picture and sound reach the viewer, watched from outside the
// player. It polls one pixel of an X screen for the flashes of a marked clip's marker frames and
// records a PulseAudio sink's monitor (parec) for the tone bursts that start with them, both on
// this machine's monotonic clock, and pairs each flash with the burst nearest to it.
//
//   av_offset_probe DISPLAY X Y SINK_MONITOR SECONDS
//
// Prints one line per pair (sound minus picture, ms) on standard error and a summary on
// standard output: pairs, mean, largest offset either way. Never fails on a figure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kLoud = 3000;            // a tone sample, not silence
constexpr double kQuietBeforeMs = 200; // a burst starts after this much silence
constexpr int kBright = 128;           // a flash, not a black frame

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

std::vector<double> watchSound(const std::string& monitor, double untilMs) {
    const std::string command =
        "parec -d '" + monitor +
        "' --raw --format=s16le --channels=1 --rate=" + std::to_string(kRate) + " --latency-msec=5";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<double> onsets;
    if (pipe == nullptr) {
        return onsets;
    }
    int16_t chunk[240]; // 5 ms
    double lastLoudMs = -1e9;
    while (nowMs() < untilMs) {
        const size_t got = fread(chunk, sizeof chunk[0], sizeof chunk / sizeof chunk[0], pipe);
        if (got == 0) {
            break;
        }
        // The chunk's last sample was played just now.
        const double endMs = nowMs();
        for (size_t i = 0; i < got; ++i) {
            if (std::abs(int(chunk[i])) < kLoud) {
                continue;
            }
            const double at = endMs - double(got - i) * 1000.0 / kRate;
            if (at - lastLoudMs > kQuietBeforeMs) {
                onsets.push_back(at);
            }
            lastLoudMs = at;
        }
    }
    pclose(pipe);
    return onsets;
}

std::vector<double> watchPicture(const char* displayName, int x, int y, double untilMs) {
    std::vector<double> flashes;
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr) {
        return flashes;
    }
    const Window root = DefaultRootWindow(display);
    bool bright = false;
    while (nowMs() < untilMs) {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        const double at = nowMs();
        if (image == nullptr) {
            break;
        }
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        const bool now = ((pixel >> 8) & 0xFF) >= kBright;
        if (now && !bright) {
            flashes.push_back(at);
        }
        bright = now;
    }
    XCloseDisplay(display);
    return flashes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: av_offset_probe DISPLAY X Y SINK_MONITOR SECONDS\n");
        return 2;
    }
    const double untilMs = nowMs() + std::atof(argv[5]) * 1000.0;
    std::vector<double> onsets;
    std::thread sound([&] { onsets = watchSound(argv[4], untilMs); });
    const std::vector<double> flashes =
        watchPicture(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), untilMs);
    sound.join();
    std::vector<double> offsets;
    for (double flash : flashes) {
        double best = 1e9;
        for (double onset : onsets) {
            if (std::fabs(onset - flash) < std::fabs(best)) {
                best = onset - flash;
            }
        }
        if (std::fabs(best) < 500) { // the burst of this marker, not of another
            offsets.push_back(best);
            std::fprintf(stderr, "%.1f\n", best);
        }
    }
    double sum = 0, worst = 0;
    for (double o : offsets) {
        sum += o;
        worst = std::fabs(o) > std::fabs(worst) ? o : worst;
    }
    const auto extreme = std::minmax_element(offsets.begin(), offsets.end());
    std::printf(
        "pairs %zu (flashes %zu, bursts %zu), offset sound minus picture: mean %.1f ms, "
        "range %.1f..%.1f ms, largest %.1f ms\n",
        offsets.size(), flashes.size(), onsets.size(), offsets.empty() ? 0.0 : sum / offsets.size(),
        offsets.empty() ? 0.0 : *extreme.first, offsets.empty() ? 0.0 : *extreme.second, worst);
    return 0;
}
