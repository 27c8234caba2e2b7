// Hosts that call back into the plug-in from inside its notifications and its error box: the
// plug-in must go on with what the host left, touch no engine it has released and start no file
// that is no longer open.
#include "host_fixture.h"

#include "closed/PlaybackEngine.h"

#include <gmock/gmock.h>

#include <string.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using testing::ElementsAreArray;

namespace {

// One command the host makes from inside a notification. A text, when given, is param1; it is
// copied into a writable buffer first (VOD_SET_PLAYLIST splits it in place).
struct HostCall {
    int command;
    intptr_t param1;
    intptr_t param2;
    const char* text = nullptr;
};

class ReentrancyTest : public HostTest {
  protected:
    intptr_t text(const char* s) { return reinterpret_cast<intptr_t>(s); }

  public:
    int make(const HostCall& c) {
        if (c.text == nullptr)
            return call(c.command, c.param1, c.param2);
        buffers_.emplace_back(c.text);
        return call(c.command, text(&buffers_.back()[0]), c.param2);
    }

  protected:
    // The log read as a story: no call reaches an engine after it was released, and play is
    // asked for only while a file is open in the engine.
    void expectConsistentLog(const std::string& name) {
        std::set<const void*> released;
        bool fileOpen = false;
        for (int i = 0; i < doubles().logCount; ++i) {
            const DoubleCall& c = doubles().log[i];
            if (c.op == DOUBLE_DESTROY_ENGINE) {
                released.insert(reinterpret_cast<const void*>(c.args[0]));
                fileOpen = false;
            }
            if (c.library == DOUBLE_BRASTEL && c.self != nullptr) {
                EXPECT_EQ(0u, released.count(c.self))
                    << name << ": " << double_op_name(c.op) << " on a released engine";
            }
            if (c.op == DOUBLE_ENGINE_OPEN)
                fileOpen = true;
            if (c.op == DOUBLE_ENGINE_CLOSE)
                fileOpen = false;
            if (c.op == DOUBLE_ENGINE_PLAY) {
                EXPECT_TRUE(fileOpen) << name << ": play asked with no file open";
            }
        }
        EXPECT_EQ(fileOpen ? 1 : 0, call(VOD_IS_OPEN)) << name << ": the player and the engine "
                                                       << "disagree on whether a file is open";
    }

    // The player's own picture of itself hangs together.
    void expectConsistentPlayer(const std::string& name, LONG_PTR ownProcedure) {
        const int open = call(VOD_IS_OPEN);
        if (call(VOD_IS_PLAYING)) {
            EXPECT_EQ(1, open) << name << ": playing with nothing open";
        }
        const bool subclassed = GetWindowLongPtrA(host(), GWLP_WNDPROC) != ownProcedure;
        EXPECT_EQ(open == 1, subclassed) << name << ": host subclass and open file disagree";
    }

    std::vector<std::string> openedPaths() const {
        std::vector<std::string> paths;
        for (const DoubleCall* c : callsTo(DOUBLE_ENGINE_OPEN))
            paths.push_back(c->text);
        return paths;
    }

    std::vector<std::string> buffers_;
};

struct OpenedCase {
    const char* name;
    std::vector<HostCall> inside; // made from inside the first NOTIFY_OPENED
    std::vector<std::string> opened;
    int isOpen;
    int isPlaying;
    int plays;
};

const intptr_t kNotify = HostTest::kNotifyMessage;

// The host opens a three-entry list with auto-play and acts inside NOTIFY_OPENED of entry 0,
// before the plug-in has started it.
const OpenedCase kOpenedCases[] = {
    {"stop", {{VOD_STOP, 0, 0}}, {"a.mpg"}, 0, 0, 0},
    {"next", {{VOD_NEXT, 0, 0}}, {"a.mpg", "b.mpg"}, 1, 1, 1},
    {"restart", {{VOD_RESTART, 0, 0}}, {"a.mpg", "a.mpg"}, 1, 1, 1},
    {"another file", {{VOD_PLAY_FILE, 0, 1, "x.mpg"}}, {"a.mpg"}, 0, 0, 0},
    // The second call opens x without auto-play: nobody may start it.
    {"another file twice",
     {{VOD_PLAY_FILE, 0, 0, "x.mpg"}, {VOD_PLAY_FILE, 0, 0, "x.mpg"}},
     {"a.mpg", "x.mpg"},
     1,
     0,
     0},
    {"new playlist", {{VOD_SET_PLAYLIST, 0, 1, "d.mpg|e.mpg"}}, {"a.mpg"}, 0, 0, 0},
    {"stop and new playlist",
     {{VOD_STOP, 0, 0}, {VOD_SET_PLAYLIST, 0, 0, "d.mpg|e.mpg"}},
     {"a.mpg", "d.mpg"},
     1,
     0,
     0},
    {"teardown", {{VOD_TEARDOWN, 0, 0}}, {"a.mpg"}, 0, 0, 0},
    {"teardown, start-up and a file",
     {{VOD_TEARDOWN, 0, 0}, {VOD_INIT, 0, kNotify}, {VOD_PLAY_FILE, 0, 0, "x.mpg"}},
     {"a.mpg", "x.mpg"},
     1,
     0,
     0},
    {"full screen", {{VOD_SET_FULLSCREEN, 1, 0}}, {"a.mpg"}, 1, 1, 1},
};

// Set while a test wants the host to tear the player down from one of its own timers.
ReentrancyTest* tearingDown = nullptr;

void CALLBACK tearDownFromHostTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (tearingDown != nullptr)
        tearingDown->make({VOD_TEARDOWN, 0, 0});
}

} // namespace

using Reentrancy = ReentrancyTest;

TEST_F(Reentrancy, HostCommandsInsideOpenedLeaveAConsistentPlayer) {
    for (const OpenedCase& c : kOpenedCases) {
        reloadPlugin();
        buffers_.clear();
        ASSERT_TRUE(initPlayer()) << c.name;
        const LONG_PTR ownProcedure = GetWindowLongPtrA(host(), GWLP_WNDPROC);
        bool done = false;
        onNotification(NOTIFY_OPENED, [&](const Notification&) {
            if (done)
                return;
            done = true;
            for (const HostCall& inside : c.inside)
                make(inside);
        });
        char list[] = "a.mpg|b.mpg|c.mpg";
        EXPECT_EQ(1, call(VOD_SET_PLAYLIST, text(list), 1)) << c.name;
        pump();

        EXPECT_THAT(openedPaths(), ElementsAreArray(c.opened)) << c.name;
        EXPECT_EQ(c.isOpen, call(VOD_IS_OPEN)) << c.name;
        EXPECT_EQ(c.isPlaying, call(VOD_IS_PLAYING)) << c.name;
        EXPECT_EQ(c.plays, countOf(DOUBLE_ENGINE_PLAY)) << c.name;
        expectConsistentLog(c.name);
        expectConsistentPlayer(c.name, ownProcedure);

        // And it still stops as always.
        call(VOD_SET_FULLSCREEN, 0);
        call(VOD_STOP);
        EXPECT_EQ(0, call(VOD_IS_OPEN)) << c.name;
        expectConsistentLog(c.name);
    }
}

TEST_F(Reentrancy, HostMovingOnInsideEndedIsNotMovedAgain) {
    initPlayer();
    char list[] = "a.mpg|b.mpg|c.mpg";
    ASSERT_EQ(1, call(VOD_SET_PLAYLIST, text(list), 1));
    clearCalls();
    // The host handles the end itself: it moves on at once.
    onNotification(NOTIFY_ENDED, [&](const Notification&) {
        doubles().atEnd = 0;
        call(VOD_NEXT);
    });
    doubles().atEnd = 1;
    ASSERT_TRUE(pumpUntil([&] { return !notificationsOf(NOTIFY_ENDED).empty(); }, 1500));
    pump(100);
    EXPECT_THAT(openedPaths(), ElementsAreArray({"b.mpg"})) << "one move, the host's";
    EXPECT_EQ(2, call(VOD_GET_INDEX));
    EXPECT_EQ(1, call(VOD_IS_PLAYING));
    expectConsistentLog("next inside ended");
}

TEST_F(Reentrancy, TeardownWhileTheErrorBoxIsUpEndsTheChainWithoutTheEngine) {
    initPlayer();
    doubles().result[DOUBLE_ENGINE_OPEN] = 0;
    // The host tears the player down from one of its own timers while the box is up.
    tearingDown = this;
    UINT_PTR timer = SetTimer(nullptr, 0, 300, tearDownFromHostTimer);
    char list[] = "a.mpg|b.mpg|c.mpg";
    EXPECT_EQ(0, call(VOD_SET_PLAYLIST, text(list), 1));
    KillTimer(nullptr, timer);
    tearingDown = nullptr;
    EXPECT_THAT(openedPaths(), ElementsAreArray({"a.mpg"})) << "no engine to try the rest";
    EXPECT_EQ(1, countOf(DOUBLE_DESTROY_ENGINE));
    EXPECT_EQ(0, call(VOD_IS_OPEN));
    expectConsistentLog("teardown inside the error box");
}
