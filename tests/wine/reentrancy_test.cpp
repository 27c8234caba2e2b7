// Hosts that call back into the plug-in from inside its notifications and its error box: the
// plug-in must go on with what the host left, touch no engine it has released and start no file
// that is no longer open.
#include "host_fixture.h"
#include "import_hook.h"

#include "closed/PlaybackEngine.h"

#include <gmock/gmock.h>

#include <string.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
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
    // The log read as a story: no call reaches an engine, mixer or navigator that is not alive
    // (the doubles mark it: released before, a second release included, or never made), and
    // play is asked for only while a file is open in the engine.
    void expectConsistentLog(const std::string& name) {
        bool fileOpen = false;
        EXPECT_EQ(0, doubles().notAliveCalls)
            << name << ": calls asked of an engine, mixer or navigator not alive";
        for (int i = 0; i < doubles().logCount; ++i) {
            const DoubleCall& c = doubles().log[i];
            EXPECT_EQ(0, c.notAlive)
                << name << ": " << double_op_name(c.op) << " of "
                << (c.self != nullptr ? c.self : reinterpret_cast<const void*>(c.args[0]))
                << ", which is not alive (library call " << i << ")";
            switch (c.op) {
            case DOUBLE_DESTROY_ENGINE:
                fileOpen = false;
                break;
            case DOUBLE_ENGINE_OPEN:
                fileOpen = fileOpen || engineAccepts(c.text);
                break;
            case DOUBLE_ENGINE_CLOSE:
                fileOpen = false;
                break;
            case DOUBLE_ENGINE_PLAY:
                EXPECT_TRUE(fileOpen) << name << ": play asked with no file open";
                break;
            }
        }
        EXPECT_EQ(fileOpen ? 1 : 0, call(VOD_IS_OPEN)) << name << ": the player and the engine "
                                                       << "disagree on whether a file is open";
    }

    // What the script has the engine answer to an open of path.
    bool engineAccepts(const char* path) {
        for (const DoubleOpenResult& r : doubles().openResults)
            if (r.path[0] != 0 && strcmp(r.path, path) == 0)
                return r.result != 0;
        return doubles().result[DOUBLE_ENGINE_OPEN] != 0;
    }

    // Navigators made and not yet released.
    int discsHeld() const { return countOf(DOUBLE_CREATE_DVD) - countOf(DOUBLE_DESTROY_DVD); }

    // The player's own picture of itself hangs together. A picture without an open file is
    // DVD mode.
    void expectConsistentPlayer(const std::string& name, LONG_PTR ownProcedure) {
        const bool open = call(VOD_IS_OPEN) == 1;
        const bool dvdMode = !open && call(VOD_HAS_VIDEO) == 1;
        if (call(VOD_IS_PLAYING)) {
            EXPECT_TRUE(open || dvdMode) << name << ": playing with nothing open";
        }
        const bool subclassed = GetWindowLongPtrA(host(), GWLP_WNDPROC) != ownProcedure;
        EXPECT_EQ(open || dvdMode, subclassed)
            << name << ": host subclass and open file or disc disagree";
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
    int fullScreen = 0;
};

const intptr_t kNotify = HostTest::kNotifyMessage;

// The host opens a three-entry list with auto-play and acts inside NOTIFY_OPENED of entry 0,
// before the plug-in has started it. Each row expects something that only the host's action
// makes: with no action, a.mpg alone opens and plays, in the window.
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
    {"full screen", {{VOD_SET_FULLSCREEN, 1, 0}}, {"a.mpg"}, 1, 1, 1, 1},
};

// What the host does from one of its own timers while the error box is up.
ReentrancyTest* actingInsideTheBox = nullptr;
HostCall insideTheBox = {0, 0, 0};

void CALLBACK actFromHostTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (actingInsideTheBox != nullptr)
        actingInsideTheBox->make(insideTheBox);
}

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

        EXPECT_TRUE(done) << c.name << ": the host never got to act";
        EXPECT_THAT(openedPaths(), ElementsAreArray(c.opened)) << c.name;
        EXPECT_EQ(c.isOpen, call(VOD_IS_OPEN)) << c.name;
        EXPECT_EQ(c.isPlaying, call(VOD_IS_PLAYING)) << c.name;
        EXPECT_EQ(c.plays, countOf(DOUBLE_ENGINE_PLAY)) << c.name;
        EXPECT_EQ(c.fullScreen, call(VOD_IS_FULLSCREEN)) << c.name;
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
    ASSERT_TRUE(pumpUntil([&] { return !notificationsOf(NOTIFY_ENDED).empty(); }, 5000));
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

// A stop or a new list made while the failure chain's box is up ends the chain after that box:
// a list of 300 entries that cannot be opened no longer holds the host for five minutes.
TEST_F(Reentrancy, StopOrNewListWhileTheErrorBoxIsUpEndsTheChain) {
    struct Case {
        const char* name;
        HostCall inside;
        std::vector<std::string> opened;
        int isOpen;
    };
    const Case cases[] = {
        {"stop", {VOD_STOP, 0, 0}, {"e0.mpg"}, 0},
        {"close", {VOD_CLOSE, 0, 0}, {"e0.mpg"}, 0},
        {"new list", {VOD_SET_PLAYLIST, 0, 1, "d.mpg|e.mpg"}, {"e0.mpg", "d.mpg"}, 1},
    };
    std::string list;
    for (int i = 0; i < 300; ++i)
        list += (i ? "|e" : "e") + std::to_string(i) + ".mpg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reloadPlugin();
        buffers_.clear();
        ASSERT_TRUE(initPlayer());
        doubles().result[DOUBLE_ENGINE_OPEN] = 0;
        strcpy(doubles().openResults[0].path, "d.mpg");
        doubles().openResults[0].result = 1;
        actingInsideTheBox = this;
        insideTheBox = c.inside;
        UINT_PTR timer = SetTimer(nullptr, 0, 300, actFromHostTimer);
        EXPECT_EQ(0, make({VOD_SET_PLAYLIST, 0, 1, list.c_str()}));
        KillTimer(nullptr, timer);
        actingInsideTheBox = nullptr;
        EXPECT_THAT(openedPaths(), ElementsAreArray(c.opened)) << "the chain ended after one box";
        EXPECT_EQ(c.isOpen, call(VOD_IS_OPEN));
        expectConsistentLog(c.name);
    }
}

// Found by the soak: a new list whose first entry is empty opens nothing and stops nothing. Set
// from inside an open, it left that open abandoned half way, the file marked open without its
// subclass or monitor; the open goes on instead (the list's failure chain would end).
TEST_F(Reentrancy, AnEmptyNewListInsideAnOpenLetsTheOpenFinish) {
    ASSERT_TRUE(initPlayer());
    const LONG_PTR own = GetWindowLongPtrA(host(), GWLP_WNDPROC);
    bool done = false;
    onDoubleCall(DOUBLE_ENGINE_CONTROL, [&](const DoubleCall& c) {
        if (done || c.args[0] != ENGINE_LENGTH_MS)
            return;
        done = true;
        make({VOD_SET_PLAYLIST, 0, 1, ""});
    });
    EXPECT_EQ(1, make({VOD_PLAY_FILE, 0, 1, "a.mpg"}));
    ASSERT_TRUE(done);
    EXPECT_EQ(1, call(VOD_IS_OPEN));
    EXPECT_EQ(1, call(VOD_IS_PLAYING));
    EXPECT_EQ(1, call(VOD_GET_COUNT)) << "the new list is there";
    expectConsistentPlayer("empty list inside the open", own);
    clearCalls();
    EXPECT_TRUE(pumpUntil([&] { return countOf(DOUBLE_ENGINE_CONTROL) > 0; }, 5000))
        << "the monitor runs";
}

// ---- Host code inside every library call -------------------------------------------------------
// Any library operation may run the host's code before it returns (a library that waits pumps
// messages), and the host may then stop, tear down, open another file or a disc, or move on.
// One table: each operation that a multi-step command, a navigator message or a monitor tick
// makes, with each of those host actions made from inside it. The host's action is the last
// thing that happens to the player: what the host sees right after it, it still sees after the
// outer operation has returned, and the outer operation asks the libraries for nothing more
// (beyond closing or releasing what it had made itself and nobody else knows of).

class LibraryReentrancy;

namespace {

// Where the operation starts. Every start has the list a|b|c, set before start-up so that
// nothing is opened for it, and looping on, so that a move always moves. TornDown: started and
// torn down again, so that a start-up makes everything anew in a host window it knows.
enum class Start { TornDown, Ready, FileOpen, DvdOpen };

using OuterFn = void (*)(LibraryReentrancy&);

struct InsideCall {
    const char* name;
    Start start;
    OuterFn outer; // starts the operation
    int op;        // the host acts inside the first call of op made by it
    int code;      // Brastel.control: the first call with this control code; else -1
    // DVD work that a file opened beside it does not end: it goes on after the host's file.
    bool dvdWork = false;
};

struct HostAction {
    const char* name;
    void (*act)(LibraryReentrancy&);
};

} // namespace

class LibraryReentrancy : public ReentrancyTest {
  public:
    explicit LibraryReentrancy(const InsideCall& row) : row_(row) {}
    void TestBody() override;

    int command(int code, intptr_t p1 = 0, intptr_t p2 = 0) { return call(code, p1, p2); }
    int commandWithText(int code, const char* text, intptr_t p2 = 0) {
        return make({code, 0, p2, text});
    }
    bool engineKept() { return call(VOD_QUERY_44, kNoEngine) != kNoEngine; }
    // Pumps until the host has acted inside the operation (a tick of the monitor).
    void untilTheHostActed() {
        EXPECT_TRUE(pumpUntil([&] { return acted_; }, 3000)) << "the monitor never got there";
    }
    void titleChange() { navigatorSends(4135); }
    DoubleControl& script() { return doubles(); }

    // Right after each action: the action did what it says, as far as the player allows it.
    void expectActionDone(const std::string& action) {
        const std::string what = std::string(row_.name) + " / " + action;
        if (action == "teardown" || action == "stop") {
            EXPECT_EQ(0, call(VOD_IS_OPEN)) << what;
            EXPECT_EQ(0, call(VOD_IS_PLAYING)) << what;
            EXPECT_EQ(0, discsOfThePlayer()) << what;
        }
        if (action == "teardown") {
            EXPECT_FALSE(engineKept()) << what;
        }
        if (action == "a disc") {
            EXPECT_EQ(1, discsOfThePlayer()) << what;
            EXPECT_EQ(1, call(VOD_HAS_VIDEO)) << what << ": DVD mode fully entered";
            EXPECT_EQ(0, call(VOD_IS_OPEN)) << what;
        }
        if ((action == "another file" || action == "next") && engineKept()) {
            const DoubleCall* open = lastCallTo(DOUBLE_ENGINE_OPEN);
            ASSERT_NE(nullptr, open) << what;
            const int index = call(VOD_GET_INDEX) - 1;
            EXPECT_EQ(action == "next" ? kEntries[index] : "x.mpg", std::string(open->text))
                << what;
            EXPECT_EQ(1, call(VOD_IS_OPEN)) << what;
            EXPECT_EQ(1, call(VOD_IS_PLAYING)) << what;
        }
    }

  protected:
    static constexpr intptr_t kNoEngine = -7;

    // Inside createDvd, the navigator being made is not the player's yet.
    int discsOfThePlayer() const {
        return discsHeld() - (row_.op == DOUBLE_CREATE_DVD && !outerReturned_ ? 1 : 0);
    }
    static constexpr const char* kEntries[3] = {"a.mpg", "b.mpg", "c.mpg"};

    void prepare(Start start) {
        char list[] = "a.mpg|b.mpg|c.mpg";
        ASSERT_EQ(0, call(VOD_SET_PLAYLIST, text(list), 1)) << "no engine yet: nothing opens";
        call(VOD_SET_LOOP, 1);
        ASSERT_TRUE(initPlayer());
        if (start == Start::TornDown) {
            call(VOD_TEARDOWN);
        }
        if (start == Start::FileOpen) {
            ASSERT_EQ(1, call(VOD_NEXT));
            ASSERT_EQ(1, call(VOD_IS_PLAYING)) << "b.mpg plays";
        }
        if (start == Start::DvdOpen) {
            ASSERT_EQ(1, commandWithText(VOD_OPEN_DVD, "D:\\disc"));
            ASSERT_EQ(1, call(VOD_HAS_VIDEO)) << "the disc plays";
        }
        pump();
    }

    // What the host can see of the player.
    std::string view() {
        HWND video = videoWindow();
        RECT r = video != nullptr ? childRect(video) : RECT{};
        std::ostringstream s;
        s << "open " << call(VOD_IS_OPEN) << ", playing " << call(VOD_IS_PLAYING) << ", picture "
          << call(VOD_HAS_VIDEO) << ", full screen " << call(VOD_IS_FULLSCREEN) << ", length "
          << call(VOD_GET_DURATION) << ", index " << call(VOD_GET_INDEX) << ", size "
          << call(VOD_GET_VIDEO_SIZE) << ", muted " << call(VOD_IS_MUTED) << ", engine "
          << engineKept() << ", discs " << discsOfThePlayer() << ", subclassed "
          << (GetWindowLongPtrA(host(), GWLP_WNDPROC) != ownProcedure_) << ", video "
          << (video != nullptr && IsWindowVisible(video)) << " at " << r.left << "," << r.top << " "
          << r.right - r.left << "x" << r.bottom - r.top;
        return s.str();
    }

    // Calls logged from `from` on: only closing the engine's file or releasing an object that
    // nothing ever used (made for the overtaken operation) may come after the host's action.
    void expectNothingAskedAfter(int from, const std::string& what) {
        std::set<const void*> used;
        for (int i = 0; i < doubles().logCount; ++i)
            if (doubles().log[i].self != nullptr)
                used.insert(doubles().log[i].self);
        for (int i = from; i < doubles().logCount; ++i) {
            const DoubleCall& c = doubles().log[i];
            const bool release = c.op == DOUBLE_DESTROY_ENGINE || c.op == DOUBLE_DESTROY_MIXER ||
                                 c.op == DOUBLE_DESTROY_DVD;
            if (c.op == DOUBLE_ENGINE_CLOSE)
                continue;
            if (release && used.count(reinterpret_cast<const void*>(c.args[0])) == 0)
                continue;
            ADD_FAILURE() << what << ": " << double_op_name(c.op)
                          << " asked after the host's own action";
        }
    }

    void expectOnePopupAtMost(const std::string& what) {
        int popups = 0;
        for (HWND w = FindWindowExA(nullptr, nullptr, "TempWndProc", nullptr); w != nullptr;
             w = FindWindowExA(nullptr, w, "TempWndProc", nullptr))
            ++popups;
        EXPECT_EQ(call(VOD_IS_FULLSCREEN), popups) << what << ": full-screen popups";
    }

    // The plug-in's pauses in an open (the buffering count-up's 100 ms steps) only yield here:
    // nothing of the host or the libraries runs while the plug-in sleeps, and this table checks
    // the order of calls, not time. A row opens up to five files in each of its five cases.
    static void WINAPI yieldInstead(DWORD) { SwitchToThread(); }

    void runCase(const HostAction& action) {
        const InsideCall& row = row_;
        const std::string what = std::string(row.name) + " / " + action.name;
        SCOPED_TRACE(what);
        reloadPlugin();
        // Before the next reload: the hook writes the plug-in's import table back when it goes.
        ImportHook noPauses(plugin(), "kernel32.dll", "Sleep",
                            reinterpret_cast<void*>(&yieldInstead));
        ASSERT_TRUE(noPauses.installed()) << "the plug-in imports Sleep";
        buffers_.clear();
        ownProcedure_ = GetWindowLongPtrA(host(), GWLP_WNDPROC);
        prepare(row.start);
        if (HasFatalFailure())
            return;
        acted_ = false;
        std::string afterAction;
        int mark = 0;
        outerReturned_ = false;
        onDoubleCall(row.op, [&](const DoubleCall& c) {
            if (acted_ || (row.code >= 0 && c.args[0] != row.code))
                return;
            acted_ = true;
            action.act(*this);
            doubles().atEnd = 0; // a tick's host has dealt with the end
            doubles().positionMs = 0;
            expectActionDone(action.name);
            afterAction = view();
            mark = doubles().logCount;
        });
        row.outer(*this);
        outerReturned_ = true;
        ASSERT_TRUE(acted_) << what << ": the operation never reached " << double_op_name(row.op);
        if (row.dvdWork && std::string(action.name) == "another file") {
            EXPECT_EQ(1, discsOfThePlayer()) << what << ": the disc goes on beside the file";
            EXPECT_EQ(1, call(VOD_HAS_VIDEO)) << what;
            EXPECT_EQ(1, call(VOD_IS_OPEN)) << what;
            EXPECT_EQ(1, call(VOD_IS_PLAYING)) << what;
        } else {
            expectNothingAskedAfter(mark, what);
            EXPECT_EQ(afterAction, view()) << what << ": the outer operation changed the player "
                                           << "after the host's own action";
        }
        expectConsistentLog(what);
        expectConsistentPlayer(what, ownProcedure_);
        expectOnePopupAtMost(what);
        EXPECT_LE(discsHeld(), 1) << what << ": a navigator nobody will release";

        // And it still stops as always.
        onDoubleCall(DOUBLE_OP_NONE, nullptr);
        call(VOD_STOP);
        EXPECT_EQ(0, call(VOD_IS_OPEN)) << what;
        EXPECT_EQ(0, discsHeld()) << what;
        expectConsistentLog(what + ", then stopped");
    }

    const InsideCall& row_;
    LONG_PTR ownProcedure_ = 0;
    bool acted_ = false;
    bool outerReturned_ = false;
};

namespace {

const HostAction kHostActions[] = {
    {"teardown", [](LibraryReentrancy& t) { t.command(VOD_TEARDOWN); }},
    {"stop", [](LibraryReentrancy& t) { t.command(VOD_STOP); }},
    // With a file open, the first request only stops it; the host asks again.
    {"another file",
     [](LibraryReentrancy& t) {
         t.commandWithText(VOD_PLAY_FILE, "x.mpg", 1);
         if (t.command(VOD_IS_OPEN) == 0)
             t.commandWithText(VOD_PLAY_FILE, "x.mpg", 1);
     }},
    {"a disc", [](LibraryReentrancy& t) { t.commandWithText(VOD_OPEN_DVD, "E:\\other"); }},
    {"next", [](LibraryReentrancy& t) { t.command(VOD_NEXT); }},
};

void playFile(LibraryReentrancy& t) {
    t.commandWithText(VOD_PLAY_FILE, "a.mpg", 1);
}
void setPlaylist(LibraryReentrancy& t) {
    t.commandWithText(VOD_SET_PLAYLIST, "a.mpg|b.mpg|c.mpg", 1);
}
void openDvd(LibraryReentrancy& t) {
    t.commandWithText(VOD_OPEN_DVD, "D:\\disc");
}
void titleChange(LibraryReentrancy& t) {
    t.titleChange();
}
void stop(LibraryReentrancy& t) {
    t.command(VOD_STOP);
}
void next(LibraryReentrancy& t) {
    t.command(VOD_NEXT);
}
void restart(LibraryReentrancy& t) {
    t.command(VOD_RESTART);
}
void endOfFileTick(LibraryReentrancy& t) {
    t.script().atEnd = 1;
    t.untilTheHostActed();
}
void segmentTick(LibraryReentrancy& t) {
    t.command(VOD_SET_RANGE_START, 0);
    t.command(VOD_SET_RANGE_END, 20);
    t.command(VOD_SET_RANGE_MODE, 1);
    t.script().positionMs = 25000; // past the segment's end: the tick restarts the entry
    t.untilTheHostActed();
}
void init(LibraryReentrancy& t) {
    t.command(VOD_INIT, 0, HostTest::kNotifyMessage);
}
void teardown(LibraryReentrancy& t) {
    t.command(VOD_TEARDOWN);
}
void mute(LibraryReentrancy& t) {
    t.command(VOD_SET_MUTE, 1);
}
void waveVolume(LibraryReentrancy& t) {
    t.command(VOD_GET_WAVE_VOLUME, 1, 2);
}
void channel(LibraryReentrancy& t) {
    t.command(VOD_SET_CHANNEL, 1);
}
void timeDisplay(LibraryReentrancy& t) {
    t.command(VOD_SET_TIME_DISPLAY, 0);
}
void picture53(LibraryReentrancy& t) {
    t.command(VOD_SET_PICTURE_53, 200);
}
void pause(LibraryReentrancy& t) {
    t.command(VOD_PAUSE);
}
void play(LibraryReentrancy& t) {
    t.command(VOD_PLAY);
}
void seek(LibraryReentrancy& t) {
    t.command(VOD_SEEK, 10);
}
void position(LibraryReentrancy& t) {
    t.command(VOD_GET_POSITION, 5);
}
void snapshot(LibraryReentrancy& t) {
    t.commandWithText(VOD_SNAPSHOT, "C:\\snapshot.bmp");
}

const InsideCall kInsideCalls[] = {
    {"PlayFile_Open", Start::Ready, playFile, DOUBLE_ENGINE_OPEN, -1},
    {"PlayFile_PictureSize", Start::Ready, playFile, DOUBLE_ENGINE_CONTROL, 22},
    {"PlayFile_Length", Start::Ready, playFile, DOUBLE_ENGINE_CONTROL, 19},
    {"PlayFile_PictureLevel", Start::Ready, playFile, DOUBLE_ENGINE_CONTROL, 52},
    {"PlayFile_Unmute", Start::Ready, playFile, DOUBLE_MIXER_SET_MUTE, -1},
    {"PlayFile_Play", Start::Ready, playFile, DOUBLE_ENGINE_PLAY, -1},
    {"SetPlaylist_Open", Start::Ready, setPlaylist, DOUBLE_ENGINE_OPEN, -1},
    {"OpenDvd_CreateDvd", Start::Ready, openDvd, DOUBLE_CREATE_DVD, -1, true},
    {"OpenDvd_Init", Start::Ready, openDvd, DOUBLE_DVD_INIT, -1, true},
    {"OpenDvd_SetPath", Start::Ready, openDvd, DOUBLE_DVD_SET_PATH, -1, true},
    {"OpenDvd_Play", Start::Ready, openDvd, DOUBLE_DVD_PLAY, -1, true},
    {"OpenDvd_Attributes", Start::Ready, openDvd, DOUBLE_DVD_GET_VIDEO_ATTRIBUTES, -1, true},
    {"OpenDvd_FillTitles", Start::Ready, openDvd, DOUBLE_DVD_FILL_TITLE_MENU, -1, true},
    {"OpenDvd_FillChapters", Start::Ready, openDvd, DOUBLE_DVD_FILL_CHAPTER_MENU, -1, true},
    {"OpenDvd_TotalTime", Start::Ready, openDvd, DOUBLE_DVD_TOTAL_TIME, -1, true},
    {"OpenDvd_CloseTheFile", Start::FileOpen, openDvd, DOUBLE_ENGINE_CLOSE, -1},
    {"TitleChange_TotalTime", Start::DvdOpen, titleChange, DOUBLE_DVD_TOTAL_TIME, -1, true},
    {"TitleChange_FillSubtitles", Start::DvdOpen, titleChange, DOUBLE_DVD_FILL_SUBTITLE_MENU, -1,
     true},
    {"TitleChange_FillAudio", Start::DvdOpen, titleChange, DOUBLE_DVD_FILL_AUDIO_MENU, -1, true},
    {"Stop_Close", Start::FileOpen, stop, DOUBLE_ENGINE_CLOSE, -1},
    {"Stop_DestroyDvd", Start::DvdOpen, stop, DOUBLE_DESTROY_DVD, -1},
    {"Next_Close", Start::FileOpen, next, DOUBLE_ENGINE_CLOSE, -1},
    {"Next_Open", Start::FileOpen, next, DOUBLE_ENGINE_OPEN, -1},
    {"Next_PictureSize", Start::FileOpen, next, DOUBLE_ENGINE_CONTROL, 22},
    {"Next_Length", Start::FileOpen, next, DOUBLE_ENGINE_CONTROL, 19},
    {"Next_PictureLevel", Start::FileOpen, next, DOUBLE_ENGINE_CONTROL, 52},
    {"Next_Unmute", Start::FileOpen, next, DOUBLE_MIXER_SET_MUTE, -1},
    {"Next_Play", Start::FileOpen, next, DOUBLE_ENGINE_PLAY, -1},
    {"Restart_Close", Start::FileOpen, restart, DOUBLE_ENGINE_CLOSE, -1},
    {"Restart_Open", Start::FileOpen, restart, DOUBLE_ENGINE_OPEN, -1},
    {"Restart_Play", Start::FileOpen, restart, DOUBLE_ENGINE_PLAY, -1},
    {"EndOfFileTick_AtEnd", Start::FileOpen, endOfFileTick, DOUBLE_ENGINE_CONTROL, 32},
    {"SegmentTick_Position", Start::FileOpen, segmentTick, DOUBLE_ENGINE_POSITION, -1},
    {"Init_ChannelMode", Start::TornDown, init, DOUBLE_SET_CHANNEL_MODE, -1},
    {"Init_InstallHook", Start::TornDown, init, DOUBLE_INSTALL_HOOK, -1},
    {"Init_CreateEngine", Start::TornDown, init, DOUBLE_CREATE_ENGINE, -1},
    {"Init_CreateMixer", Start::TornDown, init, DOUBLE_CREATE_MIXER, -1},
    {"Init_MixerInit", Start::TornDown, init, DOUBLE_MIXER_INIT, -1},
    {"Init_EngineInit", Start::TornDown, init, DOUBLE_ENGINE_INIT, -1},
    {"Teardown_Close", Start::FileOpen, teardown, DOUBLE_ENGINE_CLOSE, -1},
    {"Teardown_DestroyMixer", Start::FileOpen, teardown, DOUBLE_DESTROY_MIXER, -1},
    {"Teardown_DestroyEngine", Start::FileOpen, teardown, DOUBLE_DESTROY_ENGINE, -1},
    {"Teardown_RemoveHook", Start::FileOpen, teardown, DOUBLE_REMOVE_HOOK, -1},
    {"Mute_SetMute", Start::FileOpen, mute, DOUBLE_MIXER_SET_MUTE, -1},
    {"WaveVolume_GetVolume", Start::FileOpen, waveVolume, DOUBLE_MIXER_GET_VOLUME, -1},
    {"Channel_ChannelMode", Start::FileOpen, channel, DOUBLE_SET_CHANNEL_MODE, -1},
    {"TimeDisplay_Control", Start::FileOpen, timeDisplay, DOUBLE_ENGINE_CONTROL, 55},
    {"PictureLevel53_Control", Start::FileOpen, picture53, DOUBLE_ENGINE_CONTROL, 53},
    {"Pause_Pause", Start::FileOpen, pause, DOUBLE_ENGINE_PAUSE, -1},
    {"Play_Play", Start::FileOpen, play, DOUBLE_ENGINE_PLAY, -1},
    {"Seek_Position", Start::FileOpen, seek, DOUBLE_ENGINE_POSITION, -1},
    {"Position_Position", Start::FileOpen, position, DOUBLE_ENGINE_POSITION, -1},
    {"Snapshot_Snapshot", Start::FileOpen, snapshot, DOUBLE_ENGINE_SNAPSHOT, -1},
    {"DvdSeek_TotalTime", Start::DvdOpen, seek, DOUBLE_DVD_TOTAL_TIME, -1, true},
    {"DvdPosition_CurrentTime", Start::DvdOpen, position, DOUBLE_DVD_CURRENT_TIME, -1, true},
    {"DvdPause_Pause", Start::DvdOpen, pause, DOUBLE_DVD_PAUSE, -1, true},
};

} // namespace

void LibraryReentrancy::TestBody() {
    for (const HostAction& action : kHostActions) {
        runCase(action);
        if (HasFatalFailure())
            return;
    }
}

// One test per row, so that the rows can run side by side.
const bool kInsideCallsRegistered = [] {
    for (const InsideCall& row : kInsideCalls) {
        testing::RegisterTest("LibraryReentrancy", row.name, nullptr, nullptr, __FILE__, __LINE__,
                              [&row]() -> HostTest* { return new LibraryReentrancy(row); });
    }
    return true;
}();

// The navigator may send the video window its title-change and end messages from inside any of
// its own operations, while the plug-in is in the middle of entering, using or leaving DVD mode.
TEST_F(Reentrancy, NavigatorMessagesFromInsideItsOwnOperations) {
    enum Phase { Entering, TitleChange, Leaving };
    struct Case {
        Phase phase;
        int op;
    };
    const Case cases[] = {
        {Entering, DOUBLE_DVD_INIT},
        {Entering, DOUBLE_DVD_SET_PATH},
        {Entering, DOUBLE_DVD_PLAY},
        {Entering, DOUBLE_DVD_GET_VIDEO_ATTRIBUTES},
        {Entering, DOUBLE_DVD_FILL_TITLE_MENU},
        {Entering, DOUBLE_DVD_FILL_CHAPTER_MENU},
        {Entering, DOUBLE_DVD_TOTAL_TIME},
        {TitleChange, DOUBLE_DVD_TOTAL_TIME},
        {TitleChange, DOUBLE_DVD_FILL_SUBTITLE_MENU},
        {TitleChange, DOUBLE_DVD_FILL_AUDIO_MENU},
        {Leaving, DOUBLE_DESTROY_DVD},
    };
    const char* const phases[] = {"entering", "title change", "leaving"};
    for (const Case& c : cases) {
        for (UINT message : {4135u, 4136u}) {
            const std::string name = std::string(phases[c.phase]) + ", " + double_op_name(c.op) +
                                     ", " + std::to_string(message);
            SCOPED_TRACE(name);
            reloadPlugin();
            const LONG_PTR own = GetWindowLongPtrA(host(), GWLP_WNDPROC);
            ASSERT_TRUE(initPlayer());
            const char disc[] = "D:\\disc";
            if (c.phase != Entering) {
                ASSERT_EQ(1, call(VOD_OPEN_DVD, text(disc)));
                pump();
                clearNotifications();
            }
            clearCalls();
            DoubleMessage& m = doubles().messages[0];
            m = DoubleMessage{c.op, 1, message, 0, videoWindow(), 0, 0};
            switch (c.phase) {
            case Entering:
                call(VOD_OPEN_DVD, text(disc));
                break;
            case TitleChange:
                navigatorSends(4135);
                break;
            case Leaving:
                call(VOD_STOP);
                break;
            }
            m.op = DOUBLE_OP_NONE;
            pump();

            const int titles = static_cast<int>(notificationsOf(NOTIFY_DVD_TITLE).size());
            const int ends = static_cast<int>(notificationsOf(NOTIFY_ENDED).size());
            EXPECT_EQ(message == 4136 ? 1 : 0, ends) << "the end is posted once, whenever";
            if (c.phase == Leaving) {
                EXPECT_EQ(0, titles) << "no title change for a navigator on its way out";
                EXPECT_EQ(0, call(VOD_HAS_VIDEO));
            } else {
                EXPECT_EQ(0, countOf(DOUBLE_DESTROY_DVD)) << "the navigator stays";
                EXPECT_EQ(1, call(VOD_HAS_VIDEO)) << "DVD mode entered all the same";
                const int expectedTitles = (c.phase == TitleChange ? 1 : 0) + (message == 4135);
                EXPECT_EQ(expectedTitles, titles);
            }
            expectConsistentLog(name);
            expectConsistentPlayer(name, own);
        }
    }
}
