// Mouse, keyboard and menu-command input of the video window, sent as real window messages to
// the "VODWINDOW" window (and to the host window, whose commands the plug-in forwards).
#include "host_fixture.h"

#include <string>
#include <vector>

namespace {

using Codes = std::vector<std::string>; // posted notifications as "code:value"
using Ops = std::vector<std::string>;

// These strings have the form built by posted(), so a whole sequence of notifications can be
// compared at once.
const std::string kPlaying = std::to_string(NOTIFY_PLAYING) + ":0";
const std::string kPaused = std::to_string(NOTIFY_PAUSED) + ":0";
const std::string kFullScreenOn = std::to_string(NOTIFY_FULLSCREEN) + ":1";
const std::string kFullScreenOff = std::to_string(NOTIFY_FULLSCREEN) + ":0";

HCURSOR systemCursor(LPCSTR id) {
    return LoadCursorA(nullptr, id);
}

// The thread's cursor display count, left as it was.
int cursorDisplayCount() {
    // ShowCursor returns the count after its change: a count of 0 yields 1 here, the second call
    // takes it back to 0, and 1 - 1 reports 0.
    int raised = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return raised - 1;
}

} // namespace

// Drives the video window directly with messages. A sent message has been handled when send()
// returns, so player state can be checked at once, whereas posted notifications appear only after
// the message loop has run, which posted() takes care of.
class VideoInput : public HostTest {
  protected:
    // Start-up and a 640 x 480 file (a picture: hasVideo), or an audio-only one with 0 x 0.
    void openFile(int autoPlay, int width = 640, int height = 480) {
        // A failing ASSERT leaves only openFile, not the calling test, which carries on with the
        // failure recorded.
        ASSERT_TRUE(initPlayer());
        // The size is scripted before the file is opened, so that it is already in place when the
        // plug-in opens it. A size of 0 x 0 stands for a file without a picture.
        doubles().pictureWidth = width;
        doubles().pictureHeight = height;
        static char entry[] = "C:\\media\\a.mpg";
        ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(entry), autoPlay));
        ASSERT_EQ(1, call(VOD_IS_OPEN));
        // Start-up and opening leave their own records. Dropping them lets tests compare complete
        // lists that hold only what their own input caused.
        clearCalls();
        clearNotifications();
    }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageA(videoWindow(), message, wParam, lParam);
    }

    // Codes (and values) of what was posted, once the host's loop has run.
    Codes posted() {
        // A posted notification is recorded only when the loop dispatches it, so without this pump
        // the list would miss whatever is still queued.
        pump();
        Codes codes;
        for (const Notification& n : notifications())
            if (!n.sent)
                codes.push_back(std::to_string(n.code) + ":" + std::to_string(n.value));
        return codes;
    }

    HWND fullScreenPopup() const { return findWindow(VOD_FULLSCREEN_WINDOW_CLASS); }
};

TEST_F(VideoInput, LeftClickAndSpaceToggleOnlyWhenClickToggleIsAllowed) {
    openFile(1);
    struct Gesture {
        const char* name;
        UINT message;
        WPARAM wParam;
        LRESULT resultWhenToggling; // the button is taken; the key goes on to DefWindowProc
    } gestures[] = {
        {"left button", WM_LBUTTONDOWN, MK_LBUTTON, 1},
        {"Space", WM_KEYDOWN, VK_SPACE, 0},
    };
    // Each round ends with the file playing again, which is the state the next gesture starts
    // from.
    for (const Gesture& g : gestures) {
        // The other two permissions do not open this gesture.
        call(VOD_SET_CLICK_TOGGLE, 0);
        call(VOD_SET_DBLCLICK_FULLSCREEN, 1);
        call(VOD_SET_CONTEXT_MENU, 1);
        clearCalls();
        clearNotifications();
        EXPECT_EQ(0, send(g.message, g.wParam)) << g.name << ": default handling";
        EXPECT_TRUE(operations().empty()) << g.name << " with click toggle off";
        EXPECT_EQ(1, call(VOD_IS_PLAYING)) << g.name;
        EXPECT_TRUE(posted().empty()) << g.name;

        call(VOD_SET_CLICK_TOGGLE, 1);
        // Starting from the arrow proves that the message itself set the hand, rather than an
        // earlier message having left it there.
        SetCursor(systemCursor(IDC_ARROW));
        EXPECT_EQ(g.resultWhenToggling, send(g.message, g.wParam)) << g.name;
        EXPECT_EQ(systemCursor(IDC_HAND), GetCursor()) << g.name << " shows the hand";
        EXPECT_EQ(0, call(VOD_IS_PLAYING)) << g.name << " pauses what plays";
        send(g.message, g.wParam);
        EXPECT_EQ(1, call(VOD_IS_PLAYING)) << g.name << " plays what is paused";
        // Neither permission calls nor state queries add to the log, so exactly the two toggles
        // remain. The extra parentheses keep the macro from splitting the braced list at its
        // comma.
        EXPECT_EQ((Ops{"Brastel.pause", "Brastel.play"}), operations()) << g.name;
        EXPECT_EQ((Codes{kPaused, kPlaying}), posted()) << g.name;
    }
}

TEST_F(VideoInput, MouseMoveAndButtonUpShowTheHandCursorWhateverThePermissions) {
    // No file is opened and no permission is granted here, so the hand cursor cannot depend on
    // either.
    ASSERT_TRUE(initPlayer());
    clearCalls();
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONUP}) {
        SetCursor(systemCursor(IDC_ARROW));
        send(message, 0, MAKELPARAM(10, 10));
        EXPECT_EQ(systemCursor(IDC_HAND), GetCursor()) << "message " << message;
    }
    EXPECT_TRUE(operations().empty());
    EXPECT_TRUE(posted().empty());
}

TEST_F(VideoInput, MouseMoveBringsBackTheCursorHiddenInFullScreen) {
    openFile(1);
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    // Taken after entering full screen, so that a later drop can come only from the idle hiding
    // and not from the switch itself.
    const int before = cursorDisplayCount();
    // The monitor hides the cursor on its first tick after three idle seconds, by 3.5 s.
    ASSERT_TRUE(pumpUntil([&] { return cursorDisplayCount() < before; }, 8000))
        << "the cursor was not hidden after three idle seconds in full screen";
    send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    // Windows shows the cursor while the display count is 0 or more, so the test asks for that
    // instead of an exact count.
    EXPECT_GE(cursorDisplayCount(), 0) << "the mouse moved: the cursor shows again";
    EXPECT_EQ(systemCursor(IDC_HAND), GetCursor());
}

TEST_F(VideoInput, EscapeLeavesFullScreenAndInsertFlipsTheTimeDisplay) {
    openFile(1);
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    ASSERT_NE(nullptr, fullScreenPopup());
    // Entering full screen posts a notification of its own. It must be dispatched before the
    // clearing, otherwise posted() would later return it ahead of the one for leaving.
    pump();
    clearNotifications();
    send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(0, call(VOD_IS_FULLSCREEN));
    EXPECT_EQ(host(), GetParent(videoWindow())) << "the video is back in the host window";
    EXPECT_EQ(nullptr, fullScreenPopup());
    EXPECT_EQ((Codes{kFullScreenOff}), posted());
    clearNotifications();
    send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_TRUE(posted().empty()) << "Escape outside full screen does nothing";

    clearCalls();
    // The time display starts at 1, so the first Insert gives 0 and the second gives 1 again. Each
    // press must also hand the new value to the engine as the second argument.
    for (int expected : {0, 1}) {
        send(WM_KEYDOWN, VK_INSERT);
        EXPECT_EQ(expected, call(VOD_GET_TIME_DISPLAY));
        const DoubleCall* control = lastCallTo(DOUBLE_ENGINE_CONTROL);
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(55, control->args[0]);
        EXPECT_EQ(expected, control->args[1]) << "the opposite of the time display";
        EXPECT_EQ(1, control->args[2]);
    }
    clearCalls();
    // The casts give all three keys one type, which the braced list needs for the loop to compile.
    for (WPARAM other : {WPARAM(VK_RETURN), WPARAM('A'), WPARAM(VK_F11)})
        send(WM_KEYDOWN, other);
    EXPECT_TRUE(operations().empty()) << "other keys do nothing";
    EXPECT_EQ(1, call(VOD_IS_PLAYING));
}

TEST_F(VideoInput, EscapeAndInsertNeedTheEngine) {
    ASSERT_TRUE(initPlayer());
    // Teardown takes the engine away but leaves the video window, so keys can still be delivered
    // to it.
    call(VOD_TEARDOWN);
    // A disc still plays in full screen without an engine.
    ASSERT_EQ(1, call(VOD_OPEN_DVD, 0));
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    ASSERT_NE(nullptr, fullScreenPopup());
    clearCalls();
    send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(1, call(VOD_IS_FULLSCREEN)) << "Escape needs the engine";
    EXPECT_EQ(fullScreenPopup(), GetParent(videoWindow()));
    send(WM_KEYDOWN, VK_INSERT);
    // 1 is the starting value, so it shows that Insert changed nothing.
    EXPECT_EQ(1, call(VOD_GET_TIME_DISPLAY)) << "Insert needs the engine";
    EXPECT_TRUE(operations().empty());
}

TEST_F(VideoInput, DoubleClickFlipsFullScreenAndRequestsPlay) {
    struct Case {
        const char* name;
        int width, height;
        bool picture;
    } cases[] = {{"a 640 x 480 file", 640, 480, true}, {"audio only", 0, 0, false}};
    for (const Case& c : cases) {
        // A fresh plug-in drops the double-click permission and the full-screen flag of the
        // previous case; the first check below relies on the permission being off. The host window
        // is replaced too, so host() has to be asked again each time.
        reloadPlugin();
        // Opened without auto-play, so the play call seen later can come only from the double
        // click.
        openFile(0, c.width, c.height);
        send(WM_LBUTTONDBLCLK);
        EXPECT_EQ(0, call(VOD_IS_FULLSCREEN)) << c.name << ": not allowed yet";
        EXPECT_TRUE(operations().empty()) << c.name;

        call(VOD_SET_DBLCLICK_FULLSCREEN, 1);
        send(WM_LBUTTONDBLCLK);
        // The flag and the popup are separate results. With 0 x 0 the flag still becomes 1, but no
        // popup is created and no full-screen notification is posted, leaving only the one for
        // playing.
        EXPECT_EQ(1, call(VOD_IS_FULLSCREEN)) << c.name << ": the flag flips even when refused";
        if (c.picture) {
            ASSERT_NE(nullptr, fullScreenPopup()) << c.name;
            EXPECT_EQ(fullScreenPopup(), GetParent(videoWindow())) << c.name;
        } else {
            EXPECT_EQ(nullptr, fullScreenPopup()) << c.name << ": no picture, no popup";
        }
        EXPECT_EQ((Ops{"Brastel.play"}), operations()) << c.name;
        // The order matters: full screen is announced before playing.
        EXPECT_EQ(c.picture ? (Codes{kFullScreenOn, kPlaying}) : (Codes{kPlaying}), posted())
            << c.name;

        clearCalls();
        clearNotifications();
        send(WM_LBUTTONDBLCLK);
        EXPECT_EQ(0, call(VOD_IS_FULLSCREEN)) << c.name;
        EXPECT_EQ(nullptr, fullScreenPopup()) << c.name;
        EXPECT_EQ(host(), GetParent(videoWindow())) << c.name;
        EXPECT_EQ((Ops{"Brastel.play"}), operations()) << c.name << ": play also when leaving";
        EXPECT_EQ(c.picture ? (Codes{kFullScreenOff, kPlaying}) : (Codes{kPlaying}), posted())
            << c.name;
    }
}

TEST_F(VideoInput, MenuCommandsActByTheLowWordAlsoThroughTheHostWindow) {
    // The file starts out not playing, so the 1 expected after the play command is a real change.
    openFile(0);
    struct Command {
        const char* name;
        UINT id;
        int op;          // DOUBLE_OP_NONE: no library call
        int argIndex;    // which argument carries `arg`
        intptr_t arg[2]; // by route
        int getter;      // 0: none
        // State carries over from the first route to the second, so toggles expect opposite
        // values. Mute passes 1 and reads back 1 on the first route, then passes 0 and reads 0 on
        // the second; play and pause expect the same both times.
        int afterFirst, afterSecond;
    } commands[] = {
        // clang-format off
        {"play", VOD_MENU_PLAY, DOUBLE_ENGINE_PLAY, 0, {0, 0}, VOD_IS_PLAYING, 1, 1},
        {"pause", VOD_MENU_PAUSE, DOUBLE_ENGINE_PAUSE, 0, {0, 0}, VOD_IS_PLAYING, 0, 0},
        {"left", VOD_MENU_CHANNEL_LEFT, DOUBLE_SET_CHANNEL_MODE, 0, {0, 0}, 0, 0, 0},
        {"right", VOD_MENU_CHANNEL_RIGHT, DOUBLE_SET_CHANNEL_MODE, 0, {1, 1}, 0, 0, 0},
        {"stereo", VOD_MENU_CHANNEL_STEREO, DOUBLE_SET_CHANNEL_MODE, 0, {2, 2}, 0, 0, 0},
        {"mixed", VOD_MENU_CHANNEL_MIXED, DOUBLE_SET_CHANNEL_MODE, 0, {3, 3}, 0, 0, 0},
        {"time", VOD_MENU_TIME_DISPLAY, DOUBLE_ENGINE_CONTROL, 0, {55, 55},
         VOD_GET_TIME_DISPLAY, 0, 1},
        {"mute", VOD_MENU_MUTE, DOUBLE_MIXER_SET_MUTE, 2, {1, 0}, VOD_IS_MUTED, 1, 0},
        {"full screen", VOD_MENU_FULLSCREEN, DOUBLE_OP_NONE, 0, {0, 0}, VOD_IS_FULLSCREEN, 1, 0},
        // clang-format on
    };
    // First straight to the video window, then to the host window with a code in the high word
    // (an accelerator's 1), which the plug-in forwards while a file is open.
    for (int route = 0; route < 2; ++route) {
        // Full screen is the last row, so the first route ends with it on, and the second route
        // runs in full screen until its own last command turns it off. With 1 in the high word,
        // wParam is the id plus 65536, which matches only if the low word alone is compared.
        for (const Command& c : commands) {
            const std::string what =
                std::string(c.name) + (route == 0 ? " to the video window" : " through the host");
            // Clearing for each command ensures that lastCallTo finds the call this command made,
            // not one from an earlier row or route.
            clearCalls();
            if (route == 0)
                send(WM_COMMAND, c.id);
            else
                SendMessageA(host(), WM_COMMAND, MAKEWPARAM(c.id, 1), 0);
            if (c.op != DOUBLE_OP_NONE) {
                const DoubleCall* made = lastCallTo(c.op);
                ASSERT_NE(nullptr, made) << what << ": " << double_op_name(c.op) << " not called";
                EXPECT_EQ(c.arg[route], made->args[c.argIndex]) << what;
            }
            if (c.getter != 0) {
                EXPECT_EQ(route == 0 ? c.afterFirst : c.afterSecond, call(c.getter)) << what;
            }
        }
    }
    clearCalls();
    // Stop is kept out of the table because it closes the file, and that ends the forwarding the
    // second route depends on.
    SendMessageA(host(), WM_COMMAND, MAKEWPARAM(VOD_MENU_STOP, 1), 0);
    EXPECT_EQ(0, call(VOD_IS_OPEN)) << "stop through the host";
    EXPECT_EQ(1, countOf(DOUBLE_ENGINE_CLOSE));

    // Nothing is open: the host's commands are its own again; the video window still acts.
    clearCalls();
    SendMessageA(host(), WM_COMMAND, VOD_MENU_CHANNEL_RIGHT, 0);
    EXPECT_EQ(0, countOf(DOUBLE_SET_CHANNEL_MODE)) << "not forwarded once the file is closed";
    // The same command now works when sent directly, so the 0 above was due to missing forwarding
    // and not to a dead command. The log is not cleared in between, so 1 is the total for both
    // attempts.
    send(WM_COMMAND, VOD_MENU_CHANNEL_RIGHT);
    EXPECT_EQ(1, countOf(DOUBLE_SET_CHANNEL_MODE));
}
