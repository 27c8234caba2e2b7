// Every command made before VOD_INIT, and after VOD_TEARDOWN, as qarnvod.h describes it: nothing
// crashes, nothing but the teardown's hook removal and a disc reaches a library, and each
// answers what the header says.
#include "host_fixture.h"
#include "import_hook.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

struct Row {
    const char* name;
    int command;
    intptr_t param1;
    intptr_t param2;
    int result;
};

char kSnapshotPath[] = "C:\\frame.bmp";

// In order: each row starts where the one before left the player. None reaches a library.
const Row kRows[] = {
    {"VOD_PLAY_FILE opens nothing", VOD_PLAY_FILE, 0, 1, 0}, // param1: the entry, set below
    {"VOD_PLAY", VOD_PLAY, 0, 0, 1},
    {"VOD_PAUSE", VOD_PAUSE, 0, 0, 1},
    {"VOD_SEEK", VOD_SEEK, 5, 0, 1},
    {"VOD_STOP has nothing to stop", VOD_STOP, 0, 0, 0},
    {"VOD_CLOSE", VOD_CLOSE, 0, 0, 1},
    {"VOD_SET_FULLSCREEN", VOD_SET_FULLSCREEN, 1, 0, 1},
    {"VOD_SET_VOLUME", VOD_SET_VOLUME, 30000, 30000, 1},
    {"VOD_SET_CHANNEL", VOD_SET_CHANNEL, VOD_CHANNEL_RIGHT, 0, 1},
    {"VOD_SET_MUTE records the flag", VOD_SET_MUTE, 1, 0, 1},
    {"VOD_SET_TIME_DISPLAY", VOD_SET_TIME_DISPLAY, 0, 0, 1},
    {"VOD_SET_BRIGHTNESS", VOD_SET_BRIGHTNESS, 200, 0, 1},
    {"VOD_SET_PLAYBACK_RATE", VOD_SET_PLAYBACK_RATE, 150, 0, 1},
    {"VOD_RELAYOUT", VOD_RELAYOUT, 0, 0, 1},
    {"VOD_NEXT moves the index only", VOD_NEXT, 0, 0, 1},
    {"VOD_RESTART", VOD_RESTART, 0, 0, 1},
    {"VOD_SELECT", VOD_SELECT, 0, 0, 1},
    {"VOD_LOAD_MENU", VOD_LOAD_MENU, 0, 0, 1},
    {"VOD_SNAPSHOT has no frame", VOD_SNAPSHOT, reinterpret_cast<intptr_t>(kSnapshotPath), 0, 0},
    {"VOD_GET_BUFFERING without an engine", VOD_GET_BUFFERING, -5, 0, -5},
    {"VOD_GET_POSITION with nothing open", VOD_GET_POSITION, -9, 0, -9},
    {"VOD_GET_WAVE_VOLUME without a mixer", VOD_GET_WAVE_VOLUME, 1, 2, 0},
};

// The windows the plug-in invalidates, as it calls InvalidateRect.
class InvalidatedWindows {
  public:
    explicit InvalidatedWindows(HMODULE plugin)
        : hook_(plugin, "user32.dll", "InvalidateRect", reinterpret_cast<void*>(&record)) {
        active = this;
    }
    ~InvalidatedWindows() { active = nullptr; }
    bool installed() const { return hook_.installed(); }
    const std::vector<HWND>& windows() const { return windows_; }

  private:
    using InvalidateFunction = BOOL(WINAPI*)(HWND, const RECT*, BOOL);
    static BOOL WINAPI record(HWND window, const RECT* rect, BOOL erase) {
        active->windows_.push_back(window);
        return reinterpret_cast<InvalidateFunction>(active->hook_.original())(window, rect, erase);
    }

    static InvalidatedWindows* active;
    ImportHook hook_;
    std::vector<HWND> windows_;
};

InvalidatedWindows* InvalidatedWindows::active = nullptr;

class StartupPreconditions : public HostTest {
  protected:
    // The list and the entry the rows use, in the host's writable memory.
    void runRows() {
        char list[] = "C:\\media\\a.mpg|C:\\media\\b.mpg";
        char entry[] = "C:\\media\\a.mpg";
        clearCalls();
        clearNotifications();
        EXPECT_EQ(0, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(list), 1))
            << "a list without an engine: kept, nothing opened";
        EXPECT_EQ(2, call(VOD_GET_COUNT));
        for (const Row& row : kRows) {
            const intptr_t param1 =
                row.command == VOD_PLAY_FILE ? reinterpret_cast<intptr_t>(entry) : row.param1;
            EXPECT_EQ(row.result, call(row.command, param1, row.param2)) << row.name;
            pump();
        }
        EXPECT_THAT(operations(), IsEmpty()) << "no library reached";
        EXPECT_THAT(notifications(), IsEmpty());
        EXPECT_EQ(0, call(VOD_IS_OPEN));
        EXPECT_EQ(0, call(VOD_IS_PLAYING));
        EXPECT_EQ(0, call(VOD_IS_FULLSCREEN));
        EXPECT_EQ(1, call(VOD_IS_MUTED));
        EXPECT_EQ(1, call(VOD_GET_TIME_DISPLAY)) << "kept without an engine";
        EXPECT_EQ(1, call(VOD_GET_INDEX)) << "VOD_SELECT 0 after VOD_NEXT";

        // A disc is the exception: the navigator is made, and a stop releases it again.
        clearCalls();
        EXPECT_EQ(1, call(VOD_OPEN_DVD));
        EXPECT_EQ(1, countOf(DOUBLE_CREATE_DVD));
        call(VOD_STOP);
        EXPECT_EQ(1, countOf(DOUBLE_DESTROY_DVD));
        EXPECT_EQ(0, call(VOD_HAS_VIDEO));

        // A teardown removes the file hook and releases nothing else, as often as it is made.
        for (int round = 0; round < 2; ++round) {
            clearCalls();
            EXPECT_EQ(1, call(VOD_TEARDOWN));
            EXPECT_THAT(operations(), ElementsAre("Tamsic.removeHook")) << "teardown " << round;
        }
    }
};

} // namespace

TEST_F(StartupPreconditions, BeforeStartUpTheCommandsKeepSettingsAndReachNoEngine) {
    // Without a host window nothing is drawn: a null window would repaint the whole desktop.
    InvalidatedWindows invalidated(plugin());
    ASSERT_TRUE(invalidated.installed());
    runRows();
    EXPECT_THAT(invalidated.windows(), IsEmpty());
}

TEST_F(StartupPreconditions, AfterTeardownTheCommandsKeepSettingsAndReachNoEngine) {
    ASSERT_TRUE(initPlayer());
    call(VOD_LOAD_MENU);
    char entry[] = "C:\\media\\a.mpg";
    ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(entry), 1));
    ASSERT_EQ(1, call(VOD_TEARDOWN));
    pump();
    runRows();
}
