// standin_driver: drives the stand-in libraries directly, without the plug-in, in a window of
// its own; prints what they report. For trying the stand-ins by hand and for screenshots.
//
//   standin_driver play <entry> [play ms] [hold ms]   engine: open, play, position, snapshot
//   standin_driver bench <file> [play ms] [rate %]    engine: new pictures drawn per second
//   standin_driver cycle <entry> [times]              engine: open, play, close again and again
//   standin_driver dvd [disc folder] [play ms] [hold ms]
//   standin_driver mixer
#include "ChannelSwitch.h"
#include "DvdNavigator.h"
#include "FileAccessHook.h"
#include "MixerControl.h"
#include "PlaybackEngine.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename Fn> Fn ordinal(const char* library, int number) {
    HMODULE module = LoadLibraryA(library);
    if (module == nullptr) {
        std::printf("cannot load %s\n", library);
        std::exit(2);
    }
    FARPROC proc = GetProcAddress(module, MAKEINTRESOURCEA(number));
    if (proc == nullptr) {
        std::printf("%s has no ordinal %d\n", library, number);
        std::exit(2);
    }
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

UINT lastDvdMessage = 0;
int titleMessages = 0;
int endMessages = 0;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == DVD_MSG_TITLE_CHANGED) {
        ++titleMessages;
        lastDvdMessage = message;
        std::printf("  message 4135 (title %d)\n", int(wParam));
        return 0;
    }
    if (message == DVD_MSG_ENDED) {
        ++endMessages;
        lastDvdMessage = message;
        std::printf("  message 4136\n");
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND makeWindow(int width, int height) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    wc.lpszClassName = "StandinDriver";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "StandinDriver", "standin", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                  height, nullptr, nullptr, wc.hInstance, nullptr);
    UpdateWindow(window);
    return window;
}

// Runs the message loop for a while, as a host would, calling idle between rounds.
template <typename Idle> void pump(DWORD ms, Idle idle) {
    const DWORD until = GetTickCount() + ms;
    while (int(until - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        idle();
        Sleep(5);
    }
}

void pump(DWORD ms) {
    pump(ms, [] {});
}

void printDib(const void* picture) {
    const auto* h = static_cast<const BITMAPINFOHEADER*>(picture);
    std::printf("snapshot: biSize %lu, %ld x %ld, %u bit, biSizeImage %lu, biClrUsed %lu\n",
                static_cast<unsigned long>(h->biSize), static_cast<long>(h->biWidth),
                static_cast<long>(h->biHeight), unsigned(h->biBitCount),
                static_cast<unsigned long>(h->biSizeImage),
                static_cast<unsigned long>(h->biClrUsed));
}

struct Engine {
    PlaybackEngine* engine = nullptr;
    void (*destroy)(PlaybackEngine*) = nullptr;

    Engine() {
        ordinal<void (*)(int32_t)>("Tresk.dll", 1)(CHANNEL_STEREO);
        ordinal<void (*)()>("Tamsic.dll", 1)();
        ordinal<void (*)(PlaybackEngine**)>("Brastel.dll", 1)(&engine);
        destroy = ordinal<void (*)(PlaybackEngine*)>("Brastel.dll", 2);
    }
    ~Engine() {
        destroy(engine);
        ordinal<void (*)()>("Tamsic.dll", 2)();
    }
};

int playCommand(const char* entry, DWORD playMs, DWORD holdMs) {
    HWND window = makeWindow(640, 480);
    Engine e;
    std::printf("init: %d\n", e.engine->init(window));
    const DWORD t0 = GetTickCount();
    const int32_t opened = e.engine->open(window, entry, 0, 0);
    std::printf("open: %d (%lu ms)\n", opened, static_cast<unsigned long>(GetTickCount() - t0));
    if (!opened) {
        return 1;
    }
    int32_t w = -1, h = -1;
    e.engine->control(ENGINE_PICTURE_SIZE, reinterpret_cast<intptr_t>(&w),
                      reinterpret_cast<intptr_t>(&h));
    std::printf("size %d x %d, length %d ms, buffering %d, at end %d\n", w, h,
                e.engine->control(ENGINE_LENGTH_MS, 0, 0), e.engine->control(ENGINE_QUERY_44, 0, 0),
                e.engine->control(ENGINE_AT_END, 0, 0));
    std::printf("play: %d\n", e.engine->play());
    int looks = 0, soundClock = 0;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < playMs; ++looks) {
        pump(playMs - (GetTickCount() - start) < 100 ? playMs - (GetTickCount() - start) : 100);
        soundClock += e.engine->control(903, 0, 0);
    }
    std::printf("the sound was the clock at %d of %d looks\n", soundClock, looks);
    const int32_t position = e.engine->position(0, ENGINE_TELL);
    std::printf("position after %lu ms: %d ms, at end %d, pictures %d, sound frames %d, dropped "
                "%d, sound is the clock %d\n",
                static_cast<unsigned long>(playMs), position,
                e.engine->control(ENGINE_AT_END, 0, 0), e.engine->control(900, 0, 0),
                e.engine->control(901, 0, 0), e.engine->control(902, 0, 0),
                e.engine->control(903, 0, 0));
    e.engine->pause();
    int32_t scratch = 0;
    void* picture = nullptr;
    std::printf("snapshot: %d\n", e.engine->snapshot(&scratch, &picture, 0));
    if (picture != nullptr) {
        printDib(picture);
    }
    pump(holdMs);
    std::printf("close: %d\n", e.engine->close());
    DestroyWindow(window);
    return 0;
}

int benchCommand(const char* file, DWORD playMs, int rate) {
    HWND window = makeWindow(960, 540);
    Engine e;
    e.engine->init(window);
    if (!e.engine->open(window, file, 0, 0)) {
        std::printf("open failed\n");
        return 1;
    }
    e.engine->control(ENGINE_TIME_DISPLAY, 1, 1);
    e.engine->control(ENGINE_CONTROL_5, rate, 0);
    e.engine->play();
    const DWORD t0 = GetTickCount();
    // Round and round: playing from the end starts again at 0.
    pump(playMs, [&] {
        if (e.engine->control(ENGINE_AT_END, 0, 0)) {
            e.engine->play();
        }
    });
    const DWORD elapsed = GetTickCount() - t0;
    const int pictures = e.engine->control(900, 0, 0);
    std::printf("%s at %d %%: %d pictures in %lu ms = %.1f per second (position %d ms)\n", file,
                rate, pictures, static_cast<unsigned long>(elapsed), pictures * 1000.0 / elapsed,
                e.engine->position(0, ENGINE_TELL));
    e.engine->close();
    return 0;
}

// Opens, plays a little and closes the entry again and again, then ends the process at once,
// as a host does that closes its file and exits. Returns 0 when every open worked.
int cycleCommand(const char* entry, int times) {
    HWND window = makeWindow(320, 240);
    Engine e;
    e.engine->init(window);
    int failed = 0;
    for (int i = 0; i < times; ++i) {
        if (!e.engine->open(window, entry, 0, 0)) {
            ++failed;
            continue;
        }
        e.engine->play();
        pump(50);
        e.engine->close();
    }
    std::printf("%d opens, %d failed\n", times, failed);
    ExitProcess(failed == 0 ? 0 : 1);
}

int dvdCommand(const char* disc, DWORD playMs, DWORD holdMs) {
    HWND window = makeWindow(640, 480);
    DvdNavigator* dvd = nullptr;
    ordinal<void (*)(DvdNavigator**)>("Nuvaro.dll", 1)(&dvd);
    std::printf("init: %d\n", dvd->init(window));
    if (disc != nullptr && *disc != '\0') {
        std::printf("setPath: %d\n", dvd->setPath(disc));
    }
    std::printf("play: %d\n", dvd->play());
    DvdVideoAttributes attributes{};
    const int32_t filled = dvd->getVideoAttributes(&attributes);
    std::printf("attributes: %d, %u x %u\n", filled, attributes.words[DVD_ATTR_WIDTH_WORD],
                attributes.words[DVD_ATTR_HEIGHT_WORD]);
    DvdTimeCode total{};
    dvd->totalTime(&total);
    std::printf("total %02u:%02u:%02u.%02u\n", total.hours, total.minutes, total.seconds,
                total.frames);
    HMENU titles = CreatePopupMenu(), chapters = CreatePopupMenu(), subs = CreatePopupMenu(),
          audio = CreatePopupMenu();
    const int32_t titleItems = dvd->fillTitleMenu(titles);
    const int32_t chapterItems = dvd->fillChapterMenu(chapters, 2);
    const int32_t subtitleItems = dvd->fillSubtitleMenu(subs);
    const int32_t audioItems = dvd->fillAudioMenu(audio);
    std::printf(
        "menus: titles %d (first id %u), chapters %d (%u), subtitles %d (%u), audio %d (%u)\n",
        titleItems, GetMenuItemID(titles, 0), chapterItems, GetMenuItemID(chapters, 0),
        subtitleItems, GetMenuItemID(subs, 0), audioItems, GetMenuItemID(audio, 0));
    dvd->selectSubtitle(0);
    pump(playMs);
    DvdTimeCode* now = dvd->currentTime();
    std::printf("current %02u:%02u:%02u.%02u\n", now->hours, now->minutes, now->seconds,
                now->frames);
    pump(holdMs);
    std::printf("next chapter: %d\n", dvd->nextChapter());
    pump(300);
    now = dvd->currentTime();
    std::printf("after next chapter: %02u:%02u:%02u.%02u\n", now->hours, now->minutes, now->seconds,
                now->frames);
    std::printf("play title 2: %d\n", dvd->playTitle(1, 1));
    pump(300);
    dvd->totalTime(&total);
    std::printf("title 2 total %02u:%02u:%02u\n", total.hours, total.minutes, total.seconds);
    DvdTimeCode nearEnd{0, 0, 3, 0};
    dvd->playAtTime(nearEnd);
    pump(1500);
    std::printf("messages: %d title, %d end\n", titleMessages, endMessages);
    std::printf("title menu: %d\n", dvd->showTitleMenu());
    pump(holdMs);
    std::printf("root menu: %d\n", dvd->showRootMenu());
    pump(holdMs);
    ordinal<void (*)(DvdNavigator*)>("Nuvaro.dll", 2)(dvd);
    DestroyWindow(window);
    return 0;
}

int mixerCommand() {
    MixerControl* mixer = nullptr;
    ordinal<void (*)(MixerControl**)>("Velunor.dll", 1)(&mixer);
    const int32_t ready = mixer->init(nullptr);
    std::printf("mixer devices %u, init %d\n", mixerGetNumDevs(), ready);
    uint16_t first = 0xAAAA, second = 0xBBBB;
    const int32_t got = mixer->getVolume(0, MIXER_WAVE_OUT, &first, &second);
    std::printf("getVolume: %d first %u second %u\n", got, first, second);
    const int32_t muted = mixer->setMute(0, MIXER_SPEAKERS, 1);
    const int32_t unmuted = mixer->setMute(0, MIXER_SPEAKERS, 0);
    std::printf("setMute on: %d, off: %d\n", muted, unmuted);
    ordinal<void (*)(MixerControl*)>("Velunor.dll", 2)(mixer);
    return 0;
}

DWORD msArg(int argc, char** argv, int index, DWORD fallback) {
    return argc > index ? DWORD(std::strtoul(argv[index], nullptr, 10)) : fallback;
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "play" && argc > 2) {
        return playCommand(argv[2], msArg(argc, argv, 3, 1000), msArg(argc, argv, 4, 0));
    }
    if (command == "bench" && argc > 2) {
        return benchCommand(argv[2], msArg(argc, argv, 3, 3000), int(msArg(argc, argv, 4, 100)));
    }
    if (command == "cycle" && argc > 2) {
        return cycleCommand(argv[2], int(msArg(argc, argv, 3, 10)));
    }
    if (command == "dvd") {
        return dvdCommand(argc > 2 ? argv[2] : nullptr, msArg(argc, argv, 3, 1000),
                          msArg(argc, argv, 4, 0));
    }
    if (command == "mixer") {
        return mixerCommand();
    }
    std::printf("usage: standin_driver play <entry> [ms] [hold ms] | bench <file> [ms] [rate] | "
                "cycle <entry> [times] | dvd [disc] [ms] [hold ms] | mixer\n");
    return 2;
}
