// The 500 ms monitor of an open file, driven by its real timer: the end of a file, segment
// playback, and the cursor that hides itself in full screen.
#include "host_fixture.h"

#include "closed/PlaybackEngine.h"

#include <string.h>

#include <string>

namespace {

// Long enough for several ticks on a slow machine; a passing wait ends at the first one.
constexpr int kTickWaitMs = 5000;

class Monitor : public HostTest {
  protected:
    // Entry 0 of a three-entry playlist, open and playing: a 640 x 480 file of 60 s.
    void openFirstEntry() {
        ASSERT_TRUE(initPlayer());
        // The plug-in splits the host's text in place: a fresh copy for every open.
        strcpy(list_, kList);
        ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(list_), 1));
        pump();
        clearNotifications();
        clearCalls();
    }

    std::vector<const DoubleCall*> controlCalls(int code) const {
        std::vector<const DoubleCall*> found;
        for (const DoubleCall* c : callsTo(DOUBLE_ENGINE_CONTROL))
            if (c->args[0] == code)
                found.push_back(c);
        return found;
    }
    // Each tick without a segment asks the engine whether the file ended.
    int endChecks() const { return static_cast<int>(controlCalls(ENGINE_AT_END).size()); }

    std::vector<const DoubleCall*> seeks() const {
        std::vector<const DoubleCall*> found;
        for (const DoubleCall* c : callsTo(DOUBLE_ENGINE_POSITION))
            if (c->args[1] == ENGINE_SEEK)
                found.push_back(c);
        return found;
    }
    // Each tick in a segment reads the position.
    int positionReads() const {
        int n = 0;
        for (const DoubleCall* c : callsTo(DOUBLE_ENGINE_POSITION))
            n += c->args[1] == ENGINE_TELL ? 1 : 0;
        return n;
    }

    // close, open and play in the order the engine saw them.
    std::vector<std::string> transportCalls() const {
        std::vector<std::string> found;
        for (const std::string& op : operations(DOUBLE_BRASTEL))
            if (op == "Brastel.close" || op == "Brastel.open" || op == "Brastel.play")
                found.push_back(op);
        return found;
    }

    bool waitForNotification(int code, size_t count = 1) {
        return pumpUntil([&] { return notificationsOf(code).size() >= count; }, kTickWaitMs);
    }
    // Lets at least `ticks` more ticks run, counted by what each one asks the engine.
    void waitTicks(int ticks, const std::function<int()>& counter) {
        const int target = counter() + ticks;
        ASSERT_TRUE(pumpUntil([&] { return counter() >= target; }, kTickWaitMs))
            << "the monitor stopped ticking";
    }

    static constexpr const char* kList =
        "C:\\media\\first.avi|C:\\media\\second.avi|C:\\media\\third.avi";
    char list_[64] = {};
};

// The cursor's display count of this thread, read without changing it.
int cursorCount() {
    int count = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return count - 1;
}

// The count is the thread's, not the plug-in's: put it back for the tests that follow.
struct CursorCountKeeper {
    const int count = cursorCount();
    ~CursorCountKeeper() {
        while (cursorCount() < count)
            ShowCursor(TRUE);
        while (cursorCount() > count)
            ShowCursor(FALSE);
    }
};

} // namespace

TEST_F(Monitor, EndOfFileLeavesFullScreenSendsEndedThenOpensTheNextEntry) {
    openFirstEntry();
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    struct AtEnded {
        int fullScreen = -1, open = -1, opens = -1, closes = -1, index = -1;
    } atEnded;
    onNotification(NOTIFY_ENDED, [&](const Notification&) {
        atEnded = {call(VOD_IS_FULLSCREEN), call(VOD_IS_OPEN), countOf(DOUBLE_ENGINE_OPEN),
                   countOf(DOUBLE_ENGINE_CLOSE), call(VOD_GET_INDEX)};
        doubles().atEnd = 0; // the next file has not ended
    });
    doubles().atEnd = 1;
    ASSERT_TRUE(waitForNotification(NOTIFY_OPENED)) << "the next entry did not open";

    ASSERT_EQ(1u, notificationsOf(NOTIFY_ENDED).size());
    const Notification ended = notificationsOf(NOTIFY_ENDED)[0];
    EXPECT_TRUE(ended.sent) << "NOTIFY_ENDED is sent";
    EXPECT_FALSE(ended.duringCall) << "it comes from the timer, not from a command";
    EXPECT_EQ(0, ended.value);
    EXPECT_EQ(0, atEnded.fullScreen) << "full screen is left before the host hears of the end";
    EXPECT_EQ(1, atEnded.open) << "the finished file is still open while the host handles it";
    EXPECT_EQ(0, atEnded.opens);
    EXPECT_EQ(0, atEnded.closes);
    EXPECT_EQ(1, atEnded.index);

    EXPECT_EQ("C:\\media\\second.avi", notificationsOf(NOTIFY_OPENED)[0].text);
    EXPECT_EQ(2, call(VOD_GET_INDEX));
    ASSERT_EQ(1, countOf(DOUBLE_ENGINE_OPEN));
    EXPECT_STREQ("C:\\media\\second.avi", lastCallTo(DOUBLE_ENGINE_OPEN)->text);
    ASSERT_NE(nullptr, lastCallTo(DOUBLE_ENGINE_CLOSE)) << "the finished file was not closed";
    EXPECT_LT(lastCallTo(DOUBLE_ENGINE_CLOSE)->sequence, lastCallTo(DOUBLE_ENGINE_OPEN)->sequence);
    EXPECT_EQ(1, countOf(DOUBLE_ENGINE_PLAY)) << "the next entry plays";
    std::vector<Notification> fullScreen = notificationsOf(NOTIFY_FULLSCREEN);
    ASSERT_FALSE(fullScreen.empty());
    EXPECT_EQ(0, fullScreen.back().value);
}

// Nothing follows the finished file when auto-next is off or the last entry ends without loop:
// the file stays open, and the host hears of the end again on every tick.
TEST_F(Monitor, WhenNothingFollowsEndedComesOnEveryTickAndTheFileStaysOpen) {
    const struct {
        const char* name;
        int autoNext;
        int entry; // played when the end comes
    } cases[] = {
        {"auto-next off", 0, 0},
        {"last entry without loop", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openFirstEntry();
        call(VOD_SET_AUTO_NEXT, c.autoNext);
        if (c.entry != 0)
            call(VOD_SELECT, c.entry);
        pump();
        clearCalls();
        clearNotifications();
        doubles().atEnd = 1;
        ASSERT_TRUE(waitForNotification(NOTIFY_ENDED, 2)) << "NOTIFY_ENDED is repeated every tick";
        for (const Notification& n : notificationsOf(NOTIFY_ENDED))
            EXPECT_TRUE(n.sent);
        EXPECT_EQ(0, countOf(DOUBLE_ENGINE_OPEN));
        EXPECT_EQ(0, countOf(DOUBLE_ENGINE_CLOSE));
        EXPECT_TRUE(notificationsOf(NOTIFY_OPENED).empty());
        EXPECT_EQ(1, call(VOD_IS_OPEN));
        EXPECT_EQ(c.entry + 1, call(VOD_GET_INDEX));
        reloadPlugin();
    }
}

TEST_F(Monitor, AtTheEndOfTheLastEntryLoopWrapsToTheFirst) {
    openFirstEntry();
    call(VOD_SET_LOOP, 1);
    call(VOD_SELECT, 2);
    pump();
    clearCalls();
    clearNotifications();
    onNotification(NOTIFY_ENDED, [&](const Notification&) { doubles().atEnd = 0; });
    doubles().atEnd = 1;
    ASSERT_TRUE(waitForNotification(NOTIFY_OPENED)) << "entry 0 did not open";

    EXPECT_EQ(1u, notificationsOf(NOTIFY_ENDED).size());
    EXPECT_EQ("C:\\media\\first.avi", notificationsOf(NOTIFY_OPENED)[0].text);
    EXPECT_EQ(1, call(VOD_GET_INDEX));
    EXPECT_EQ((std::vector<std::string>{"Brastel.close", "Brastel.open", "Brastel.play"}),
              transportCalls())
        << "the last entry closed, the first opened and played";
}

TEST_F(Monitor, HostThatStopsInsideEndedGetsNoNextEntry) {
    for (int command : {VOD_STOP, VOD_TEARDOWN}) {
        SCOPED_TRACE(command == VOD_STOP ? "VOD_STOP in NOTIFY_ENDED"
                                         : "VOD_TEARDOWN in NOTIFY_ENDED");
        openFirstEntry();
        onNotification(NOTIFY_ENDED, [&](const Notification&) { call(command); });
        doubles().atEnd = 1;
        ASSERT_TRUE(waitForNotification(NOTIFY_ENDED));
        pump(1100); // two more ticks' time: the timer is gone
        EXPECT_EQ(1u, notificationsOf(NOTIFY_ENDED).size());
        EXPECT_EQ(0, countOf(DOUBLE_ENGINE_OPEN)) << "no next entry after the host stopped";
        EXPECT_TRUE(notificationsOf(NOTIFY_OPENED).empty());
        EXPECT_EQ(0, call(VOD_IS_OPEN));
        reloadPlugin();
    }
}

TEST_F(Monitor, TickInsideEndedMovesOnOnceOnly) {
    // A host that runs a message loop while it handles the end (a message box, say) lets the
    // next tick run inside: that one moves on, and the outer one must not move on again.
    openFirstEntry();
    int depth = 0;
    onNotification(NOTIFY_ENDED, [&](const Notification&) {
        if (++depth == 1) {
            pumpUntil([&] { return countOf(DOUBLE_ENGINE_OPEN) > 0; }, kTickWaitMs);
        } else {
            doubles().atEnd = 0;
        }
    });
    doubles().atEnd = 1;
    ASSERT_TRUE(waitForNotification(NOTIFY_OPENED));
    waitTicks(2, [&] { return endChecks(); });
    EXPECT_EQ(2u, notificationsOf(NOTIFY_ENDED).size());
    EXPECT_EQ(1, countOf(DOUBLE_ENGINE_OPEN)) << "moved on twice for one end";
    EXPECT_EQ(2, call(VOD_GET_INDEX));
    EXPECT_EQ("C:\\media\\second.avi", notificationsOf(NOTIFY_OPENED)[0].text);
}

namespace {

struct WrapCase {
    const char* name;
    uint32_t end;
    int32_t positionMs;
    uint32_t endAfterWrap; // at most the length
};

const WrapCase kWrapCases[] = {
    {"segment 0..20 at 20 s", 20, 20000, 20},
    {"segment 0..100 of a 60 s file at 60 s", 100, 60000, 60},
};

} // namespace

TEST_F(Monitor, SegmentFromZeroRestartsTheEntryAndTellsTheHost) {
    for (const WrapCase& c : kWrapCases) {
        SCOPED_TRACE(c.name);
        openFirstEntry();
        call(VOD_SET_RANGE_START, 0);
        call(VOD_SET_RANGE_END, c.end);
        call(VOD_SET_RANGE_MODE, 1);
        // Back inside the segment once the entry is open again.
        onNotification(NOTIFY_SEGMENT_RESTARTED,
                       [&](const Notification&) { doubles().positionMs = 10000; });
        doubles().positionMs = c.positionMs;
        ASSERT_TRUE(waitForNotification(NOTIFY_SEGMENT_RESTARTED));

        const Notification restarted = notificationsOf(NOTIFY_SEGMENT_RESTARTED)[0];
        EXPECT_FALSE(restarted.sent) << "code 4 is posted";
        EXPECT_EQ(static_cast<intptr_t>(c.endAfterWrap), restarted.value);
        EXPECT_EQ((std::vector<std::string>{"Brastel.close", "Brastel.open", "Brastel.play"}),
                  transportCalls())
            << "reopened and played";
        EXPECT_STREQ("C:\\media\\first.avi", lastCallTo(DOUBLE_ENGINE_OPEN)->text);
        EXPECT_EQ(1, call(VOD_GET_RANGE_MODE));

        // The segment is the same again: inside it nothing wraps, and a seek past its end goes
        // to its start.
        waitTicks(1, [&] { return positionReads(); });
        EXPECT_EQ(1u, notificationsOf(NOTIFY_SEGMENT_RESTARTED).size());
        clearCalls();
        call(VOD_SEEK, c.endAfterWrap + 5);
        ASSERT_EQ(1u, seeks().size());
        EXPECT_EQ(0, seeks()[0]->args[0]);
        reloadPlugin();
    }
}

TEST_F(Monitor, SegmentLaterInTheFileSeeksBackToItsStart) {
    openFirstEntry();
    call(VOD_SET_RANGE_START, 30);
    call(VOD_SET_RANGE_END, 40);
    call(VOD_SET_RANGE_MODE, 1);
    doubles().positionMs = 41000;
    ASSERT_TRUE(pumpUntil([&] { return !seeks().empty(); }, kTickWaitMs));
    EXPECT_EQ(30000, seeks()[0]->args[0]);
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_CLOSE));
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_OPEN));
    pump();
    EXPECT_TRUE(notifications().empty()) << "seeking back tells the host nothing";

    // Inside the segment the monitor leaves playback alone.
    doubles().positionMs = 35000;
    clearCalls();
    waitTicks(1, [&] { return positionReads(); });
    EXPECT_TRUE(seeks().empty());
}

TEST_F(Monitor, CursorHidesAfterThreeIdleSecondsInFullScreen) {
    CursorCountKeeper keeper;
    openFirstEntry();
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    HWND video = videoWindow();
    const DWORD moved = GetTickCount();
    SendMessageA(video, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    ASSERT_GE(cursorCount(), 0);

    waitTicks(3, [&] { return endChecks(); });
    if (GetTickCount() - moved < 3000) { // a very slow machine may have gone past the limit
        EXPECT_GE(cursorCount(), 0) << "hidden after only " << GetTickCount() - moved << " ms";
    }
    ASSERT_TRUE(pumpUntil([] { return cursorCount() < 0; }, kTickWaitMs)) << "never hidden";
    EXPECT_GE(GetTickCount() - moved, 2990u) << "hidden before 3 s without mouse activity";

    // Leaving full screen does not bring it back; moving the mouse over the video does.
    call(VOD_SET_FULLSCREEN, 0);
    EXPECT_LT(cursorCount(), 0);
    SendMessageA(video, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_GE(cursorCount(), 0);
}
