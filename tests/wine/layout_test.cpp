// The video window in the host: the class and window a host finds, where the picture goes for
// each aspect rule and container size, the host subclass while a file is open, and the window
// going with the library.
#include "host_fixture.h"

#include <functional>
#include <map>
#include <string>

namespace {

const char kEntry[] = "C:\\media\\a.mpg";

struct Placement {
    int x, y, width, height;
};

bool operator==(const Placement& a, const Placement& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << "(" << p.x << ", " << p.y << ") " << p.width << " x " << p.height;
}

WNDPROC procedureOf(HWND window) {
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
}

bool insideModule(const void* address, HMODULE module) {
    auto base = reinterpret_cast<const uint8_t*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    auto at = static_cast<const uint8_t*>(address);
    return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
}

// Counts the messages that reach the video window, in front of the plug-in's own procedure.
class VideoWindowSpy {
  public:
    explicit VideoWindowSpy(HWND window) : window_(window) {
        counts().clear();
        original() = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
    }
    ~VideoWindowSpy() {
        if (IsWindow(window_))
            SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original()));
    }
    int saw(UINT message) const { return counts()[message]; }
    void clear() { counts().clear(); }

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        ++counts()[message];
        return CallWindowProcA(original(), window, message, wParam, lParam);
    }
    static std::map<UINT, int>& counts() {
        static std::map<UINT, int> all;
        return all;
    }
    static WNDPROC& original() {
        static WNDPROC saved;
        return saved;
    }
    HWND window_;
};

class LayoutTest : public HostTest {
  protected:
    Placement placement() const {
        RECT r = childRect(videoWindow());
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    void expectClient(int width, int height) {
        RECT client;
        GetClientRect(host(), &client);
        ASSERT_EQ(width, client.right);
        ASSERT_EQ(height, client.bottom);
    }
    // Opens a file whose picture the engine reports as width x height.
    void openPicture(int width, int height) {
        doubles().pictureWidth = width;
        doubles().pictureHeight = height;
        ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(kEntry), 0));
    }
    // VOD_INIT with a host window other than the fixture's.
    int initWith(HWND window) {
        auto entry = procAddress<VodHandleCommandFn>(plugin(), VOD_EXPORT_NAME);
        return entry(window, VOD_INIT, 0, kNotifyMessage);
    }
    int playFile() { return call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(kEntry), 0); }
    // Shown and the first of the host's children (the top of their z-order).
    void expectShownOnTop() {
        EXPECT_TRUE(IsWindowVisible(videoWindow()));
        EXPECT_EQ(videoWindow(), GetWindow(host(), GW_CHILD));
    }
};

} // namespace

// ---- Layout ------------------------------------------------------------------------------------

using Layout = LayoutTest;

TEST_F(Layout, KeepsTheAspectRatioInsideTheHostsClientArea) {
    struct Case {
        const char* name;
        int videoWidth, videoHeight, reserve, clientWidth, clientHeight;
        Placement expected;
    };
    const Case cases[] = {
        {"16:9, width-limited", 1280, 720, 0, 1280, 800, {0, 40, 1280, 719}},
        {"5:4 shown as 4:3, reserve, height-limited", 720, 576, 1, 800, 600, {36, 0, 728, 546}},
        {"16:9, reserve, width-limited and shifted", 1920, 1080, 1, 1024, 768, {0, 79, 1024, 575}},
        {"3:2 shown as 4:3", 720, 480, 0, 800, 600, {0, 0, 800, 599}},
        {"4:3, fitted height equals the room", 640, 480, 0, 800, 599, {0, 0, 800, 599}},
        {"4:3, one row short of the room", 640, 480, 0, 800, 598, {1, 0, 797, 598}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reloadPlugin();
        resizeHost(c.clientWidth, c.clientHeight);
        expectClient(c.clientWidth, c.clientHeight);
        ASSERT_TRUE(initPlayer(c.reserve));
        openPicture(c.videoWidth, c.videoHeight);
        EXPECT_EQ(c.expected, placement())
            << c.videoWidth << " x " << c.videoHeight << " in " << c.clientWidth << " x "
            << c.clientHeight << (c.reserve ? " with the bar reserved" : "");
        expectShownOnTop();
    }
}

TEST_F(Layout, FollowsAResizedHostOnRelayout) {
    ASSERT_TRUE(initPlayer(1));
    openPicture(640, 480);
    EXPECT_EQ((Placement{36, 0, 728, 546}), placement());

    struct Step {
        int clientWidth, clientHeight;
        Placement expected;
    } steps[] = {
        {800, 700, {0, 33, 800, 599}},  // width-limited: centred in 646 rows, then 10 down
        {1024, 768, {36, 0, 952, 714}}, // height-limited by the 714 rows above the bar
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.clientWidth << " x " << s.clientHeight);
        const Placement before = placement();
        resizeHost(s.clientWidth, s.clientHeight);
        expectClient(s.clientWidth, s.clientHeight);
        EXPECT_EQ(before, placement()) << "a resize alone does not move the video";
        EXPECT_EQ(1, call(VOD_RELAYOUT));
        EXPECT_EQ(s.expected, placement());
        expectShownOnTop();
    }
}

TEST_F(Layout, WithoutAPictureTheWindowTakesTheReportedSizeAtTheOrigin) {
    struct Case {
        int videoWidth, videoHeight;
    } cases[] = {{0, 480}, {320, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.videoWidth << " x " << c.videoHeight);
        reloadPlugin();
        ASSERT_TRUE(initPlayer(1));
        openPicture(c.videoWidth, c.videoHeight);
        EXPECT_EQ(0, call(VOD_HAS_VIDEO));
        EXPECT_EQ((Placement{0, 0, c.videoWidth, c.videoHeight}), placement());
        expectShownOnTop();
    }
    // After a stop the stored size is 0 x 0: hidden by the stop, shown again by a relayout.
    EXPECT_EQ(1, call(VOD_STOP));
    EXPECT_FALSE(IsWindowVisible(videoWindow()));
    EXPECT_EQ(1, call(VOD_RELAYOUT));
    EXPECT_EQ((Placement{0, 0, 0, 0}), placement());
    EXPECT_TRUE(IsWindowVisible(videoWindow()));
}

// ---- The window and its class ------------------------------------------------------------------

using VideoWindow = LayoutTest;

TEST_F(VideoWindow, ClassAndWindowAreExactlyWhatHostsLookFor) {
    ASSERT_TRUE(initPlayer());
    HWND video = videoWindow();
    ASSERT_NE(nullptr, video);
    EXPECT_EQ(host(), GetParent(video));
    char title[32] = {};
    GetWindowTextA(video, title, sizeof title);
    EXPECT_STREQ("VODWINDOW", title);
    EXPECT_EQ(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              GetWindowLongA(video, GWL_STYLE))
        << "hidden after start-up: no WS_VISIBLE";
    EXPECT_EQ(WS_EX_NOPARENTNOTIFY, GetWindowLongA(video, GWL_EXSTYLE))
        << "the host hears nothing when the window comes or goes";
    EXPECT_EQ(0, GetWindowLongPtrA(video, GWLP_ID));
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(plugin()), GetWindowLongPtrA(video, GWLP_HINSTANCE));
    EXPECT_EQ((Placement{0, 0, 0, 0}), placement());

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExA(plugin(), "VODWINDOW", &wc));
    EXPECT_EQ(static_cast<UINT>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW), wc.style);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(COLOR_WINDOWTEXT + 1), wc.hbrBackground);
    EXPECT_EQ(LoadCursorA(nullptr, reinterpret_cast<const char*>(IDC_ARROW)), wc.hCursor);
    EXPECT_EQ(nullptr, wc.hIcon);
    EXPECT_EQ(nullptr, wc.hIconSm);
    EXPECT_EQ(nullptr, wc.lpszMenuName);
    EXPECT_EQ(0, wc.cbClsExtra);
    EXPECT_EQ(0, wc.cbWndExtra);
    EXPECT_EQ(plugin(), wc.hInstance);
    EXPECT_TRUE(insideModule(reinterpret_cast<const void*>(wc.lpfnWndProc), plugin()));
}

TEST_F(VideoWindow, EveryOneGoesWhenTheLibraryUnloads) {
    const WNDPROC own = procedureOf(host());
    // A second start-up makes a second video window and keeps the first.
    ASSERT_TRUE(initPlayer());
    HWND first = videoWindow();
    ASSERT_TRUE(initPlayer());
    ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(kEntry), 1));
    HWND current = FindWindowExA(host(), nullptr, "VODWINDOW", nullptr);
    if (current == first)
        current = FindWindowExA(host(), first, "VODWINDOW", nullptr);
    ASSERT_NE(nullptr, current);
    ASSERT_NE(first, current);
    ASSERT_TRUE(IsWindowVisible(current));

    // As a host unloads it, with a file open and nothing torn down.
    ASSERT_TRUE(FreeLibrary(plugin()));
    ASSERT_EQ(nullptr, GetModuleHandleA("qarnvod.dll"));
    EXPECT_FALSE(IsWindow(current));
    EXPECT_FALSE(IsWindow(first)) << "its procedure would run in the unloaded module";
    EXPECT_EQ(own, procedureOf(host())) << "no procedure of the unloaded module is left";
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    EXPECT_FALSE(GetClassInfoExA(plugin(), "VODWINDOW", &wc));
    // The host goes on: its messages and timers reach nothing of the plug-in's, and it can
    // close its window.
    clearHostCounts();
    SendMessageA(host(), WM_COMMAND, VOD_MENU_MUTE, 0);
    EXPECT_EQ(1, hostSaw(WM_COMMAND));
    pump(700);
    EXPECT_TRUE(DestroyWindow(host()));
}

// Every start-up makes a video window of its own and keeps the earlier ones; an unload must not
// leave a single one behind with its procedure in the unloaded module, however many there are.
TEST_F(VideoWindow, ThreeHundredStartUpsLeaveNoWindowAfterTheUnload) {
    const int kStartUps = 300;
    clearHostCounts();
    for (int i = 0; i < kStartUps; ++i)
        ASSERT_TRUE(initPlayer());
    auto videoWindowsInTheHost = [&] {
        int n = 0;
        for (HWND w = FindWindowExA(host(), nullptr, "VODWINDOW", nullptr); w != nullptr;
             w = FindWindowExA(host(), w, "VODWINDOW", nullptr))
            ++n;
        return n;
    };
    ASSERT_EQ(kStartUps, videoWindowsInTheHost());

    ASSERT_TRUE(FreeLibrary(plugin()));
    ASSERT_EQ(nullptr, GetModuleHandleA("qarnvod.dll"));
    EXPECT_EQ(0, videoWindowsInTheHost());
    EXPECT_EQ(0, hostSaw(WM_PARENTNOTIFY)) << "windows made and destroyed without telling the host";
    pump(100);
    EXPECT_TRUE(DestroyWindow(host()));
}

// ---- The host subclass -------------------------------------------------------------------------

using VideoWindowHostSubclass = LayoutTest;

TEST_F(VideoWindowHostSubclass, ForwardsMovesAndCommandsWithOneLevelAfterEveryOpen) {
    const WNDPROC own = procedureOf(host());
    ASSERT_TRUE(initPlayer());
    VideoWindowSpy spy(videoWindow());

    struct Round {
        const char* name;
        std::function<void()> open;
    };
    const Round rounds[] = {
        {"first open", [&] { EXPECT_EQ(1, playFile()); }},
        {"open after a stop",
         [&] {
             EXPECT_EQ(1, call(VOD_STOP));
             EXPECT_EQ(1, playFile());
         }},
        {"open after an open that only stopped",
         [&] {
             EXPECT_EQ(1, playFile());
             EXPECT_EQ(0, call(VOD_IS_OPEN));
             EXPECT_EQ(1, playFile());
         }},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        round.open();
        ASSERT_EQ(1, call(VOD_IS_OPEN));
        EXPECT_NE(own, procedureOf(host()));
        ASSERT_EQ(0, call(VOD_IS_MUTED)) << "every open unmutes";
        clearHostCounts();
        spy.clear();

        // A host menu command: the host's procedure sees it once, the video window acts on it
        // once (a second level would toggle mute back).
        SendMessageA(host(), WM_COMMAND, VOD_MENU_MUTE, 0);
        EXPECT_EQ(1, hostSaw(WM_COMMAND));
        EXPECT_EQ(1, spy.saw(WM_COMMAND));
        EXPECT_EQ(1, call(VOD_IS_MUTED));
        RECT moving = {10, 10, 810, 610};
        SendMessageA(host(), WM_MOVE, 0, MAKELPARAM(10, 10));
        SendMessageA(host(), WM_MOVING, 0, reinterpret_cast<LPARAM>(&moving));
        EXPECT_EQ(1, hostSaw(WM_MOVE));
        EXPECT_EQ(1, spy.saw(WM_MOVE));
        EXPECT_EQ(1, hostSaw(WM_MOVING));
        EXPECT_EQ(1, spy.saw(WM_MOVING));
        SendMessageA(host(), WM_NULL, 0, 0);
        EXPECT_EQ(1, hostSaw(WM_NULL));
        EXPECT_EQ(0, spy.saw(WM_NULL)) << "only moves and commands are forwarded";
    }

    EXPECT_EQ(1, call(VOD_STOP));
    EXPECT_EQ(own, procedureOf(host())) << "the host's own procedure is back after the stop";
    clearHostCounts();
    spy.clear();
    SendMessageA(host(), WM_COMMAND, VOD_MENU_MUTE, 0);
    EXPECT_EQ(1, hostSaw(WM_COMMAND));
    EXPECT_EQ(0, spy.saw(WM_COMMAND));
    EXPECT_EQ(1, call(VOD_IS_MUTED)) << "not toggled without the subclass";
}

// The host's own controls keep their commands while a file is open: identifiers outside the
// plug-in's ranges pass through the subclass to the host's procedure as they were sent, and
// the player does nothing with them.
TEST_F(VideoWindowHostSubclass, TheHostsOwnCommandsPassThroughUntouched) {
    ASSERT_TRUE(initPlayer(1));
    ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(kEntry), 1));
    HWND button = CreateWindowExA(0, "BUTTON", "Stop", WS_CHILD | WS_VISIBLE, 10, 560, 80, 30,
                                  host(), reinterpret_cast<HMENU>(1001), nullptr, nullptr);
    ASSERT_NE(nullptr, button);
    pump();
    const struct {
        const char* name;
        WPARAM wParam;
        LPARAM lParam;
    } cases[] = {
        {"a button's click", MAKEWPARAM(1001, BN_CLICKED), reinterpret_cast<LPARAM>(button)},
        {"IDCANCEL", IDCANCEL, 0},
        {"just below the fixed items", 40000, 0},
        {"between the fixed items and the title range", 40017, 0},
        {"just above the title range", 40119, 0},
        {"just above the audio track range", 43122, 0},
        {"just below the playlist range", 69999, 0},
        {"just above the playlist range", 70101, 0},
        {"an accelerator", MAKEWPARAM(1002, 1), 0},
        {"the largest identifier", 0xFFFF, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearCalls();
        clearNotifications();
        clearHostCounts();
        SendMessageA(host(), WM_COMMAND, c.wParam, c.lParam);
        pump();
        EXPECT_TRUE(operations().empty()) << "the libraries were asked";
        EXPECT_TRUE(notifications().empty());
        ASSERT_EQ(1u, hostCommands().size()) << "the host's procedure saw it once";
        EXPECT_EQ(c.wParam, hostCommands()[0].first);
        EXPECT_EQ(c.lParam, hostCommands()[0].second);
        EXPECT_EQ(1, call(VOD_IS_PLAYING));
        EXPECT_EQ(0, call(VOD_IS_MUTED));
        EXPECT_EQ(0, call(VOD_IS_FULLSCREEN));
    }
}

TEST_F(VideoWindowHostSubclass, NeverChainsToItselfWhenInstalledTwice) {
    const WNDPROC own = procedureOf(host());
    ASSERT_TRUE(initPlayer());
    ASSERT_EQ(1, playFile());
    // The file cannot be closed, so the stop on the way into DVD mode leaves its subclass in
    // place, and entering DVD mode installs it a second time.
    doubles().fault[DOUBLE_ENGINE_CLOSE] = {DOUBLE_FAULT_MSVC_THROW, 0};
    clearNotifications();
    ASSERT_EQ(1, call(VOD_OPEN_DVD, 0, 0));
    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size());
    EXPECT_EQ("DVD", notificationsOf(NOTIFY_OPENED)[0].text);
    clearHostCounts();
    SendMessageA(host(), WM_COMMAND, VOD_MENU_MUTE, 0);
    EXPECT_EQ(1, hostSaw(WM_COMMAND));
    EXPECT_EQ(1, call(VOD_IS_MUTED)) << "forwarded once";

    EXPECT_EQ(0, call(VOD_STOP)) << "leaving DVD mode";
    EXPECT_EQ(own, procedureOf(host())) << "one removal gives the host its own procedure";
}

TEST_F(VideoWindowHostSubclass, ANewHostIsSubclassedThoughTheOldOneWentWithoutARemoval) {
    ASSERT_TRUE(initPlayer());
    ASSERT_EQ(1, playFile());
    HWND second = CreateWindowExA(0, "QarnvodTestHost", "second host", WS_POPUP | WS_VISIBLE, 0, 0,
                                  800, 600, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, second);
    const WNDPROC secondOwn = procedureOf(second);
    // The host closes its window with the file open: the stop finds no window to give its
    // procedure back to, so the saved one stays behind.
    DestroyWindow(host());
    EXPECT_EQ(1, call(VOD_STOP));

    ASSERT_EQ(1, initWith(second));
    ASSERT_EQ(1, playFile());
    EXPECT_NE(secondOwn, procedureOf(second));
    clearHostCounts();
    SendMessageA(second, WM_COMMAND, VOD_MENU_MUTE, 0);
    EXPECT_EQ(1, hostSaw(WM_COMMAND));
    EXPECT_EQ(1, call(VOD_IS_MUTED));
    EXPECT_EQ(1, call(VOD_STOP));
    EXPECT_EQ(secondOwn, procedureOf(second));
}
