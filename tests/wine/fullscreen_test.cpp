// Full screen as a host sees it: the popup over the screen, where the video window goes and comes
// back to, the notification, the menu's check mark, and the requests that are refused or lost.
#include "host_fixture.h"

#include "closed/PlaybackEngine.h"

#include <string>

namespace {

// Xvfb's screen in the test environment (tools/wine-env.sh).
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

bool itemChecked(HMENU menu, UINT command) {
    return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

int popupsOnScreen() {
    int n = 0;
    for (HWND w = FindWindowExA(nullptr, nullptr, "TempWndProc", nullptr); w != nullptr;
         w = FindWindowExA(nullptr, w, "TempWndProc", nullptr))
        ++n;
    return n;
}

std::string windowText(HWND window) {
    char text[600] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

RECT screenRect(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

::testing::AssertionResult placedAt(const RECT& r, int x, int y, int width, int height) {
    if (r.left == x && r.top == y && r.right - r.left == width && r.bottom - r.top == height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the video window is at (" << r.left << ", " << r.top << ") " << r.right - r.left
           << " x " << r.bottom - r.top << ", expected (" << x << ", " << y << ") " << width
           << " x " << height;
}

class FullScreen : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(kScreenWidth, GetSystemMetrics(SM_CXSCREEN)) << "tests expect a 1280x1024 screen";
        ASSERT_EQ(kScreenHeight, GetSystemMetrics(SM_CYSCREEN))
            << "tests expect a 1280x1024 screen";
    }

    // A host of 1024 x 768 that reserves its bar, with the context menu loaded and allowed, and
    // a 1920 x 1080 file open and playing.
    void openWideFile() {
        resizeHost(1024, 768);
        ASSERT_TRUE(initPlayer(1));
        call(VOD_LOAD_MENU);
        call(VOD_SET_CONTEXT_MENU, 1);
        doubles().pictureWidth = 1920;
        doubles().pictureHeight = 1080;
        ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(list_), 1));
    }

    // The check mark of the full-screen item as the user would see it; -1 when no menu showed.
    int fullScreenItemChecked() {
        int checked = -1;
        inspectContextMenu(
            [&](HMENU menu) { checked = itemChecked(menu, VOD_MENU_FULLSCREEN) ? 1 : 0; });
        return checked;
    }

    std::vector<Notification> fullScreenNotifications() {
        pump();
        return notificationsOf(NOTIFY_FULLSCREEN);
    }

    char list_[64] = "C:\\media\\wide.avi|C:\\media\\second.avi";
};

} // namespace

TEST_F(FullScreen, MovesTheVideoIntoATopmostPopupAndBackToTheWindowedLayout) {
    openWideFile();
    // The popup's title stays the text the host handed over, also after moving on.
    ASSERT_EQ(1, call(VOD_NEXT));
    HWND video = videoWindow();
    ASSERT_NE(nullptr, video);
    EXPECT_EQ(host(), GetParent(video));
    EXPECT_TRUE(placedAt(childRect(video), 0, 79, 1024, 575)) << "windowed, bar reserved";
    EXPECT_EQ(0, fullScreenItemChecked());
    clearNotifications();

    EXPECT_EQ(1, call(VOD_SET_FULLSCREEN, 5));
    EXPECT_EQ(1, call(VOD_IS_FULLSCREEN));
    HWND popup = findWindow("TempWndProc");
    ASSERT_NE(nullptr, popup) << "no full-screen window";
    EXPECT_EQ(popup, GetParent(video));
    EXPECT_EQ(nullptr, GetParent(popup));
    EXPECT_EQ("C:\\media\\wide.avi", windowText(popup));
    EXPECT_EQ(static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              GetWindowLongA(popup, GWL_STYLE));
    EXPECT_EQ(WS_EX_TOPMOST, GetWindowLongA(popup, GWL_EXSTYLE)) << "topmost, nothing else";
    EXPECT_TRUE(placedAt(screenRect(popup), 0, 0, kScreenWidth, kScreenHeight))
        << "the popup covers the screen";
    // 16:9 across the screen's width, centred, no bar reserved in full screen.
    EXPECT_TRUE(placedAt(screenRect(video), 0, 152, 1280, 719));
    EXPECT_TRUE(IsWindowVisible(video));

    WNDCLASSEXA popupClass = {};
    popupClass.cbSize = sizeof popupClass;
    ASSERT_TRUE(GetClassInfoExA(plugin(), "TempWndProc", &popupClass));
    HICON moduleIcon = LoadIconA(plugin(), MAKEINTRESOURCEA(VOD_RESOURCE_ICON));
    ASSERT_NE(nullptr, moduleIcon);
    EXPECT_EQ(static_cast<UINT>(CS_DBLCLKS), popupClass.style);
    EXPECT_EQ(moduleIcon, popupClass.hIcon);
    EXPECT_EQ(moduleIcon, popupClass.hIconSm);
    EXPECT_EQ(nullptr, popupClass.hCursor);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(COLOR_WINDOWTEXT + 1), popupClass.hbrBackground);
    EXPECT_EQ(nullptr, popupClass.lpszMenuName);
    EXPECT_EQ(0, popupClass.cbClsExtra);
    EXPECT_EQ(0, popupClass.cbWndExtra);

    std::vector<Notification> entered = fullScreenNotifications();
    ASSERT_EQ(1u, entered.size());
    EXPECT_EQ(5, entered[0].value) << "the requested value as passed, not 1";
    EXPECT_FALSE(entered[0].sent) << "NOTIFY_FULLSCREEN is posted";
    EXPECT_EQ(1, fullScreenItemChecked());
    clearNotifications();

    EXPECT_EQ(1, call(VOD_SET_FULLSCREEN, 0));
    EXPECT_EQ(0, call(VOD_IS_FULLSCREEN));
    EXPECT_FALSE(IsWindow(popup)) << "the popup is destroyed on leaving";
    EXPECT_EQ(host(), GetParent(video));
    EXPECT_TRUE(placedAt(childRect(video), 0, 79, 1024, 575)) << "back with reserve and shift";
    std::vector<Notification> left = fullScreenNotifications();
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(0, left[0].value);
    EXPECT_FALSE(left[0].sent);
    EXPECT_EQ(0, fullScreenItemChecked());
}

TEST_F(FullScreen, IsRefusedWithoutAPicture) {
    ASSERT_TRUE(initPlayer());
    EXPECT_EQ(1, call(VOD_SET_FULLSCREEN, 1)) << "nothing open";
    doubles().pictureWidth = 0;
    doubles().pictureHeight = 0;
    char entry[] = "C:\\media\\song.mp3";
    ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(entry), 1));
    ASSERT_EQ(0, call(VOD_HAS_VIDEO));
    EXPECT_EQ(1, call(VOD_SET_FULLSCREEN, 1)) << "audio only";
    EXPECT_EQ(0, call(VOD_IS_FULLSCREEN));
    EXPECT_EQ(nullptr, findWindow("TempWndProc"));
    EXPECT_TRUE(fullScreenNotifications().empty()) << "a refused request posts nothing";
}

TEST_F(FullScreen, PopupPassesKeysToTheVideoWindowAndEscapeLeaves) {
    openWideFile();
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    HWND popup = findWindow("TempWndProc");
    ASSERT_NE(nullptr, popup);
    pump();
    clearNotifications();
    clearCalls();

    // Insert reaches the video window's key handling: the time display goes off.
    SendMessageA(popup, WM_KEYDOWN, VK_INSERT, 0x00520001);
    pump();
    const DoubleCall* display = lastCallTo(DOUBLE_ENGINE_CONTROL);
    ASSERT_NE(nullptr, display) << "Insert in the popup did not reach the video window";
    EXPECT_EQ(ENGINE_TIME_DISPLAY, display->args[0]);
    EXPECT_EQ(0, display->args[1]);
    EXPECT_EQ(0, call(VOD_GET_TIME_DISPLAY));

    SendMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    EXPECT_EQ(1, call(VOD_IS_FULLSCREEN)) << "the key is posted on, not handled in the popup";
    pump();
    EXPECT_EQ(0, call(VOD_IS_FULLSCREEN)) << "Escape in the popup leaves full screen";
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(host(), GetParent(videoWindow()));
    std::vector<Notification> left = fullScreenNotifications();
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(0, left[0].value);
}

TEST_F(FullScreen, StopLeavesFullScreenBeforeClosingTheFile) {
    openWideFile();
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    HWND popup = findWindow("TempWndProc");
    ASSERT_NE(nullptr, popup);
    pump();
    clearNotifications();

    bool popupGoneAtClose = false;
    HWND parentAtClose = nullptr;
    onDoubleCall(DOUBLE_ENGINE_CLOSE, [&](const DoubleCall&) {
        popupGoneAtClose = !IsWindow(popup);
        parentAtClose = GetParent(videoWindow());
    });
    EXPECT_EQ(1, call(VOD_STOP));
    EXPECT_TRUE(popupGoneAtClose) << "the popup was still there when the engine closed the file";
    EXPECT_EQ(host(), parentAtClose);
    EXPECT_EQ(nullptr, findWindow("TempWndProc"));
    EXPECT_EQ(0, call(VOD_IS_FULLSCREEN));
    EXPECT_FALSE(IsWindowVisible(videoWindow())) << "stop hides the video window";
    pump();
    ASSERT_EQ(1u, notifications().size()) << "leaving full screen is all the stop tells the host";
    std::vector<Notification> left = fullScreenNotifications();
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(0, left[0].value);
    EXPECT_FALSE(left[0].sent);
}

TEST_F(FullScreen, LeaveRequestAfterTheHostIsGoneChangesNothing) {
    openWideFile();
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    HWND popup = findWindow("TempWndProc");
    ASSERT_NE(nullptr, popup);
    HWND video = videoWindow();
    pump();
    clearNotifications();

    ASSERT_TRUE(DestroyWindow(host()));
    EXPECT_EQ(1, call(VOD_SET_FULLSCREEN, 0));
    EXPECT_EQ(1, call(VOD_IS_FULLSCREEN));
    EXPECT_TRUE(IsWindow(popup)) << "the popup stays";
    EXPECT_EQ(popup, GetParent(video)) << "the video window stays in the popup";
    EXPECT_TRUE(placedAt(screenRect(video), 0, 152, 1280, 719)) << "not laid out again";
    EXPECT_TRUE(fullScreenNotifications().empty()) << "posted to a window that is gone: lost";
    EXPECT_EQ(1, fullScreenItemChecked()) << "the check mark stays as it was";
}

// A request to enter while in full screen keeps the one popup: a second one would be left behind,
// screen-sized, topmost and black, when the video goes back. And an unload in full screen leaves
// no window of the plug-in's, whose procedure would then point into the freed module.
TEST_F(FullScreen, EnteringAgainKeepsOnePopupAndTheUnloadLeavesNone) {
    openWideFile();
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    HWND popup = findWindow("TempWndProc");
    ASSERT_NE(nullptr, popup);
    call(VOD_SET_FULLSCREEN, 5);
    SendMessageA(videoWindow(), WM_COMMAND, VOD_MENU_FULLSCREEN, 0); // leaves
    SendMessageA(videoWindow(), WM_COMMAND, VOD_MENU_FULLSCREEN, 0); // enters
    call(VOD_SET_FULLSCREEN, 1);
    EXPECT_EQ(1, popupsOnScreen());
    popup = findWindow("TempWndProc");
    EXPECT_EQ(popup, GetParent(videoWindow()));
    EXPECT_TRUE(placedAt(screenRect(videoWindow()), 0, 152, 1280, 719));

    call(VOD_SET_FULLSCREEN, 0);
    EXPECT_EQ(0, popupsOnScreen()) << "leaving once takes the popup away";
    EXPECT_EQ(host(), GetParent(videoWindow()));

    call(VOD_SET_FULLSCREEN, 1);
    call(VOD_SET_FULLSCREEN, 1);
    ASSERT_TRUE(FreeLibrary(plugin()));
    ASSERT_EQ(nullptr, GetModuleHandleA("qarnvod.dll"));
    EXPECT_EQ(0, popupsOnScreen());
    EXPECT_EQ(nullptr, FindWindowExA(host(), nullptr, "VODWINDOW", nullptr));
    pump(100);
    EXPECT_TRUE(DestroyWindow(host()));
}

// Found by the soak: a start-up made in full screen puts a new video window in the host while
// the earlier one still sits in the popup. Leaving full screen destroyed that earlier window
// with the popup, under the engine that still drew into it; every video window goes back first.
TEST_F(FullScreen, LeavingAfterAStartUpInFullScreenDestroysNoVideoWindow) {
    openWideFile();
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    HWND first = videoWindow();
    HWND popup = findWindow("TempWndProc");
    ASSERT_EQ(popup, GetParent(first));

    ASSERT_TRUE(initPlayer(1));
    call(VOD_SET_FULLSCREEN, 0);
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_TRUE(IsWindow(first)) << "the window the file plays in outlives the popup";
    EXPECT_EQ(host(), GetParent(first));
    EXPECT_EQ(0, popupsOnScreen());
}
