// The open sequence as a host sees it: the status line drawn on the host window, the play
// information taken from the clipboard, the engine calls in their order, the player after an
// open, and the failure path with its self-closing error box.
#include "host_fixture.h"
#include "import_hook.h"
#include "support/error_box.h"

#include "closed/PlaybackEngine.h"

#include <gmock/gmock.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using test_process::isErrorBox;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// ---- The status line ---------------------------------------------------------------------------

// "正在缓冲:" in code page 936, written as bytes so that the test does not depend on how the
// compiler stores its literals.
const char kBufferingPrefix[] = "\xD5\xFD\xD4\xDA\xBB\xBA\xB3\xE5:";
// "文件打开失败,请与管理员联系!"
const char kOpenFailedText[] = "\xCE\xC4\xBC\xFE\xB4\xF2\xBF\xAA\xCA\xA7\xB0\xDC,"
                               "\xC7\xEB\xD3\xEB\xB9\xDC\xC0\xED\xD4\xB1\xC1\xAA\xCF\xB5!";

std::string bufferingText(int percent) {
    return kBufferingPrefix + std::to_string(percent) + "%";
}

// The strip along the bottom edge of the host's client area where the status line goes, as a
// mask of its clearly red pixels. Antialiased edges are left out, so the mask is what the text's
// shape makes of it.
constexpr int kStripWidth = 480;
constexpr int kStripHeight = 40;

struct Strip {
    std::vector<bool> red;
    int clientBottom = 0;

    int count() const {
        int n = 0;
        for (bool r : red)
            n += r ? 1 : 0;
        return n;
    }
    // The red pixels' bounding box in host client coordinates; empty when there are none.
    RECT bounds() const {
        const int top = clientBottom - kStripHeight;
        RECT box = {kStripWidth, clientBottom, -1, top - 1};
        for (int y = 0; y < kStripHeight; ++y) {
            for (int x = 0; x < kStripWidth; ++x) {
                if (!red[y * kStripWidth + x])
                    continue;
                box.left = std::min<LONG>(box.left, x);
                box.right = std::max<LONG>(box.right, x);
                box.top = std::min<LONG>(box.top, top + y);
                box.bottom = std::max<LONG>(box.bottom, top + y);
            }
        }
        return box;
    }
    bool operator==(const Strip& other) const { return red == other.red; }
};

Strip captureStrip(HWND host) {
    RECT client = {};
    GetClientRect(host, &client);
    Strip strip;
    strip.clientBottom = client.bottom;
    strip.red.assign(kStripWidth * kStripHeight, false);

    HDC dc = GetDC(host);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kStripWidth;
    info.bmiHeader.biHeight = -kStripHeight; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, kStripWidth, kStripHeight, dc, 0, client.bottom - kStripHeight, SRCCOPY);
    GdiFlush();
    const RGBQUAD* pixels = static_cast<const RGBQUAD*>(bits);
    for (int i = 0; i < kStripWidth * kStripHeight; ++i) {
        const RGBQUAD& p = pixels[i];
        strip.red[i] = p.rgbRed >= 192 && p.rgbGreen <= 96 && p.rgbBlue <= 96;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(host, dc);
    return strip;
}

// What the status line looks like with `text` in it: drawn the way a host window's paint DC
// draws red transparent text at (20, bottom - 20), read back, and wiped again.
Strip referenceStrip(HWND host, const std::string& text) {
    RECT client = {};
    GetClientRect(host, &client);
    HDC dc = GetDC(host);
    RECT strip = {0, client.bottom - kStripHeight, kStripWidth, client.bottom};
    FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    TextOutA(dc, 20, client.bottom - 20, text.data(), static_cast<int>(text.size()));
    ReleaseDC(host, dc);
    Strip result = captureStrip(host);
    InvalidateRect(host, nullptr, TRUE);
    UpdateWindow(host); // wiped now, before a recorder could take it for the plug-in's
    return result;
}

// Every text the plug-in draws through its TextOutA import while this lives, in order, with
// where and when it was drawn; each call still draws.
class DrawnTexts {
  public:
    struct Text {
        std::string text;
        int x, y;
        DWORD time;
    };

    explicit DrawnTexts(HMODULE plugin)
        : hook_(plugin, "gdi32.dll", "TextOutA", reinterpret_cast<void*>(&record)) {
        active = this;
    }
    ~DrawnTexts() { active = nullptr; }
    bool installed() const { return hook_.installed(); }

    // The texts, a text drawn again right after itself counted once.
    std::vector<Text> steps() const {
        std::vector<Text> distinct;
        for (const Text& t : texts_)
            if (distinct.empty() || distinct.back().text != t.text)
                distinct.push_back(t);
        return distinct;
    }
    std::vector<std::string> stepTexts() const {
        std::vector<std::string> names;
        for (const Text& t : steps())
            names.push_back(t.text);
        return names;
    }

  private:
    using TextOutFunction = BOOL(WINAPI*)(HDC, int, int, LPCSTR, int);
    static BOOL WINAPI record(HDC dc, int x, int y, LPCSTR text, int length) {
        active->texts_.push_back({std::string(text, length), x, y, GetTickCount()});
        return reinterpret_cast<TextOutFunction>(active->hook_.original())(dc, x, y, text, length);
    }

    static DrawnTexts* active;
    ImportHook hook_;
    std::vector<Text> texts_;
};

DrawnTexts* DrawnTexts::active = nullptr;

// ---- The clipboard -----------------------------------------------------------------------------

UINT playInfoFormat() {
    return RegisterClipboardFormatA(VOD_CLIPBOARD_FORMAT);
}

// Puts `size` bytes on the clipboard in the play information format; `terminate` adds a zero.
void putPlayInfo(HWND owner, const char* text, size_t size, bool terminate) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size + (terminate ? 1 : 0));
    ASSERT_NE(nullptr, block);
    char* bytes = static_cast<char*>(GlobalLock(block));
    memcpy(bytes, text, size);
    if (terminate)
        bytes[size] = 0;
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    ASSERT_NE(nullptr, SetClipboardData(playInfoFormat(), block));
    CloseClipboard();
}

// ---- The error box -----------------------------------------------------------------------------

BOOL CALLBACK collectErrorBox(HWND window, LPARAM found) {
    if (isErrorBox(window))
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

std::vector<HWND> errorBoxesOf(DWORD threadId) {
    std::vector<HWND> boxes;
    EnumThreadWindows(threadId, collectErrorBox, reinterpret_cast<LPARAM>(&boxes));
    return boxes;
}

struct BoxContent {
    std::string text;
    HICON icon = nullptr;
};

BOOL CALLBACK readBoxControl(HWND control, LPARAM content) {
    auto* box = reinterpret_cast<BoxContent*>(content);
    char name[16] = {};
    GetClassNameA(control, name, sizeof name);
    if (_stricmp(name, "Static") != 0)
        return TRUE;
    if ((GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        box->icon = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
    } else {
        char text[256] = {};
        GetWindowTextA(control, text, sizeof text);
        if (text[0] != 0)
            box->text = text;
    }
    return TRUE;
}

bool isTopLevelDialog(HWND window, const CREATESTRUCTA* create) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return (create->style & WS_CHILD) == 0 && strcmp(name, "#32770") == 0;
}

// Every error box of the test thread while a command runs. A WH_CBT hook stamps each dialog's
// creation and destruction as they happen; a thread timer, which fires inside the modal loop of
// a message box, reads what the box shows and what the host looks like while it is up. Each box
// also gets a clock of its own: a one-second timer started as it is created. A box that closes
// after its second closes before that clock has ticked twice, however slowly the machine runs.
class ErrorBoxWatcher {
  public:
    struct Seen {
        HWND window;
        DWORD created, destroyed; // destroyed: 0 while it is still a window
        int logCountWhenCreated;  // calls the doubles had logged when it was created
        bool looked;              // the timer saw it shown, and filled in what follows
        BoxContent content;
        HWND owner;
        bool hostEnabled;
        UINT_PTR clock;     // its one-second timer, killed as it is destroyed
        int secondsWhileUp; // the ticks of that clock before it was destroyed
        DWORD lifetime() const { return destroyed - created; }
    };
    static constexpr UINT kClockMs = 1000;

    ErrorBoxWatcher(HWND host, const DoubleControl* doubles) : host_(host), doubles_(doubles) {
        active = this;
        hook_ = SetWindowsHookExA(WH_CBT, onCbt, nullptr, GetCurrentThreadId());
        timer_ = SetTimer(nullptr, 0, 20, tick);
    }
    ~ErrorBoxWatcher() {
        KillTimer(nullptr, timer_);
        for (const Seen& s : seen_)
            KillTimer(nullptr, s.clock);
        UnhookWindowsHookEx(hook_);
        active = nullptr;
    }
    // The dialogs that were error boxes, in the order they were created.
    std::vector<Seen> boxes() const {
        std::vector<Seen> boxes;
        for (const Seen& s : seen_)
            if (s.looked)
                boxes.push_back(s);
        return boxes;
    }

  private:
    static LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam) {
        if (active != nullptr && code == HCBT_CREATEWND) {
            HWND window = reinterpret_cast<HWND>(wParam);
            if (isTopLevelDialog(window, reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs))
                active->seen_.push_back({window,
                                         GetTickCount(),
                                         0,
                                         active->doubles_->logCount,
                                         false,
                                         {},
                                         nullptr,
                                         false,
                                         SetTimer(nullptr, 0, kClockMs, clockTick),
                                         0});
        } else if (active != nullptr && code == HCBT_DESTROYWND) {
            if (Seen* known = active->find(reinterpret_cast<HWND>(wParam))) {
                known->destroyed = GetTickCount();
                KillTimer(nullptr, known->clock);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        if (active != nullptr)
            active->look();
    }
    static void CALLBACK clockTick(HWND, UINT, UINT_PTR clock, DWORD) {
        if (active == nullptr)
            return;
        for (Seen& s : active->seen_)
            if (s.clock == clock && s.destroyed == 0)
                ++s.secondsWhileUp;
    }
    Seen* find(HWND window) {
        for (Seen& s : seen_)
            if (s.window == window)
                return &s;
        return nullptr;
    }
    void look() {
        for (HWND box : errorBoxesOf(GetCurrentThreadId())) {
            Seen* known = find(box);
            if (known == nullptr || known->looked || !IsWindowVisible(box))
                continue;
            known->looked = true;
            known->owner = GetWindow(box, GW_OWNER);
            known->hostEnabled = IsWindowEnabled(host_) != FALSE;
            EnumChildWindows(box, readBoxControl, reinterpret_cast<LPARAM>(&known->content));
        }
    }

    static ErrorBoxWatcher* active;
    HWND host_;
    const DoubleControl* doubles_;
    HHOOK hook_ = nullptr;
    UINT_PTR timer_ = 0;
    std::vector<Seen> seen_;
};

ErrorBoxWatcher* ErrorBoxWatcher::active = nullptr;

DWORD WINAPI showOtherThreadsErrorBox(void*) {
    MessageBoxA(nullptr, "another program's trouble", "Error", 0);
    return 0;
}

// ---- The fixture -------------------------------------------------------------------------------

class OpenTest : public HostTest {
  protected:
    intptr_t text(const char* s) { return reinterpret_cast<intptr_t>(s); }

    std::vector<int32_t> controlCodes() const {
        std::vector<int32_t> codes;
        for (const DoubleCall* c : callsTo(DOUBLE_ENGINE_CONTROL))
            codes.push_back(static_cast<int32_t>(c->args[0]));
        return codes;
    }
    std::vector<std::string> openedPaths() const {
        std::vector<std::string> paths;
        for (const DoubleCall* c : callsTo(DOUBLE_ENGINE_OPEN))
            paths.push_back(c->text);
        return paths;
    }
    void refuse(int slot, const char* path) {
        strcpy(doubles().openResults[slot].path, path);
        doubles().openResults[slot].result = 0;
    }
    // What the host window shows of the status line: the buffering step (0, 20, ... 100)
    // whose picture it is, or "" for anything else.
    std::string shownBufferingStep() {
        const Strip now = captureStrip(host());
        for (int percent = 0; percent <= 100; percent += 20)
            if (referenceStrip(host(), bufferingText(percent)) == now)
                return std::to_string(percent);
        return "";
    }
    LONG_PTR hostProcedure() const { return GetWindowLongPtrA(host(), GWLP_WNDPROC); }
};

} // namespace

// ---- A successful open -------------------------------------------------------------------------

using OpenSequence = OpenTest;

TEST_F(OpenSequence, CountsTheBufferingTextUpWhenThereIsNoPlayInformation) {
    initPlayer();
    const Strip hundred = referenceStrip(host(), bufferingText(100));
    DrawnTexts drawn(plugin());
    ASSERT_TRUE(drawn.installed()) << "qarnvod.dll does not import TextOutA from gdi32.dll";
    const DWORD start = GetTickCount();
    ASSERT_EQ(1, call(VOD_PLAY_FILE, text("C:\\media\\a.mpg"), 0));
    const DWORD took = GetTickCount() - start;

    EXPECT_THAT(drawn.stepTexts(),
                ElementsAre(bufferingText(0), bufferingText(20), bufferingText(40),
                            bufferingText(60), bufferingText(80), bufferingText(100)))
        << "the host sees the buffering text count up in steps of 20 %";
    const std::vector<DrawnTexts::Text> steps = drawn.steps();
    for (const DrawnTexts::Text& step : steps) {
        EXPECT_EQ(20, step.x) << step.text;
        EXPECT_EQ(kHostHeight - 20, step.y) << step.text;
    }
    if (steps.size() == 6) {
        EXPECT_GE(steps[5].time - steps[0].time, 400u) << "five steps of 100 ms";
    }
    EXPECT_GE(took, 450u);

    // The last line stays until the host repaints: red text starting at (20, bottom - 20).
    Strip now = captureStrip(host());
    EXPECT_TRUE(now == hundred) << "the 100 % text is on the host window";
    RECT box = now.bounds();
    EXPECT_GE(box.left, 20);
    EXPECT_LE(box.left, 24);
    EXPECT_GE(box.top, kHostHeight - 20);
    EXPECT_LE(box.top, kHostHeight - 12);
    EXPECT_LT(box.bottom, kHostHeight);
    EXPECT_GT(now.count(), 40) << "mostly red pixels near the bottom-left corner";
    EXPECT_EQ(RGB(255, 255, 255), pixel(10, kHostHeight - 10)) << "left of the text";
    EXPECT_EQ(RGB(255, 255, 255), pixel(20, kHostHeight - 30)) << "above the text";
}

// Play information on the clipboard replaces the count-up and stays for half a second; it is
// shown up to its terminator or, without one, up to the end of its block.
TEST_F(OpenSequence, ShowsThePlayInformationFromTheClipboardAndEmptiesIt) {
    const struct {
        const char* name;
        std::string info;
        bool terminated;
    } cases[] = {
        {"terminated", "Channel 7: evening news", true},
        {"no zero byte in the block", std::string(48, 'Q'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        initPlayer();
        const Strip shown = referenceStrip(host(), c.info);
        putPlayInfo(host(), c.info.data(), c.info.size(), c.terminated);
        DrawnTexts drawn(plugin());
        ASSERT_TRUE(drawn.installed());
        const DWORD start = GetTickCount();
        ASSERT_EQ(1, call(VOD_PLAY_FILE, text("C:\\media\\a.mpg"), 0));
        const DWORD took = GetTickCount() - start;

        EXPECT_THAT(drawn.stepTexts(), ElementsAre(bufferingText(0), c.info))
            << "0 %, then the play information and no count-up";
        EXPECT_TRUE(captureStrip(host()) == shown) << "the play information stays shown";
        EXPECT_GE(took, 450u) << "the play information stays for half a second";
        EXPECT_FALSE(IsClipboardFormatAvailable(playInfoFormat())) << "the clipboard was emptied";
        EXPECT_EQ(1, call(VOD_IS_OPEN));
        reloadPlugin();
    }
}

TEST_F(OpenSequence, AsksTheEngineInOrderAndNotifiesBeforeAutoPlay) {
    initPlayer();
    call(VOD_SET_MUTE, 1);
    const LONG_PTR ownProcedure = hostProcedure();
    clearCalls();
    clearNotifications();

    struct InsideOpened {
        int logCount, isOpen, isPlaying, videoShown;
        LONG_PTR procedure;
    } inside = {};
    onNotification(NOTIFY_OPENED, [&](const Notification&) {
        inside = {doubles().logCount, call(VOD_IS_OPEN), call(VOD_IS_PLAYING),
                  IsWindowVisible(videoWindow()), hostProcedure()};
    });
    ASSERT_EQ(1, call(VOD_PLAY_FILE, text("vod/get?id=7&path=x.mpg&u=3"), 1));

    EXPECT_THAT(operations(DOUBLE_BRASTEL),
                ElementsAre("Brastel.open", "Brastel.control", "Brastel.control", "Brastel.control",
                            "Brastel.play"));
    const DoubleCall* open = lastCallTo(DOUBLE_ENGINE_OPEN);
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(reinterpret_cast<intptr_t>(videoWindow()), open->args[0]);
    EXPECT_STREQ("vod/get?id=7&path=x.mpg&u=3", open->text) << "the engine gets the whole entry";
    EXPECT_EQ(0, open->args[2]);
    EXPECT_EQ(0, open->args[3]);
    std::vector<const DoubleCall*> controls = callsTo(DOUBLE_ENGINE_CONTROL);
    ASSERT_EQ(3u, controls.size());
    EXPECT_EQ(ENGINE_PICTURE_SIZE, controls[0]->args[0]);
    EXPECT_NE(0, controls[0]->args[1]);
    EXPECT_NE(0, controls[0]->args[2]);
    EXPECT_EQ(ENGINE_LENGTH_MS, controls[1]->args[0]);
    EXPECT_EQ(0, controls[1]->args[1]);
    EXPECT_EQ(0, controls[1]->args[2]);
    EXPECT_EQ(ENGINE_PICTURE_52, controls[2]->args[0]);
    EXPECT_EQ(0, controls[2]->args[1]) << "level 128 from the host is 0 for the engine";

    const DoubleCall* mute = lastCallTo(DOUBLE_MIXER_SET_MUTE);
    ASSERT_NE(nullptr, mute);
    EXPECT_EQ(0, mute->args[0]);
    EXPECT_EQ(4, mute->args[1]) << "the speakers";
    EXPECT_EQ(0, mute->args[2]) << "unmuted";
    EXPECT_EQ(0, call(VOD_IS_MUTED));

    // Inside NOTIFY_OPENED: open, not yet playing, picture shown, host subclassed; the mixer
    // was asked before and the engine's play comes after.
    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size());
    const Notification opened = notificationsOf(NOTIFY_OPENED)[0];
    EXPECT_TRUE(opened.sent);
    EXPECT_EQ("get?id=7&path=x.mpg", opened.text);
    EXPECT_EQ(1, inside.isOpen);
    EXPECT_EQ(0, inside.isPlaying);
    EXPECT_TRUE(inside.videoShown);
    EXPECT_NE(ownProcedure, inside.procedure) << "the host subclass is installed";
    EXPECT_LT(mute->sequence, inside.logCount);
    EXPECT_GE(lastCallTo(DOUBLE_ENGINE_PLAY)->sequence, inside.logCount);

    pump();
    EXPECT_TRUE(notificationsOf(NOTIFY_PLAYING).empty()) << "auto-play posts no NOTIFY_PLAYING";
    EXPECT_EQ(1, call(VOD_IS_OPEN));
    EXPECT_EQ(1, call(VOD_IS_PLAYING));
    EXPECT_EQ(1, call(VOD_HAS_VIDEO));
    EXPECT_EQ(60, call(VOD_GET_DURATION));
    EXPECT_EQ(128, call(VOD_GET_PICTURE_52));

    // The monitor timer runs: it asks the engine whether the end was reached.
    EXPECT_TRUE(pumpUntil(
        [&] {
            std::vector<int32_t> codes = controlCodes();
            return std::find(codes.begin(), codes.end(), ENGINE_AT_END) != codes.end();
        },
        3000))
        << "no monitor tick within 3 s";
}

TEST_F(OpenSequence, WithoutPictureTheVideoWindowStaysHiddenAndAutoPlayOffDoesNotPlay) {
    initPlayer();
    doubles().pictureWidth = 0;
    bool videoShown = true;
    onNotification(NOTIFY_OPENED,
                   [&](const Notification&) { videoShown = IsWindowVisible(videoWindow()); });
    ASSERT_EQ(1, call(VOD_PLAY_FILE, text("C:\\media\\song.mp3"), 0));
    EXPECT_FALSE(videoShown);
    EXPECT_EQ(0, call(VOD_HAS_VIDEO));
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_PLAY));
    EXPECT_EQ(0, call(VOD_IS_PLAYING));
    EXPECT_EQ(1, call(VOD_IS_OPEN));
}

TEST_F(OpenSequence, DisplayNameIsTheLastPathPartCutAtItsLastAmpersand) {
    initPlayer();
    const std::string longName(300, 'n');
    struct Case {
        std::string entry;
        std::string name;
    } cases[] = {
        {"vod/get?id=7&path=x.mpg&u=3", "get?id=7&path=x.mpg"},
        {"C:\\media\\a&b.mpg", "C:\\media\\a&b.mpg"},      // no '/': the whole entry
        {"http://h/a&b/c.mpg", "c.mpg"},                   // '&' before the last '/'
        {"vod/list/", ""},                                 // nothing after the last '/'
        {"v/" + longName + "&k=1", std::string(259, 'n')}, // cut first; that '&' is gone
        {"v/" + std::string(250, 'n') + "&k&x", std::string(250, 'n') + "&k"},
    };
    for (const Case& c : cases) {
        clearNotifications();
        clearCalls();
        ASSERT_EQ(1, call(VOD_PLAY_FILE, text(c.entry.c_str()), 0)) << c.entry;
        std::vector<Notification> opened = notificationsOf(NOTIFY_OPENED);
        ASSERT_EQ(1u, opened.size()) << c.entry;
        EXPECT_EQ(c.name, opened[0].text) << c.entry;
        EXPECT_EQ(std::vector<std::string>{c.entry}, openedPaths());
        call(VOD_STOP);
    }
}

TEST_F(OpenSequence, LongEntriesAreCutTo1023PathAnd259NameCharacters) {
    initPlayer();
    // Entries after the first are opened from the playlist's own copies, which are not held
    // to the 511 characters of the current entry.
    std::string list = "a.mpg|" + std::string(1500, 'p');
    size_t pathLength = 0;
    onDoubleCall(DOUBLE_ENGINE_OPEN, [&](const DoubleCall& c) {
        pathLength = strlen(reinterpret_cast<const char*>(c.args[1]));
    });
    ASSERT_EQ(1, call(VOD_SET_PLAYLIST, text(&list[0]), 0));
    EXPECT_EQ(5u, pathLength);
    clearNotifications();
    ASSERT_EQ(1, call(VOD_NEXT));
    EXPECT_EQ(1023u, pathLength) << "the path given to the engine";
    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size());
    EXPECT_EQ(std::string(259, 'p'), notificationsOf(NOTIFY_OPENED)[0].text);
}

TEST_F(OpenSequence, LengthIsAtLeastOneMillisecondAndOneSecond) {
    initPlayer();
    struct Case {
        int32_t lengthMs;
        int durationSec;
    } cases[] = {{0, 1}, {1999, 1}, {61999, 61}};
    for (const Case& c : cases) {
        doubles().lengthMs = c.lengthMs;
        ASSERT_EQ(1, call(VOD_PLAY_FILE, text("C:\\media\\a.mpg"), 0));
        EXPECT_EQ(c.durationSec, call(VOD_GET_DURATION)) << c.lengthMs << " ms";
        // Outside a segment a seek to the last second stays there.
        clearCalls();
        call(VOD_SEEK, c.durationSec);
        ASSERT_NE(nullptr, lastCallTo(DOUBLE_ENGINE_POSITION));
        EXPECT_EQ(c.durationSec * 1000, lastCallTo(DOUBLE_ENGINE_POSITION)->args[0]);
        call(VOD_STOP);
    }
}

TEST_F(OpenSequence, SegmentDefaultsToTheWholeFileOnlyWhenNoBoundIsSet) {
    initPlayer();
    doubles().lengthMs = 600000;
    struct Case {
        uint32_t start, end; // set before the open
        uint32_t seek;
        int32_t expectedMs;
    } cases[] = {
        {0, 0, 599, 599000}, // 0..600
        {0, 90, 120, 0},     // 0..90 kept: 120 lies outside
        {30, 0, 45, 30000},  // 30..0 kept: nothing lies inside
    };
    for (const Case& c : cases) {
        call(VOD_SET_RANGE_START, c.start);
        call(VOD_SET_RANGE_END, c.end);
        ASSERT_EQ(1, call(VOD_PLAY_FILE, text("C:\\media\\a.mpg"), 0));
        clearCalls();
        call(VOD_SEEK, c.seek);
        ASSERT_NE(nullptr, lastCallTo(DOUBLE_ENGINE_POSITION));
        EXPECT_EQ(c.expectedMs, lastCallTo(DOUBLE_ENGINE_POSITION)->args[0])
            << "segment " << c.start << ".." << c.end << ", seek " << c.seek;
        call(VOD_STOP);
    }
}

// ---- Failures ----------------------------------------------------------------------------------

using OpenFailure = OpenTest;

TEST_F(OpenFailure, RefusedEntriesShowSelfClosingBoxesAndTheNextEntryOpens) {
    initPlayer();
    refuse(0, "bad1.mpg");
    refuse(1, "bad2.mpg");
    char list[] = "bad1.mpg|bad2.mpg|good.mpg";
    ErrorBoxWatcher watcher(host(), &doubles());
    EXPECT_EQ(0, call(VOD_SET_PLAYLIST, text(list), 1)) << "the open reported failure";

    EXPECT_THAT(openedPaths(), ElementsAre("bad1.mpg", "bad2.mpg", "good.mpg"));
    std::vector<const DoubleCall*> opens = callsTo(DOUBLE_ENGINE_OPEN);
    const std::vector<ErrorBoxWatcher::Seen> boxes = watcher.boxes();
    ASSERT_EQ(2u, boxes.size()) << "one box per refused entry";
    for (size_t i = 0; i < 2; ++i) {
        const ErrorBoxWatcher::Seen& box = boxes[i];
        EXPECT_EQ(kOpenFailedText, box.content.text);
        EXPECT_EQ(LoadIconA(nullptr, IDI_HAND), box.content.icon) << "MB_ICONERROR";
        EXPECT_EQ(nullptr, box.owner) << "the box has no owner";
        EXPECT_TRUE(box.hostEnabled);
        EXPECT_NE(0u, box.destroyed) << "box " << i << " closes by itself";
        EXPECT_LE(box.secondsWhileUp, 1) << "box " << i << " closes after a second, not two";
        EXPECT_GE(box.lifetime(), 800u) << "box " << i << " stays a second";
        EXPECT_GT(box.logCountWhenCreated, opens[i]->sequence) << "after the refused open";
        EXPECT_LT(box.logCountWhenCreated, opens[i + 1]->sequence + 1) << "before the next open";
        EXPECT_FALSE(IsWindow(box.window));
    }
    EXPECT_LE(boxes[0].destroyed, boxes[1].created) << "one after the other";

    // The chain runs as a loop: the second and third opens run at the same depth.
    EXPECT_EQ(opens[1]->stack, opens[2]->stack);

    EXPECT_EQ(1, call(VOD_IS_OPEN));
    EXPECT_EQ(1, call(VOD_IS_PLAYING)) << "moves open with auto-play";
    EXPECT_EQ(3, call(VOD_GET_INDEX));
    std::vector<Notification> opened = notificationsOf(NOTIFY_OPENED);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ("good.mpg", opened[0].text);
}

TEST_F(OpenFailure, WithLoopOnAChainOfFailuresEndsStoppedAfterEachEntryFailedOnce) {
    initPlayer();
    doubles().result[DOUBLE_ENGINE_OPEN] = 0;
    call(VOD_SET_LOOP, 1);
    char list[] = "a.mpg|b.mpg|c.mpg";
    ErrorBoxWatcher watcher(host(), &doubles());
    EXPECT_EQ(0, call(VOD_SET_PLAYLIST, text(list), 1));

    EXPECT_THAT(openedPaths(), ElementsAre("a.mpg", "b.mpg", "c.mpg"));
    EXPECT_EQ(3u, watcher.boxes().size());
    std::vector<const DoubleCall*> opens = callsTo(DOUBLE_ENGINE_OPEN);
    ASSERT_EQ(3u, opens.size());
    EXPECT_EQ(opens[1]->stack, opens[2]->stack) << "no stack spent per failure";
    EXPECT_EQ(0, call(VOD_IS_OPEN));
    EXPECT_EQ(0, call(VOD_IS_PLAYING));
    EXPECT_TRUE(notificationsOf(NOTIFY_OPENED).empty());
}

TEST_F(OpenFailure, TheCloserLeavesAnotherThreadsErrorBoxOpen) {
    initPlayer();
    doubles().result[DOUBLE_ENGINE_OPEN] = 0;
    HANDLE other = CreateThread(nullptr, 0, showOtherThreadsErrorBox, nullptr, 0, nullptr);
    const DWORD otherId = GetThreadId(other);
    std::vector<HWND> otherBoxes;
    ASSERT_TRUE(pumpUntil([&] { return !(otherBoxes = errorBoxesOf(otherId)).empty(); }, 3000));

    ErrorBoxWatcher watcher(host(), &doubles());
    EXPECT_EQ(0, call(VOD_PLAY_FILE, text("bad.mpg"), 0));
    ASSERT_EQ(1u, watcher.boxes().size());
    EXPECT_NE(0u, watcher.boxes()[0].destroyed);
    EXPECT_LE(watcher.boxes()[0].secondsWhileUp, 1) << "the plug-in's box closes after a second";
    EXPECT_TRUE(IsWindowVisible(otherBoxes[0])) << "the other thread's box was closed";

    SendMessageA(otherBoxes[0], WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(other, 5000));
    CloseHandle(other);
}

namespace {

// Runs `body` once from a thread timer `delayMs` after it was set: inside whatever modal loop
// the thread is in by then.
struct Later {
    static std::map<UINT_PTR, std::function<void()>>& bodies() {
        static std::map<UINT_PTR, std::function<void()>> pending;
        return pending;
    }
    static void CALLBACK fire(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        auto found = bodies().find(timer);
        if (found == bodies().end())
            return;
        std::function<void()> body = std::move(found->second);
        bodies().erase(found);
        body();
    }
    static void run(int delayMs, std::function<void()> body) {
        bodies()[SetTimer(nullptr, 0, static_cast<UINT>(delayMs), fire)] = std::move(body);
    }
    static void clear() {
        for (auto& pending : bodies())
            KillTimer(nullptr, pending.first);
        bodies().clear();
    }
};

// Closes every error box of the test thread, so that a box the plug-in fails to close cannot
// keep the test waiting.
void closeAllBoxes() {
    for (HWND box : errorBoxesOf(GetCurrentThreadId()))
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
}

} // namespace

// A dialog that EndDialog has closed stays a window until its modal loop returns; what the
// user sees is whether it is still shown.
TEST_F(OpenFailure, TheCloserLeavesTheHostsOwnErrorBoxesOpen) {
    initPlayer();
    doubles().result[DOUBLE_ENGINE_OPEN] = 0;
    HWND earlierBox = nullptr, pluginBox = nullptr, laterBox = nullptr;
    bool pluginBoxGoneHostsShown = false;
    DWORD took = 0;
    // Inside the host's later box: once the plug-in's box is hidden (a second after it came),
    // both of the host's boxes must still be shown; then the host's user closes what is left,
    // also when the plug-in closed the wrong one or nothing within five seconds.
    const DWORD started = GetTickCount();
    std::function<void()> watch = [&] {
        const bool pluginBoxHidden = !IsWindowVisible(pluginBox);
        const bool hostsShown = IsWindowVisible(earlierBox) && IsWindowVisible(laterBox);
        if (!pluginBoxHidden && hostsShown && GetTickCount() - started < 5000) {
            Later::run(20, watch);
            return;
        }
        pluginBoxGoneHostsShown = pluginBoxHidden && hostsShown;
        for (HWND box : errorBoxesOf(GetCurrentThreadId()))
            if (box != earlierBox)
                PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    };
    // The host has a box of its own up when, from inside it, it plays an entry that fails;
    // from inside the plug-in's box it opens another one.
    Later::run(100, [&] {
        earlierBox = errorBoxesOf(GetCurrentThreadId()).at(0);
        Later::run(300, [&] {
            for (HWND box : errorBoxesOf(GetCurrentThreadId()))
                if (box != earlierBox)
                    pluginBox = box;
            Later::run(50, [&] {
                for (HWND box : errorBoxesOf(GetCurrentThreadId()))
                    if (box != earlierBox && box != pluginBox)
                        laterBox = box;
                watch();
            });
            MessageBoxA(nullptr, "the host's later trouble", "Error", 0);
        });
        const DWORD start = GetTickCount();
        EXPECT_EQ(0, call(VOD_PLAY_FILE, text("bad.mpg"), 0));
        took = GetTickCount() - start;
        PostMessageA(earlierBox, WM_COMMAND, IDCANCEL, 0);
    });
    MessageBoxA(nullptr, "the host's earlier trouble", "Error", 0);
    Later::clear();
    ASSERT_NE(nullptr, earlierBox);
    ASSERT_NE(nullptr, pluginBox);
    ASSERT_NE(nullptr, laterBox);
    EXPECT_TRUE(pluginBoxGoneHostsShown) << "the plug-in closed one of the host's boxes";
    // Its box's second and the host's closing of its later box: 1,013-1,015 ms measured; three
    // times that for a loaded machine.
    EXPECT_LE(took, 3100u);
}

TEST_F(OpenFailure, AnOpenFailingInsideTheBoxOfAnotherLeavesBothToCloseByThemselves) {
    initPlayer();
    refuse(0, "bad1.mpg");
    refuse(1, "bad2.mpg");
    ErrorBoxWatcher watcher(host(), &doubles());
    // Rescue: ends the test if a box is left up for good.
    Later::run(5000, closeAllBoxes);
    // The host plays another failing entry from inside the plug-in's first box.
    Later::run(300, [&] { EXPECT_EQ(0, call(VOD_PLAY_FILE, text("bad2.mpg"), 0)); });
    const DWORD start = GetTickCount();
    EXPECT_EQ(0, call(VOD_PLAY_FILE, text("bad1.mpg"), 0));
    const DWORD took = GetTickCount() - start;
    Later::clear();
    const std::vector<ErrorBoxWatcher::Seen> boxes = watcher.boxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_NE(0u, boxes[1].destroyed);
    EXPECT_LE(boxes[1].secondsWhileUp, 1) << "the inner box closes after a second";
    // The first box's second is over while the inner one is up: it closes right after it, at
    // about 0.3 s + 1 s (1,317-1,322 ms measured; three times that for a loaded machine).
    EXPECT_GE(boxes[0].destroyed, boxes[1].destroyed);
    EXPECT_LE(boxes[0].lifetime(), 4000u) << "the first box closes once the second has gone";
    EXPECT_LE(took, 4000u);
}

TEST_F(OpenFailure, EngineExceptionsAreCaughtWhereTheyHappen) {
    initPlayer();
    struct Case {
        const char* name;
        int op;
        DoubleFault fault;
        int isOpen;           // mediaOpen once the exception was caught
        const char* lastText; // status line left on the host window
    } cases[] = {
        {"open throws", DOUBLE_ENGINE_OPEN, {DOUBLE_FAULT_MSVC_THROW, 1}, 0, "0"},
        {"open faults", DOUBLE_ENGINE_OPEN, {DOUBLE_FAULT_ACCESS_VIOLATION, 1}, 0, "0"},
        // Control 22 is the first control call, the length (19) the second.
        {"length throws", DOUBLE_ENGINE_CONTROL, {DOUBLE_FAULT_MSVC_THROW, 2}, 1, "100"},
    };
    const LONG_PTR ownProcedure = hostProcedure();
    for (const Case& c : cases) {
        resetDoubles();
        doubles().fault[c.op] = c.fault;
        clearNotifications();
        EXPECT_EQ(1, call(VOD_PLAY_FILE, text("C:\\media\\a.mpg"), 1))
            << c.name << ": the open returned 0 and the command laid out";
        EXPECT_EQ(c.lastText, shownBufferingStep()) << c.name;
        EXPECT_EQ(c.isOpen, call(VOD_IS_OPEN)) << c.name;
        EXPECT_EQ(0, call(VOD_IS_PLAYING)) << c.name;
        EXPECT_TRUE(notifications().empty()) << c.name;
        EXPECT_EQ(0, countOf(DOUBLE_ENGINE_PLAY)) << c.name;
        EXPECT_EQ(ownProcedure, hostProcedure()) << c.name << ": no subclass before step 14";
        // The player goes on: a stop closes what the engine opened.
        EXPECT_EQ(c.isOpen, call(VOD_STOP)) << c.name;
        EXPECT_EQ(c.isOpen, countOf(DOUBLE_ENGINE_CLOSE)) << c.name;
    }
}

TEST_F(OpenFailure, EmptyEntriesAndAMissingEngineOpenNothing) {
    initPlayer();
    clearCalls();
    EXPECT_EQ(0, call(VOD_PLAY_FILE, text(""), 1)) << "an empty entry reports failure";
    EXPECT_EQ("100", shownBufferingStep()) << "0 % and then 100 %";
    EXPECT_TRUE(operations(DOUBLE_BRASTEL).empty());

    call(VOD_TEARDOWN);
    clearCalls();
    EXPECT_EQ(0, call(VOD_PLAY_FILE, text("C:\\media\\a.mpg"), 1))
        << "no engine: nothing opened, and the command says so";
    EXPECT_TRUE(operations(DOUBLE_BRASTEL).empty());
    EXPECT_EQ(0, call(VOD_IS_OPEN));
    EXPECT_TRUE(notifications().empty());
}
