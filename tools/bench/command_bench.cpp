// command_bench: what a host pays at qarnvod.dll's one entry, under Wine with the DLL as built:
//  - the round trip of a getter (VOD_IS_PLAYING) beside a call to an empty export of the same
//    shape (bench_empty.dll, built with the plug-in's flags);
//  - VOD_SET_PLAYLIST of a 100,000-entry, 10 MB list beside one memchr pass plus one memcpy of
//    the same text, and the memory the plug-in holds for the list: the split alone (before any
//    start-up, when the command draws nothing), then with the paint of its 0 % on a host window;
//  - the right click that shows the context menu, with lists of 101 to 1,000,000 entries.
// Each part runs in rounds that time what they compare back to back; it prints its method, its
// rounds and the median and range of each figure. Never fails on speed.
//
//   command_bench.exe [--only round-trip|split|menu] [--menu-limit-ms N] [--menu-rounds N]
//
// (It lies in bin/ beside qarnvod.dll and the stand-ins.) A list size whose first right click
// takes longer than the limit (default 3000 ms) ends the menu table: the sizes after it would
// only take longer.
// tools/bench/run-command-bench.sh builds it optimised and runs it under Wine.
#include "bench_clock.h"
#include "bench_rounds.h"
#include "list_texts.h"
#include "qarnvod.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using EmptyEntryFn = int(VOD_CDECL*)(void*, int, int, int);

using bench::nowMs;
using bench::programFolder;

intptr_t textParam(const char* text) {
    return reinterpret_cast<intptr_t>(text);
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Bytes of committed private memory in this process: what the heap really took from the system,
// its own bookkeeping included.
long long committedPrivateBytes() {
    long long total = 0;
    MEMORY_BASIC_INFORMATION info;
    const char* address = nullptr;
    while (VirtualQuery(address, &info, sizeof info) == sizeof info) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) {
            total += static_cast<long long>(info.RegionSize);
        }
        const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
        if (next <= address) {
            break;
        }
        address = next;
    }
    return total;
}

// ---- The plug-in, loaded afresh ----------------------------------------------------------------

struct Plugin {
    HMODULE module = nullptr;
    VodHandleCommandFn vod = nullptr;

    bool load() {
        module = LoadLibraryA((programFolder() + "\\qarnvod.dll").c_str());
        vod = module != nullptr ? reinterpret_cast<VodHandleCommandFn>(reinterpret_cast<void*>(
                                      GetProcAddress(module, VOD_EXPORT_NAME)))
                                : nullptr;
        return vod != nullptr;
    }
    void unload() {
        if (module != nullptr) {
            FreeLibrary(module);
        }
        module = nullptr;
        vod = nullptr;
    }
};

// ---- Round trip
// ----------------------------------------------------------------------------------

constexpr int kTripCalls = 2000000;
constexpr int kTripRounds = 25;

struct RoundTrips {
    std::vector<double> getterNs, emptyNs, ratio;
};

// Rounds of the two calls taking turns, so that both see the same machine.
RoundTrips measureRoundTrip(VodHandleCommandFn vod, EmptyEntryFn empty) {
    RoundTrips trips;
    volatile int sink = 0;
    for (int round = 0; round < kTripRounds; ++round) {
        int sum = 0;
        double start = nowMs();
        for (int i = 0; i < kTripCalls; ++i) {
            sum += vod(nullptr, VOD_IS_PLAYING, 0, 0);
        }
        const double getter = (nowMs() - start) * 1e6 / kTripCalls;
        start = nowMs();
        for (int i = 0; i < kTripCalls; ++i) {
            sum += empty(nullptr, VOD_IS_PLAYING, 0, 0);
        }
        const double emptyCall = (nowMs() - start) * 1e6 / kTripCalls;
        sink = sink + sum;
        trips.getterNs.push_back(getter);
        trips.emptyNs.push_back(emptyCall);
        trips.ratio.push_back(getter / emptyCall);
    }
    return trips;
}

// ---- The list split
// ------------------------------------------------------------------------------

constexpr int kEntries = 100000;
constexpr size_t kEntryLength = 100;

constexpr int kSplitRounds = 15;

// Each figure once per round, in this order within the round.
struct SplitFigures {
    std::vector<double> splitMs;   // VOD_SET_PLAYLIST of the list
    std::vector<double> memchrMs;  // one memchr pass over the text
    std::vector<double> memcpyMs;  // one memcpy of the text into a warm buffer
    std::vector<double> freshMs;   // the same into a block just allocated, its release included
    std::vector<double> replaceMs; // VOD_SET_PLAYLIST of a one-entry list that replaces the big one
    std::vector<double> shortMs;   // the same replacing a one-entry list: the command's own cost
    std::vector<double> ratio;     // split / (memchr + memcpy), within the round
    std::vector<double> freshRatio; // split / (memchr + fresh), within the round
    long long heldBytes = 0;
    long long leftBytes = 0; // held after the next, one-entry list replaced it
};

// The command with no engine behind it: it splits the list, and its open of entry 0 opens nothing.
// Before any VOD_INIT there is no host window either and nothing is drawn, so the time is the
// split's; after a start-up and teardown it also paints its 0 % on the host window.
SplitFigures measureSplit(VodHandleCommandFn vod, const std::string& text) {
    SplitFigures f;
    std::vector<char> host(text.size() + 1);
    std::vector<char> copy(text.size() + 1);
    volatile uintptr_t sink = 0;
    char oneEntry[] = "D:\\vod\\a.mpg";
    for (int run = 0; run < kSplitRounds; ++run) {
        memcpy(host.data(), text.c_str(), host.size());
        double start = nowMs();
        vod(nullptr, VOD_SET_PLAYLIST, textParam(host.data()), 0);
        const double split = nowMs() - start;

        start = nowMs();
        sink = sink + reinterpret_cast<uintptr_t>(memchr(text.data(), '\x01', text.size()));
        const double scan = nowMs() - start;
        start = nowMs();
        memcpy(copy.data(), text.c_str(), copy.size());
        sink = sink + static_cast<unsigned char>(copy[run]);
        const double warmCopy = nowMs() - start;
        start = nowMs();
        std::unique_ptr<char[]> fresh(new char[text.size() + 1]);
        memcpy(fresh.get(), text.c_str(), text.size() + 1);
        sink = sink + static_cast<unsigned char>(fresh[run]);
        fresh.reset();
        const double freshCopy = nowMs() - start;

        start = nowMs();
        vod(nullptr, VOD_SET_PLAYLIST, textParam(oneEntry), 0);
        f.replaceMs.push_back(nowMs() - start);
        start = nowMs();
        vod(nullptr, VOD_SET_PLAYLIST, textParam(oneEntry), 0);
        f.shortMs.push_back(nowMs() - start);

        f.splitMs.push_back(split);
        f.memchrMs.push_back(scan);
        f.memcpyMs.push_back(warmCopy);
        f.freshMs.push_back(freshCopy);
        f.ratio.push_back(split / (scan + warmCopy));
        f.freshRatio.push_back(split / (scan + freshCopy));
    }

    // Memory: a one-entry list, then the big one, then a one-entry list again.
    vod(nullptr, VOD_SET_PLAYLIST, textParam(oneEntry), 0);
    const long long before = committedPrivateBytes();
    memcpy(host.data(), text.c_str(), host.size());
    vod(nullptr, VOD_SET_PLAYLIST, textParam(host.data()), 0);
    const long long held = committedPrivateBytes();
    vod(nullptr, VOD_SET_PLAYLIST, textParam(oneEntry), 0);
    const long long after = committedPrivateBytes();
    f.heldBytes = held - before;
    f.leftBytes = after - before;
    return f;
}

void printSplit(const char* variant, const std::string& text, const SplitFigures& f) {
    using bench::shown;
    std::printf("%-5s %9zu bytes: VOD_SET_PLAYLIST %s ms\n", variant, text.size(),
                shown(f.splitMs).c_str());
    std::printf("      memchr %s + memcpy into a warm buffer %s ms: ratio %s\n",
                shown(f.memchrMs).c_str(), shown(f.memcpyMs).c_str(), shown(f.ratio).c_str());
    std::printf("      memcpy into a block just allocated %s ms (first-touch page faults and "
                "release included): ratio %s to memchr + that\n",
                shown(f.freshMs).c_str(), shown(f.freshRatio).c_str());
    std::printf("      a one-entry list: %s ms after this list (its release included), %s ms "
                "after a one-entry list\n",
                shown(f.replaceMs, 3).c_str(), shown(f.shortMs, 3).c_str());
    std::printf("      memory held for the list %lld bytes = %.3f x the text; after a one-entry "
                "list replaced it: %lld bytes\n",
                f.heldBytes, double(f.heldBytes) / double(text.size()), f.leftBytes);
}

// The command with a host window: the split and the paint of its 0 % together.
void printSplitAndPaint(const char* variant, const SplitFigures& f) {
    std::printf("%-5s VOD_SET_PLAYLIST %s ms; ratio %s to memchr + memcpy; a one-entry list "
                "%s ms (the paint's part)\n",
                variant, bench::shown(f.splitMs).c_str(), bench::shown(f.ratio).c_str(),
                bench::shown(f.shortMs, 3).c_str());
}

// ---- The right click
// -----------------------------------------------------------------------------

double menuShownAt = 0;

// The menu's modal loop tells the owner once it waits for the user: the menu is on the screen.
LRESULT CALLBACK watchMenuIdle(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_ENTERIDLE && message->wParam == MSGF_MENU &&
        menuShownAt == 0) {
        menuShownAt = nowMs();
        EndMenu();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

HWND createHostWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "QarnvodCommandBench";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "qarnvod command benchmark", WS_POPUP | WS_VISIBLE,
                           0, 0, 640, 480, nullptr, nullptr, wc.hInstance, nullptr);
}

void pumpQueued() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

struct MenuFigures {
    bool shown = false;
    double setListMs = 0;
    double firstMs = 0; // right button down to the menu waiting for the user
    double laterMs = 0; // the same, median of the clicks after the first
};

// A fresh plug-in with a list of `entries` paths, started in a host window, menu loaded and
// allowed; then right clicks on the video window.
// Clicks after the first are left out when the first took longer than limitMs.
MenuFigures measureMenu(int entries, int laterClicks, double limitMs) {
    MenuFigures f;
    std::string text = benchListText(entries, 20, "|");
    Plugin plugin;
    if (!plugin.load()) {
        return f;
    }
    HWND host = createHostWindow();
    // Without an engine the command opens nothing: set the list before starting up.
    double start = nowMs();
    plugin.vod(nullptr, VOD_SET_PLAYLIST, textParam(&text[0]), 0);
    f.setListMs = nowMs() - start;
    if (plugin.vod(host, VOD_INIT, 0, WM_APP + 1) != 1) {
        DestroyWindow(host);
        plugin.unload();
        return f;
    }
    plugin.vod(nullptr, VOD_LOAD_MENU, 0, 0);
    plugin.vod(nullptr, VOD_SET_CONTEXT_MENU, 1, 0);
    HWND video = FindWindowExA(host, nullptr, VOD_VIDEO_WINDOW_CLASS, nullptr);
    ShowWindow(video, SW_SHOW);
    pumpQueued();

    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, watchMenuIdle, nullptr, GetCurrentThreadId());
    std::vector<double> later;
    for (int click = 0; click <= laterClicks && video != nullptr; ++click) {
        menuShownAt = 0;
        start = nowMs();
        SendMessageA(video, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
        pumpQueued();
        if (menuShownAt == 0) {
            break;
        }
        f.shown = true;
        if (click > 0) {
            later.push_back(menuShownAt - start);
            continue;
        }
        f.firstMs = menuShownAt - start;
        if (f.firstMs > limitMs) {
            break;
        }
    }
    UnhookWindowsHookEx(hook);
    f.laterMs = median(later);

    plugin.vod(nullptr, VOD_TEARDOWN, 0, 0);
    DestroyWindow(host);
    pumpQueued();
    plugin.unload();
    return f;
}

// VOD_SET_PLAYLIST in the plug-in as loaded, then after a start-up in a host window and a
// teardown.
void measureSplits(VodHandleCommandFn vod) {
    const char* const separators[] = {"|", "\r\n"};
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        texts[i] = benchListText(kEntries, kEntryLength, separators[i]);
    }
    auto variant = [](int i) { return i == 0 ? "bars" : "crlf"; };

    std::printf("\nVOD_SET_PLAYLIST of %d entries of %zu characters, no engine: %d rounds, each "
                "timing (QueryPerformanceCounter) the command once, then one memchr pass over the "
                "text, one memcpy of it into a warm buffer and one into a block just allocated, "
                "then the one-entry lists; ratios within each round.\n"
                "The split (before VOD_INIT: no host window, nothing drawn):\n",
                kEntries, kEntryLength, kSplitRounds);
    for (int i = 0; i < 2; ++i) {
        printSplit(variant(i), texts[i], measureSplit(vod, texts[i]));
    }

    HWND host = createHostWindow();
    vod(host, VOD_INIT, 0, WM_APP + 1);
    vod(nullptr, VOD_TEARDOWN, 0, 0);
    pumpQueued();
    std::printf("The split and the paint of 0 %% on a 640x480 host window (after VOD_INIT and "
                "VOD_TEARDOWN):\n");
    for (int i = 0; i < 2; ++i) {
        printSplitAndPaint(variant(i), measureSplit(vod, texts[i]));
    }
    DestroyWindow(host);
    pumpQueued();
}

void measureMenus(double menuLimitMs, int rounds) {
    std::printf("\nRight click to the menu waiting for the user: %d rounds of a fresh plug-in per "
                "list (VOD_SET_PLAYLIST before VOD_INIT, then a first click and four more, the "
                "later figure their median):\n",
                rounds);
    std::printf("%9s %22s %22s %22s\n", "entries", "set list ms", "first ms", "later ms");
    for (int entries : {101, 1000, 4000, 16000, 100000, 1000000}) {
        std::vector<double> setList, first, later;
        for (int round = 0; round < rounds; ++round) {
            const MenuFigures f = measureMenu(entries, 4, menuLimitMs);
            if (!f.shown) {
                break;
            }
            setList.push_back(f.setListMs);
            first.push_back(f.firstMs);
            if (f.laterMs > 0) {
                later.push_back(f.laterMs);
            }
            if (f.firstMs > menuLimitMs) {
                break;
            }
        }
        if (first.empty()) {
            std::printf("%9d  no menu was shown\n", entries);
            break;
        }
        std::printf("%9d %22s %22s %22s\n", entries, bench::shown(setList, 1).c_str(),
                    bench::shown(first, 1).c_str(),
                    later.empty() ? "-" : bench::shown(later, 1).c_str());
        std::fflush(stdout);
        if (bench::spreadOf(first).high > menuLimitMs) {
            std::printf("(larger lists left out: a first click took more than %.0f ms)\n",
                        menuLimitMs);
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    double menuLimitMs = 3000;
    int menuRounds = 3;
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--menu-limit-ms") == 0) {
            menuLimitMs = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--menu-rounds") == 0) {
            menuRounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--only") == 0) {
            only = argv[i + 1];
        }
    }
    auto wanted = [&](const char* part) { return only.empty() || only == part; };

    Plugin plugin;
    HMODULE emptyModule = LoadLibraryA((programFolder() + "\\bench_empty.dll").c_str());
    auto empty = emptyModule != nullptr ? reinterpret_cast<EmptyEntryFn>(reinterpret_cast<void*>(
                                              GetProcAddress(emptyModule, "benchEmptyEntry")))
                                        : nullptr;
    if (!plugin.load() || empty == nullptr) {
        std::fprintf(stderr, "cannot load qarnvod.dll and bench_empty.dll beside the benchmark\n");
        return 1;
    }

    if (wanted("round-trip")) {
        const RoundTrips trips = measureRoundTrip(plugin.vod, empty);
        std::printf("\nRound trip: %d rounds, each %d calls of VOD_IS_PLAYING, then as many of an "
                    "empty export of the same shape; ratio within each round:\n",
                    kTripRounds, kTripCalls);
        std::printf("VOD_IS_PLAYING %s ns; empty export %s ns; ratio %s\n",
                    bench::shown(trips.getterNs).c_str(), bench::shown(trips.emptyNs).c_str(),
                    bench::shown(trips.ratio).c_str());
    }

    if (wanted("split")) {
        measureSplits(plugin.vod);
    }
    plugin.unload();

    if (wanted("menu")) {
        measureMenus(menuLimitMs, menuRounds);
    }
    FreeLibrary(emptyModule);
    return 0;
}
