/*
 * Performs one random step of a soak run: a plug-in command, a window message, a change to the
 * script of the library doubles, a hook for the host to act inside a library call, or a short
 * message pump. runAction draws the kind, and the helpers draw the details from the same
 * SoakRandom. The steps share the global soak, which holds the host window, the plug-in's entry
 * point, the doubles' control block and the counters. Commands and messages are noted before they
 * are carried out, so the last note names the one under way if it never returns. prepareScript
 * sets the starting answers of the doubles.
 */
#include "soak_actions.h"

#include "soak_host.h"
#include "soak_report.h"
#include "soak_state.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// ---- Parameters ---------------------------------------------------------------------------------

enum class Param { None, Value, Bool, Seconds, Level, Volume, Index, Entry, List, Disc, Path };

// Small numbers, the borders of 8, 16 and 32 bits, and negatives. 40018, 70005 and 70100 are also
// numbers that menuCommand can build.
const int32_t kEdgeValues[] = {0,   1,   2,    3,     4,     5,     7,       100,
                               128, 255, 256,  300,   1000,  32768, 65535,   65536,
                               -1,  -2,  -128, 70005, 40018, 70100, INT_MAX, INT_MIN};
const int32_t kSeconds[] = {0, 1, 10, 20, 30, 59, 60, 61, 90, 3600, -1, INT_MAX, INT_MIN};
const int32_t kLevels[] = {0, 1, 127, 128, 129, 255, 256, 300, -1, INT_MAX, INT_MIN};
const int32_t kVolumes[] = {0, 654, 655, 32768, 65535, 65536, -1, INT_MAX};
// 149 and 150 lie at the end of the 150 entries that listText appends in its long case.
const int32_t kIndexes[] = {-1, 0, 1, 2, 3, 5, 100, 101, 149, 150, INT_MAX, INT_MIN};

// Entry texts; 東方 and 運動 in code page 936 carry '|' and '\' as second bytes.
const char* const kEntries[] = {"a.mpg",
                                "b.mpg",
                                "C:\\media\\c.avi",
                                "vod/get?id=7&path=D:\\m\\e.mpg&u=3",
                                "play?x=1&path=/media/d.mpg",
                                "",
                                "refused.mpg",
                                "C:\\media\\\x96\x7C\xB7\xBD.avi",
                                "C:\\media\\\xDF\x5C\xB6\xAF.avi",
                                "|",
                                "\r"};
const char* const kDiscs[] = {"D:\\", "", "E:\\disc", "refused.mpg"};

// Mixes two sources: now and then any 32-bit number whatever the kind, otherwise one from the
// table for that kind. Param::Value has no case of its own and takes kEdgeValues.
int32_t valueFor(SoakRandom& r, Param kind) {
    if (r.chance(8)) {
        return r.any();
    }
    switch (kind) {
    case Param::Bool:
        // 1 stands twice to weigh double; 2 and -1 try values that are neither plain false nor
        // plain true.
        return r.pick<int32_t>({0, 1, 1, 2, -1});
    case Param::Seconds:
        return r.pick(kSeconds);
    case Param::Level:
        return r.pick(kLevels);
    case Param::Volume:
        return r.pick(kVolumes);
    case Param::Index:
        return r.pick(kIndexes);
    default:
        return r.pick(kEdgeValues);
    }
}

// Texts handed to the plug-in live a while in the soak's own buffers, writable as
// VOD_SET_PLAYLIST wants them.
std::string textBuffers[32];
// Counts up without a reset; modulo 32 it walks the buffers as a ring. The text written as number
// n is overwritten by number n + 32, and a pointer the plug-in still holds to it then shows other
// text or goes stale.
unsigned nextTextBuffer = 0;

// Builds a list of 1 to 8 entries, or of 150 now and then. The count is that of the appended
// texts, not of what a parser finds: some of kEntries are empty or are themselves a separator, so
// empty items and doubled separators come up as well.
std::string listText(SoakRandom& r) {
    std::string list;
    const int entries = r.chance(3) ? 150 : 1 + static_cast<int>(r.below(8));
    const char* separator = r.chance(50) ? "|" : "\r\n";
    for (int i = 0; i < entries; ++i) {
        if (i > 0) {
            // A stray separator among the chosen ones gives lists that mix both styles.
            list += r.chance(10) ? (r.chance(50) ? "\r" : "|") : separator;
        }
        list += r.pick(kEntries);
    }
    // A list may also end in a separator, with no entry after it.
    if (r.chance(10)) {
        list += separator;
    }
    return list;
}

// Makes the text for one parameter of a text kind. Param::Entry takes the default branch, which
// besides kEntries yields names of 604 or 1504 characters, far longer than MAX_PATH.
std::string textFor(SoakRandom& r, Param kind) {
    switch (kind) {
    case Param::List:
        return listText(r);
    case Param::Disc:
        return r.pick(kDiscs);
    case Param::Path:
        if (r.chance(10)) {
            return "C:\\no such folder\\frame.bmp";
        }
        // Only frame0.bmp to frame3.bmp are used, so a long run overwrites its snapshots instead
        // of filling the folder.
        return std::string(soak.tempFolder) + "\\frame" + std::to_string(r.below(4)) + ".bmp";
    default:
        if (r.chance(5)) {
            return std::string(r.chance(50) ? 600 : 1500, 'n') + ".mpg";
        }
        return r.pick(kEntries);
    }
}

// Decides whether parameter passes an address or a number, so a new text kind must be added here
// as well as in textFor; otherwise it would be sent as a number from kEdgeValues.
bool isText(Param kind) {
    return kind == Param::Entry || kind == Param::List || kind == Param::Disc ||
           kind == Param::Path;
}

// A text parameter: null now and then (the contract allows it), else a buffer of the soak's.
int32_t textParameter(SoakRandom& r, Param kind, std::string& shown) {
    // The null case returns before a buffer is taken, so it does not advance the ring.
    if (r.chance(7)) {
        shown = "null";
        return 0;
    }
    // A reference, not a copy: the address returned below must be that of the string kept in
    // textBuffers.
    std::string& buffer = textBuffers[nextTextBuffer++ % 32];
    buffer = textFor(r, kind);
    // The note gets at most 40 bytes of the text, with dots when more follows.
    shown = "\"" + buffer.substr(0, 40) + (buffer.size() > 40 ? "...\"" : "\"");
    // Line breaks are replaced in the shown copy alone, which keeps the note on one line; the
    // plug-in still gets the real separators.
    for (char& c : shown) {
        if (c == '\r' || c == '\n') {
            c = '~';
        }
    }
    // Even an empty text gives a non-null address, that of its terminator. The address passes
    // through a 32-bit parameter and stays whole only where pointers are 32 bits wide.
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(&buffer[0]));
}

// ---- Commands -----------------------------------------------------------------------------------

struct Command {
    int code;
    const char* name;
    // The kinds of the two parameters, turned into numbers or addresses by parameter.
    Param first, second;
    // A share relative to the sum of all weights, not a percentage; a row with 0 would never be
    // drawn.
    int weight;
};

// The weights favour commands that change what plays: VOD_SET_PLAYLIST and VOD_PLAY_FILE have 5
// and VOD_NEXT has 4, against 1 for a getter such as VOD_GET_INDEX. The last rows send bare codes
// with arbitrary numbers.
const Command kCommands[] = {
    {VOD_INIT, "VOD_INIT", Param::Value, Param::Value, 2},
    {VOD_SET_PLAYLIST, "VOD_SET_PLAYLIST", Param::List, Param::Bool, 5},
    {VOD_STOP, "VOD_STOP", Param::None, Param::None, 3},
    {VOD_PAUSE, "VOD_PAUSE", Param::None, Param::None, 3},
    {VOD_SEEK, "VOD_SEEK", Param::Seconds, Param::None, 2},
    {VOD_SET_RANGE_START, "VOD_SET_RANGE_START", Param::Seconds, Param::None, 1},
    {VOD_SET_RANGE_END, "VOD_SET_RANGE_END", Param::Seconds, Param::None, 1},
    {VOD_SET_FULLSCREEN, "VOD_SET_FULLSCREEN", Param::Value, Param::None, 3},
    {VOD_SET_PICTURE_52, "VOD_SET_PICTURE_52", Param::Level, Param::None, 1},
    {VOD_SET_VOLUME, "VOD_SET_VOLUME", Param::Volume, Param::Volume, 1},
    {VOD_SET_CHANNEL, "VOD_SET_CHANNEL", Param::Value, Param::None, 1},
    {VOD_PLAY, "VOD_PLAY", Param::None, Param::None, 3},
    {VOD_RELAYOUT, "VOD_RELAYOUT", Param::None, Param::None, 1},
    {VOD_GET_WAVE_VOLUME, "VOD_GET_WAVE_VOLUME", Param::Value, Param::Value, 1},
    {VOD_RESTART, "VOD_RESTART", Param::None, Param::None, 2},
    {VOD_GET_PICTURE_52, "VOD_GET_PICTURE_52", Param::None, Param::None, 1},
    {VOD_IS_PLAYING, "VOD_IS_PLAYING", Param::None, Param::None, 1},
    {VOD_IS_OPEN, "VOD_IS_OPEN", Param::None, Param::None, 1},
    {VOD_QUERY_44, "VOD_QUERY_44", Param::Value, Param::None, 1},
    {VOD_SET_TIME_DISPLAY, "VOD_SET_TIME_DISPLAY", Param::Value, Param::None, 1},
    {VOD_IS_FULLSCREEN, "VOD_IS_FULLSCREEN", Param::None, Param::None, 1},
    {VOD_LOAD_MENU, "VOD_LOAD_MENU", Param::None, Param::None, 1},
    {VOD_GET_TIME_DISPLAY, "VOD_GET_TIME_DISPLAY", Param::None, Param::None, 1},
    {VOD_SET_RANGE_MODE, "VOD_SET_RANGE_MODE", Param::Bool, Param::None, 1},
    {VOD_SET_MUTE, "VOD_SET_MUTE", Param::Value, Param::None, 1},
    {VOD_IS_MUTED, "VOD_IS_MUTED", Param::None, Param::None, 1},
    {VOD_GET_RANGE_MODE, "VOD_GET_RANGE_MODE", Param::None, Param::None, 1},
    {VOD_TEARDOWN, "VOD_TEARDOWN", Param::None, Param::None, 1},
    {VOD_GET_DURATION, "VOD_GET_DURATION", Param::None, Param::None, 1},
    {VOD_GET_POSITION, "VOD_GET_POSITION", Param::Value, Param::None, 1},
    {VOD_NEXT, "VOD_NEXT", Param::None, Param::None, 4},
    {VOD_PREVIOUS, "VOD_PREVIOUS", Param::None, Param::None, 2},
    {VOD_GET_INDEX, "VOD_GET_INDEX", Param::None, Param::None, 1},
    {VOD_GET_COUNT, "VOD_GET_COUNT", Param::None, Param::None, 1},
    {VOD_SET_PICTURE_54, "VOD_SET_PICTURE_54", Param::Level, Param::None, 1},
    {VOD_SET_PICTURE_53, "VOD_SET_PICTURE_53", Param::Level, Param::None, 1},
    {VOD_GET_PICTURE_54, "VOD_GET_PICTURE_54", Param::None, Param::None, 1},
    {VOD_GET_PICTURE_53, "VOD_GET_PICTURE_53", Param::None, Param::None, 1},
    {VOD_SNAPSHOT, "VOD_SNAPSHOT", Param::Path, Param::None, 1},
    {VOD_GET_VIDEO_SIZE, "VOD_GET_VIDEO_SIZE", Param::None, Param::None, 1},
    {VOD_SELECT, "VOD_SELECT", Param::Index, Param::None, 2},
    {VOD_PEEK_NEXT, "VOD_PEEK_NEXT", Param::None, Param::None, 1},
    {VOD_PEEK_PREVIOUS, "VOD_PEEK_PREVIOUS", Param::None, Param::None, 1},
    {VOD_PLAY_FILE, "VOD_PLAY_FILE", Param::Entry, Param::Bool, 5},
    {VOD_SET_AUTO_NEXT, "VOD_SET_AUTO_NEXT", Param::Bool, Param::None, 1},
    {VOD_OPEN_DVD, "VOD_OPEN_DVD", Param::Disc, Param::None, 3},
    {VOD_CLOSE, "VOD_CLOSE", Param::None, Param::None, 2},
    {VOD_HAS_VIDEO, "VOD_HAS_VIDEO", Param::None, Param::None, 1},
    {VOD_SET_LOOP, "VOD_SET_LOOP", Param::Bool, Param::None, 1},
    {VOD_SET_SELECTION_LOCK, "VOD_SET_SELECTION_LOCK", Param::Bool, Param::None, 1},
    {VOD_ENGINE_CONTROL_5, "VOD_ENGINE_CONTROL_5", Param::Value, Param::None, 1},
    {VOD_GET_DBLCLICK_FULLSCREEN, "VOD_GET_DBLCLICK_FULLSCREEN", Param::None, Param::None, 1},
    {VOD_SET_DBLCLICK_FULLSCREEN, "VOD_SET_DBLCLICK_FULLSCREEN", Param::Bool, Param::None, 2},
    {VOD_GET_CLICK_TOGGLE, "VOD_GET_CLICK_TOGGLE", Param::None, Param::None, 1},
    {VOD_SET_CLICK_TOGGLE, "VOD_SET_CLICK_TOGGLE", Param::Bool, Param::None, 2},
    {VOD_GET_CONTEXT_MENU, "VOD_GET_CONTEXT_MENU", Param::None, Param::None, 1},
    {VOD_SET_CONTEXT_MENU, "VOD_SET_CONTEXT_MENU", Param::Bool, Param::None, 2},
    {8573, "code 8573", Param::Value, Param::Value, 1},
    {8614, "code 8614", Param::Value, Param::Value, 1},
    {8626, "code 8626", Param::Value, Param::Value, 1},
    {8633, "code 8633", Param::Value, Param::Value, 1},
    {0, "code 0", Param::Value, Param::Value, 1},
};

// Draws a row in proportion to its weight by walking the table and subtracting. With at = 4,
// VOD_INIT (weight 2) is passed over and leaves 2, which is below the 5 of VOD_SET_PLAYLIST, so
// that row is returned. The sum is taken anew on each call, so rows can be added freely.
const Command& pickCommand(SoakRandom& r) {
    int total = 0;
    for (const Command& c : kCommands) {
        total += c.weight;
    }
    int at = static_cast<int>(r.below(static_cast<uint32_t>(total)));
    for (const Command& c : kCommands) {
        if (at < c.weight) {
            return c;
        }
        at -= c.weight;
    }
    // Not reached as long as the draw stays below total.
    return kCommands[0];
}

// Returns the number to pass and sets shown to its readable form for the note. A parameter the
// command does not use is passed as 0.
int32_t parameter(SoakRandom& r, Param kind, std::string& shown) {
    if (kind == Param::None) {
        shown = "0";
        return 0;
    }
    if (isText(kind)) {
        return textParameter(r, kind, shown);
    }
    const int32_t value = valueFor(r, kind);
    shown = std::to_string(value);
    return value;
}

// Draws a command with its parameters, notes it, then calls the plug-in. VOD_INIT is the
// exception: its second parameter is drawn again, because an arbitrary number there would name a
// message the host must not use.
void runCommand(SoakRandom& r) {
    const Command& c = pickCommand(r);
    HWND hostWindow = soak.host;
    std::string first, second;
    // Two separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in either order.
    int32_t p1 = parameter(r, c.first, first);
    int32_t p2 = parameter(r, c.second, second);
    if (c.code == VOD_INIT) {
        // A window message number of the host's own choosing: the soak's, now and then another
        // a host may choose (0, WM_USER, WM_APP's range, a registered one). Numbers above
        // 0xFFFF are the system's (Wine acts on some of them itself) and those below WM_USER
        // are messages with a meaning of their own: choosing one is the host's bug.
        const int32_t messages[] = {
            static_cast<int32_t>(kSoakNotifyMessage), 0, WM_USER, 0xBFFF, 0xC123, 0xFFFF};
        p2 = r.chance(90) ? static_cast<int32_t>(kSoakNotifyMessage) : r.pick(messages);
        // The note must show the replaced number, not the one drawn first.
        second = std::to_string(p2);
        if (r.chance(5)) {
            hostWindow = nullptr;
        }
        // Set before the call and also when the host window is null, so it tells that VOD_INIT was
        // tried, not that it succeeded.
        soak.startUpRan = true;
    }
    noteAction("%s(%s, %s)%s", c.name, first.c_str(), second.c_str(),
               hostWindow == nullptr ? " without a host window" : "");
    ++soak.counts.commands;
    const int result = soak.vod(hostWindow, c.code, p1, p2);
    // A text the plug-in hands out is the plug-in's: it must be readable.
    if ((c.code == VOD_PEEK_NEXT || c.code == VOD_PEEK_PREVIOUS) && result != 0) {
        // Reading up to the terminator touches the whole text, so a dangling pointer can show
        // itself here. The volatile keeps the otherwise unused strlen from being optimised away.
        volatile size_t length =
            strlen(reinterpret_cast<const char*>(static_cast<intptr_t>(result)));
        (void)length;
    }
}

// ---- Window messages ----------------------------------------------------------------------------

BOOL CALLBACK collectPluginWindows(HWND window, LPARAM found) {
    // Zeroed, so the name compares as empty if GetClassNameA fails. A class name over 15
    // characters is cut, which cannot turn it into the nine-letter name wanted.
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "VODWINDOW") == 0) {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    }
    // TRUE keeps the enumeration going, so that every matching window is collected, not just the
    // first.
    return TRUE;
}

// Collects the video windows below the host and below the popup. The search is repeated for each
// message, because a step in between may have created or destroyed windows.
std::vector<HWND> videoWindows() {
    std::vector<HWND> found;
    EnumChildWindows(soak.host, collectPluginWindows, reinterpret_cast<LPARAM>(&found));
    // Without a popup the search must be skipped: EnumChildWindows with a null parent goes through
    // the top-level windows instead.
    if (HWND popup = FindWindowA("TempWndProc", nullptr)) {
        EnumChildWindows(popup, collectPluginWindows, reinterpret_cast<LPARAM>(&found));
    }
    return found;
}

// Half of the draws fall in 40001 to 40016. A quarter add an offset to a base, such as 43021 + 101
// = 43122; base 70000 does not fit in 16 bits, and its low word reads 4464. The rest are 40018
// with 1 in the high word, as an accelerator sends it, or any number.
WPARAM menuCommand(SoakRandom& r) {
    const uint32_t bases[] = {40018, 41019, 42020, 43021, 70000};
    const uint32_t offsets[] = {0, 1, 2, 5, 100, 101};
    switch (r.below(4)) {
    case 0:
    case 1:
        return 40001 + r.below(16);
    case 2:
        return r.pick(bases) + r.pick(offsets);
    default:
        return r.chance(50) ? (1u << 16 | 40018u) : static_cast<WPARAM>(r.next());
    }
}

RECT movingRect = {0, 0, 800, 600};

// Delivers a message in one of two ways. A sent one is handled before this returns; a posted one
// waits in the queue until messages are pumped, and by then other steps may have changed the state
// or destroyed the window.
void sendOrPost(SoakRandom& r, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                const char* what) {
    const bool post = r.chance(30);
    noteAction("%s %s(0x%x, 0x%lx) to %p", post ? "post" : "send", what,
               static_cast<unsigned>(wParam), static_cast<long>(lParam),
               static_cast<void*>(window));
    ++soak.counts.messages;
    if (post) {
        PostMessageA(window, message, wParam, lParam);
    } else {
        SendMessageA(window, message, wParam, lParam);
    }
}

// Seven draws in ten go to a video window, one to the popup and two to the host. A draw whose
// window does not exist falls through to the host, so each call sends or posts one message.
void runMessage(SoakRandom& r) {
    const std::vector<HWND> videos = videoWindows();
    const unsigned target = r.below(10);
    if (target < 7 && !videos.empty()) {
        HWND video = videos[r.below(static_cast<uint32_t>(videos.size()))];
        const LPARAM point = MAKELPARAM(r.below(800), r.below(600));
        // Eleven values: WM_COMMAND has two of them, and the default is left with 10 alone.
        switch (r.below(11)) {
        case 0:
            return sendOrPost(r, video, WM_LBUTTONDOWN, MK_LBUTTON, point, "WM_LBUTTONDOWN");
        case 1:
            return sendOrPost(r, video, WM_LBUTTONUP, 0, point, "WM_LBUTTONUP");
        case 2:
            return sendOrPost(r, video, WM_LBUTTONDBLCLK, MK_LBUTTON, point, "WM_LBUTTONDBLCLK");
        case 3:
            return sendOrPost(r, video, WM_RBUTTONDOWN, MK_RBUTTON, point, "WM_RBUTTONDOWN");
        case 4:
            return sendOrPost(r, video, WM_MOUSEMOVE, 0, point, "WM_MOUSEMOVE");
        case 5: {
            const WPARAM keys[] = {VK_ESCAPE, VK_INSERT, VK_SPACE, 'A', VK_RETURN};
            return sendOrPost(r, video, WM_KEYDOWN, r.pick(keys), 1, "WM_KEYDOWN");
        }
        case 6:
        case 7:
            return sendOrPost(r, video, WM_COMMAND, menuCommand(r), 0, "WM_COMMAND");
        case 8:
            // The same two numbers the scripted navigator uses, here sent straight to the window
            // without a navigator operation around them.
            return sendOrPost(r, video, r.chance(50) ? 4135 : 4136, 0, 0, "navigator message");
        case 9:
            return sendOrPost(r, video, WM_TIMER, r.chance(80) ? 1 : r.next(), 0, "WM_TIMER");
        default:
            return sendOrPost(r, video, WM_PAINT, 0, 0, "WM_PAINT");
        }
    }
    HWND popup = FindWindowA("TempWndProc", nullptr);
    if (target == 7 && popup != nullptr) {
        // Both messages get the key's parameters; WM_PAINT makes no use of them.
        return sendOrPost(r, popup, r.chance(50) ? WM_KEYDOWN : WM_PAINT, VK_ESCAPE, 1,
                          "popup message");
    }
    switch (r.below(3)) {
    case 0:
        return sendOrPost(r, soak.host, WM_COMMAND, menuCommand(r), 0, "host WM_COMMAND");
    case 1:
        return sendOrPost(r, soak.host, WM_MOVE, 0, MAKELPARAM(10, 10), "host WM_MOVE");
    default:
        // WM_MOVING carries the address of a rectangle; the soak's lives as long as the run.
        return sendOrPost(r, soak.host, WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&movingRect),
                          "host WM_MOVING");
    }
}

// ---- The doubles' script ------------------------------------------------------------------------

// The engine and library calls the plug-in makes only inside its guards: the open sequence's
// engine open, pause, stop's close and the releases of teardown.
const int kGuardedOps[] = {DOUBLE_ENGINE_OPEN,    DOUBLE_ENGINE_PAUSE,  DOUBLE_ENGINE_CLOSE,
                           DOUBLE_DESTROY_ENGINE, DOUBLE_DESTROY_MIXER, DOUBLE_REMOVE_HOOK};
// The operations inside which runScriptChange can have the navigator send or post a message.
const int kNavigatorOps[] = {DOUBLE_DVD_INIT,         DOUBLE_DVD_PLAY,
                             DOUBLE_DVD_SET_PATH,     DOUBLE_DVD_FILL_TITLE_MENU,
                             DOUBLE_DVD_TOTAL_TIME,   DOUBLE_DVD_FILL_SUBTITLE_MENU,
                             DOUBLE_DVD_NEXT_CHAPTER, DOUBLE_DESTROY_DVD};

// A small frame for snapshots: 8 x 8 pixels, 24 bits.
struct Frame {
    // The header is directly followed by the pixels, as in a packed DIB. A row of 8 pixels takes
    // 24 bytes, already a multiple of four, so the 192 bytes need no row padding.
    BITMAPINFOHEADER header;
    uint8_t pixels[8 * 8 * 3];
};
// Static, because the script keeps its address from one step to later ones.
Frame frame = {{sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, sizeof frame.pixels, 0, 0, 0, 0},
               {}};

// Changes one aspect of how the doubles behave. All cases but the last only write to soak.control,
// where a setting stays until it is overwritten, so its effect shows in later calls. The last case
// acts at once, by calling into a double.
void runScriptChange(SoakRandom& r) {
    DoubleControl& c = soak.control;
    ++soak.counts.scriptChanges;
    switch (r.below(14)) {
    case 0: {
        const int op = static_cast<int>(r.below(DOUBLE_OP_COUNT));
        // 0x100 is non-zero as a whole but has a zero low byte, which tells apart code that tests
        // the full result from code that tests one byte.
        c.result[op] = r.pick<int32_t>({0, 1, 1, 2, -1, 0x100});
        noteAction("script: %s answers %d", double_op_name(op), c.result[op]);
        return;
    }
    case 1:
        // The engine's open has a case of its own besides the general one above, so that files
        // succeed and fail in turn often enough.
        c.result[DOUBLE_ENGINE_OPEN] = r.chance(60) ? 1 : 0;
        noteAction("script: the engine %s files",
                   c.result[DOUBLE_ENGINE_OPEN] ? "opens" : "refuses");
        return;
    case 2:
        c.engineCreated = r.chance(85);
        c.mixerPresent = r.chance(85);
        c.dvdCreated = r.chance(85);
        noteAction("script: libraries make engine %d, mixer %d, navigator %d", c.engineCreated,
                   c.mixerPresent, c.dvdCreated);
        return;
    case 3:
        c.lengthMs = r.pick<int32_t>({0, 1, 999, 1999, 20000, 60000, -1, INT_MAX, INT_MIN});
        noteAction("script: length %d ms", c.lengthMs);
        return;
    case 4: {
        const int32_t sides[] = {640, 480, 0, -1, 1, 1920, 1080, 65535, 720, 576};
        c.writePictureSize = r.chance(90);
        c.pictureWidth = r.pick(sides);
        c.pictureHeight = r.pick(sides);
        noteAction("script: picture %d x %d", c.pictureWidth, c.pictureHeight);
        return;
    }
    case 5:
        c.atEnd = r.chance(30);
        c.positionMs = r.pick<int32_t>({0, 1000, 20000, 25000, 59999, 60000, -1, INT_MAX});
        noteAction("script: at end %d, position %d ms", c.atEnd, c.positionMs);
        return;
    case 6:
        c.dvdWritesAttributes = r.chance(90);
        c.dvdAttributes[9] = r.pick<uint32_t>({720, 0, 0xFFFFFFFF, 1920});
        c.dvdAttributes[10] = r.pick<uint32_t>({576, 0, 0xFFFFFFFF, 1080});
        // The second byte stays below 60, while the others run up to 255.
        c.dvdTotalTime = {static_cast<uint8_t>(r.below(256)), static_cast<uint8_t>(r.below(60)),
                          static_cast<uint8_t>(r.below(256)), static_cast<uint8_t>(r.below(256))};
        c.dvdCurrentTime = {static_cast<uint8_t>(r.below(256)), 0, 0, 0};
        noteAction("script: disc attributes and times changed");
        return;
    case 7:
        for (int32_t& items : c.dvdMenuItems) {
            items = r.pick<int32_t>({0, 1, 2, 3, 101, 150});
        }
        noteAction("script: navigator menus of %d, %d, %d, %d items", c.dvdMenuItems[0],
                   c.dvdMenuItems[1], c.dvdMenuItems[2], c.dvdMenuItems[3]);
        return;
    case 8:
        c.setSnapshot = r.chance(70);
        // Now and then there is no picture at all, whatever setSnapshot says.
        c.snapshotPicture = r.chance(90) ? &frame : nullptr;
        noteAction("script: snapshot %d", c.setSnapshot);
        return;
    case 9:
    case 10: {
        const int op = r.pick(kGuardedOps);
        const int kind = r.chance(50) ? DOUBLE_FAULT_MSVC_THROW : DOUBLE_FAULT_ACCESS_VIOLATION;
        // The number is that of a call yet to come: with 5 calls counted, the fault is set for
        // call 6, 7 or 8. An operation holds one fault, so arming it again replaces the earlier
        // one.
        c.fault[op] = {kind, c.callCount[op] + 1 + static_cast<int32_t>(r.below(3))};
        ++soak.counts.faultsArmed;
        noteAction("script: %s raises %s at its call %d", double_op_name(op),
                   kind == DOUBLE_FAULT_MSVC_THROW ? "an MSVC throw" : "an access violation",
                   c.fault[op].onCall);
        return;
    }
    case 11: {
        // The navigator sends or posts one of its messages from inside one of its operations,
        // once: a navigator that did it on every call would never end a title change.
        DoubleMessage& m = c.messages[r.below(2)];
        // There are two slots for such messages, so a new draw may replace one that has not gone
        // out yet. callCount + 1 ties the message to the next call of op.
        const int op = r.pick(kNavigatorOps);
        m = {
            op, c.callCount[op] + 1, r.chance(50) ? 4135u : 4136u, r.chance(30) ? 1 : 0, nullptr, 0,
            0};
        noteAction("script: the navigator %s %u inside %s", m.post ? "posts" : "sends", m.message,
                   double_op_name(op));
        return;
    }
    case 12:
        c.mixerWritesFirst = r.chance(80);
        c.mixerWritesSecond = r.chance(80);
        noteAction("script: mixer writes %d %d", c.mixerWritesFirst, c.mixerWritesSecond);
        return;
    default: {
        auto send = reinterpret_cast<intptr_t(DOUBLE_CDECL*)(uint32_t, int32_t)>(
            reinterpret_cast<void*>(GetProcAddress(soak.doubles[DOUBLE_NUVARO],
                                                   MAKEINTRESOURCEA(DOUBLE_ORDINAL_DVD_SEND))));
        // Noted before the call, since a sent message can run the plug-in's handler before send
        // returns.
        const uint32_t message = r.chance(50) ? 4135 : 4136;
        const int32_t post = r.chance(30) ? 1 : 0;
        noteAction("the navigator %s %u", post ? "posts" : "sends", message);
        send(message, post);
        return;
    }
    }
}

// Chooses the library call inside which the host is to act, or none, which clears an earlier
// choice. Nothing happens here beyond the arming.
void armHook(SoakRandom& r) {
    const int op = r.chance(20) ? DOUBLE_OP_NONE : static_cast<int>(r.below(DOUBLE_OP_COUNT));
    noteAction("the host acts inside %s",
               op == DOUBLE_OP_NONE ? "no library call" : double_op_name(op));
    armLibraryHook(op);
}

// Lets queued messages through for 0 to 24 ms. The loop tests its time at the end, so even 0 ms
// pumps once. The unsigned tick difference stays right when GetTickCount wraps.
void waitAndPump(SoakRandom& r) {
    const DWORD ms = r.below(25);
    noteAction("pump for %lu ms", static_cast<unsigned long>(ms));
    const DWORD start = GetTickCount();
    do {
        pumpQueued(200);
        // With no handles to wait for, this sleeps up to 5 ms and wakes early on new input, which
        // spares the processor.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
    // Takes what arrived during the last wait.
    pumpQueued(200);
}

} // namespace

// Makes "refused.mpg", which stands in both kEntries and kDiscs, a path with the scripted result
// 0. runScriptChange never touches openResults, so this entry outlasts the changes it makes; the
// menu count is redrawn by its case 7.
void prepareScript() {
    DoubleControl& c = soak.control;
    strcpy(c.openResults[0].path, "refused.mpg");
    c.openResults[0].result = 0;
    c.dvdMenuItems[3] = 3;
}

// Of 100 draws, 52 run a command, 30 a message, 11 a script change, 4 arm the hook and 3 pump.
// When nested is set, the last two kinds become script changes too, 18 in all, so a nested step
// neither arms another hook nor starts waitAndPump.
void runAction(SoakRandom& r, bool nested) {
    const unsigned kind = r.below(100);
    if (kind < 52) {
        runCommand(r);
    } else if (kind < 82) {
        runMessage(r);
    } else if (kind < 93 || nested) {
        runScriptChange(r);
    } else if (kind < 97) {
        armHook(r);
    } else {
        waitAndPump(r);
    }
}
