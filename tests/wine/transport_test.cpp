// Play, pause, stop, restart, seek and position of a file, as a host sees them: the results,
// the notifications and the engine calls they make.
#include "host_fixture.h"

#include "closed/PlaybackEngine.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

class TransportTest : public HostTest {
  protected:
    intptr_t text(const char* s) { return reinterpret_cast<intptr_t>(s); }

    // A 640 x 480 file of `lengthMs` open, auto-play as given, log and notifications cleared.
    void openFile(int autoPlay = 0, int32_t lengthMs = 60000) {
        // Set before the command, so that the engine already reports this length while the file is
        // being opened.
        doubles().lengthMs = lengthMs;
        // A failed ASSERT leaves only this helper; the calling test goes on without an open file.
        ASSERT_EQ(1, call(VOD_PLAY_FILE, text("C:\\media\\a.mpg"), autoPlay));
        clearCalls();
        clearNotifications();
    }
    std::vector<int> codesOf(const std::vector<Notification>& list) const {
        std::vector<int> codes;
        for (const Notification& n : list)
            codes.push_back(n.code);
        return codes;
    }
    // Notifications after the host's loop has run.
    std::vector<int> notifiedCodes() {
        // Posted notifications reach the host only when its messages are dispatched, so the list
        // would lack them without this step.
        pump();
        return codesOf(notifications());
    }
    bool allPosted() const {
        // True for an empty list as well, so the tests check the expected codes first.
        return std::all_of(notifications().begin(), notifications().end(),
                           [](const Notification& n) { return !n.sent; });
    }
    bool monitorTicks(int withinMs) {
        return pumpUntil(
            [&] {
                // The monitor shows itself by asking the engine whether it is at its end. The
                // whole log is searched, so an old query counts too: clear the calls before using
                // this. It returns as soon as one is found, and false only after `withinMs`.
                for (const DoubleCall* c : callsTo(DOUBLE_ENGINE_CONTROL))
                    if (c->args[0] == ENGINE_AT_END)
                        return true;
                return false;
            },
            withinMs);
    }
    LONG_PTR hostProcedure() const { return GetWindowLongPtrA(host(), GWLP_WNDPROC); }
    // Clearly red pixels where the status line goes.
    int redNearBottomLeft() const {
        int red = 0;
        for (int y = kHostHeight - 20; y < kHostHeight; ++y)
            for (int x = 20; x < 140; ++x) {
                COLORREF c = pixel(x, y);
                // Covers 20 rows of 120 columns, 2400 pixels in all. The limits let the softened
                // edges of red text count, while white or grey fails on green and blue.
                red += GetRValue(c) >= 192 && GetGValue(c) <= 96 && GetBValue(c) <= 96 ? 1 : 0;
            }
        return red;
    }
};

} // namespace

using Transport = TransportTest;

TEST_F(Transport, PlayAndPauseReachTheEngineOnlyWithSomethingToPlay) {
    initPlayer();
    clearCalls();
    EXPECT_EQ(1, call(VOD_PLAY));
    EXPECT_EQ(1, call(VOD_PAUSE));
    EXPECT_TRUE(notifiedCodes().empty()) << "nothing open: nothing to tell";
    EXPECT_TRUE(operations(DOUBLE_BRASTEL).empty());

    openFile(0);
    EXPECT_EQ(1, call(VOD_PAUSE));
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_PAUSE)) << "not playing: nothing to pause";
    EXPECT_TRUE(notifiedCodes().empty());

    // NOTIFY_PLAYING is queued before the engine is asked, and stays whatever it answers.
    doubles().result[DOUBLE_ENGINE_PLAY] = 0;
    bool queuedBeforePlay = false;
    onDoubleCall(DOUBLE_ENGINE_PLAY, [&](const DoubleCall&) {
        MSG queued;
        // Runs inside the engine's play call, which is what proves the order. The message is only
        // looked at and stays queued, so that the host still receives it in the check further
        // down.
        queuedBeforePlay = PeekMessageA(&queued, host(), kNotifyMessage, kNotifyMessage,
                                        PM_NOREMOVE | PM_NOYIELD) &&
                           queued.wParam == NOTIFY_PLAYING;
    });
    EXPECT_EQ(1, call(VOD_PLAY));
    EXPECT_TRUE(queuedBeforePlay);
    EXPECT_EQ(1, countOf(DOUBLE_ENGINE_PLAY));
    EXPECT_EQ(1, call(VOD_IS_PLAYING)) << "a refused play still counts as started";
    EXPECT_THAT(notifiedCodes(), ElementsAre(NOTIFY_PLAYING));
    EXPECT_TRUE(allPosted());

    clearNotifications();
    EXPECT_EQ(1, call(VOD_PAUSE));
    EXPECT_EQ(1, countOf(DOUBLE_ENGINE_PAUSE));
    EXPECT_EQ(0, call(VOD_IS_PLAYING));
    EXPECT_THAT(notifiedCodes(), ElementsAre(NOTIFY_PAUSED));
    EXPECT_TRUE(allPosted());

    // A pause the engine raises on goes nowhere: still playing, nothing posted.
    call(VOD_PLAY);
    // Delivers the NOTIFY_PLAYING of this second play before the list is cleared; it would
    // otherwise arrive later and spoil the check that the failed pause posts nothing.
    pump();
    clearNotifications();
    // The engine's pause now raises a C++ exception. The command still returns 1, but the player
    // must not count itself as paused.
    doubles().fault[DOUBLE_ENGINE_PAUSE] = {DOUBLE_FAULT_MSVC_THROW, 0};
    EXPECT_EQ(1, call(VOD_PAUSE));
    EXPECT_EQ(1, call(VOD_IS_PLAYING));
    EXPECT_TRUE(notifiedCodes().empty());
}

TEST_F(Transport, StopReportsTheEnginesCloseAndResetsThePlayer) {
    initPlayer();
    EXPECT_EQ(0, call(VOD_STOP)) << "nothing open";
    EXPECT_EQ(1, call(VOD_CLOSE)) << "nothing open";
    // Read while nothing is open, when the host window has no subclass on it.
    const LONG_PTR ownProcedure = hostProcedure();
    struct Case {
        const char* name;
        int command;
        int32_t closeResult;
        int expected;
    } cases[] = {
        {"VOD_STOP, engine closed it", VOD_STOP, 1, 1},
        {"VOD_STOP, engine's close failed", VOD_STOP, 0, 0},
        {"VOD_CLOSE, engine's close failed", VOD_CLOSE, 0, 1},
    };
    for (const Case& c : cases) {
        // Picture and loop settings are made before the file is opened, the next three while it is
        // open. Each of those three gets a value other than the one expected after the stop, so
        // that a reset can be seen.
        call(VOD_SET_PICTURE_53, 200);
        call(VOD_SET_LOOP, 1);
        openFile(1);
        call(VOD_SET_TIME_DISPLAY, 0);
        call(VOD_SET_RANGE_MODE, 1);
        call(VOD_SET_SELECTION_LOCK, 1);
        doubles().result[DOUBLE_ENGINE_CLOSE] = c.closeResult;
        // VOD_STOP passes on what the engine's close returned, whereas VOD_CLOSE answers 1 even if
        // that close failed.
        EXPECT_EQ(c.expected, call(c.command)) << c.name;
        EXPECT_EQ(1, countOf(DOUBLE_ENGINE_CLOSE)) << c.name;

        // Whatever the engine said, the file is gone for the player.
        EXPECT_EQ(0, call(VOD_IS_OPEN)) << c.name;
        EXPECT_EQ(0, call(VOD_IS_PLAYING)) << c.name;
        EXPECT_EQ(0, call(VOD_HAS_VIDEO)) << c.name;
        EXPECT_EQ(0, call(VOD_GET_DURATION)) << c.name;
        EXPECT_EQ(0, call(VOD_GET_VIDEO_SIZE)) << c.name;
        EXPECT_EQ(0, call(VOD_GET_RANGE_MODE)) << c.name;
        EXPECT_EQ(1, call(VOD_GET_TIME_DISPLAY)) << c.name;
        EXPECT_EQ(ownProcedure, hostProcedure()) << c.name << ": the host has its procedure back";
        EXPECT_FALSE(IsWindowVisible(videoWindow())) << c.name;
        EXPECT_TRUE(notifiedCodes().empty()) << c.name << ": a stop notifies nothing";
        // Kept by a stop.
        EXPECT_EQ(200, call(VOD_GET_PICTURE_53)) << c.name;
        EXPECT_EQ(0, call(VOD_IS_MUTED)) << c.name;
        resetDoubles();
    }
    // The monitor is gone with the file: no more ticks.
    clearCalls();
    EXPECT_FALSE(monitorTicks(700));
}

TEST_F(Transport, SeekStaysInsideTheLengthAndTheSegment) {
    initPlayer();
    clearCalls();
    call(VOD_SEEK, 10);
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_POSITION)) << "nothing open: nothing to seek";

    openFile(0, 600000);
    struct Case {
        uint32_t start, end; // 0, 0: the whole file of 600 s
        int32_t seek;
        // Two rules apply in turn: a target outside 0 to the length becomes 0, then one outside
        // the segment becomes its start. Both ends are inclusive, so 600 and 90 stay as they are.
        // For 700 in segment 30 to 90, the first rule gives 0 and the second 30, hence 30000 ms.
        int32_t expectedMs;
    } cases[] = {
        {0, 0, 120, 120000},  {0, 0, 600, 600000}, {0, 0, 601, 0},      {0, 0, -1, 0},
        {30, 90, 45, 45000},  {30, 90, 90, 90000}, {30, 90, 29, 30000}, {30, 90, 120, 30000},
        {30, 90, 700, 30000}, // beyond the length: 0, which the segment turns into 30
        {30, 90, -1, 30000},
    };
    for (const Case& c : cases) {
        // A row of 0, 0 sends no range commands, and a range stays set from row to row. The
        // whole-file rows must therefore come before the segment rows.
        if (c.start != 0 || c.end != 0) {
            call(VOD_SET_RANGE_START, c.start);
            call(VOD_SET_RANGE_END, c.end);
        }
        clearCalls();
        EXPECT_EQ(1, call(VOD_SEEK, c.seek));
        const DoubleCall* seek = lastCallTo(DOUBLE_ENGINE_POSITION);
        ASSERT_NE(nullptr, seek);
        EXPECT_EQ(c.expectedMs, seek->args[0])
            << "segment " << c.start << ".." << c.end << ", seek " << c.seek;
        EXPECT_EQ(ENGINE_SEEK, seek->args[1]);
    }
}

TEST_F(Transport, PositionIsTheEnginesInWholeSecondsOrTheHostsOwnValue) {
    initPlayer();
    clearCalls();
    EXPECT_EQ(12345, call(VOD_GET_POSITION, 12345)) << "nothing open: param1 comes back";
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_POSITION));

    openFile(1);
    struct Case {
        int32_t engineMs;
        int seconds;
    } cases[] = {{12345, 12}, {999, 0}, {60000, 60}, {-1500, -1}};
    for (const Case& c : cases) {
        doubles().positionMs = c.engineMs;
        clearCalls();
        // 777 matches none of the expected results, so it would be noticed if the host's own value
        // came back while a file is open.
        EXPECT_EQ(c.seconds, call(VOD_GET_POSITION, 777)) << c.engineMs << " ms";
        const DoubleCall* tell = lastCallTo(DOUBLE_ENGINE_POSITION);
        ASSERT_NE(nullptr, tell);
        EXPECT_EQ(0, tell->args[0]);
        EXPECT_EQ(ENGINE_TELL, tell->args[1]);
    }
}

TEST_F(Transport, RestartWithoutPlaylistStopsAndOpensNothing) {
    initPlayer();
    openFile(1);
    // Erases the host's client area first, so that the red counted below was drawn by the restart
    // and not by the earlier open.
    InvalidateRect(host(), nullptr, TRUE);
    UpdateWindow(host());
    EXPECT_EQ(1, call(VOD_RESTART));
    EXPECT_THAT(operations(DOUBLE_BRASTEL), ElementsAre("Brastel.close"));
    EXPECT_EQ(0, call(VOD_IS_OPEN));
    EXPECT_GT(redNearBottomLeft(), 20) << "the 0 % text of the open that found no entry";
    EXPECT_TRUE(notifiedCodes().empty()) << "nothing to play";
}

TEST_F(Transport, RestartOpensThePlaylistsCurrentEntryAndPlaysIt) {
    initPlayer();
    char list[] = "a.mpg|b.mpg";
    ASSERT_EQ(1, call(VOD_SET_PLAYLIST, text(list), 0));
    call(VOD_STOP);
    // The open file is deliberately not in the playlist, so that the name handed to the engine
    // shows which of the two the restart opens.
    ASSERT_EQ(1, call(VOD_PLAY_FILE, text("x.mpg"), 1));
    ASSERT_NE(0, call(VOD_PEEK_NEXT)) << "moves to entry 1 without opening it";
    clearCalls();
    clearNotifications();

    EXPECT_EQ(1, call(VOD_RESTART));
    EXPECT_THAT(operations(DOUBLE_BRASTEL),
                ElementsAre("Brastel.close", "Brastel.open", "Brastel.control", "Brastel.control",
                            "Brastel.control", "Brastel.play"));
    EXPECT_STREQ("b.mpg", lastCallTo(DOUBLE_ENGINE_OPEN)->text) << "the entry, not the file";
    EXPECT_THAT(notifiedCodes(), ElementsAre(NOTIFY_OPENED, NOTIFY_PLAYING))
        << "opened without auto-play, then played as VOD_PLAY plays";
    EXPECT_TRUE(notifications()[0].sent);
    EXPECT_FALSE(notifications()[1].sent);
    EXPECT_EQ(1, call(VOD_IS_PLAYING));
    // The index reported to the host counts from one, so entry 1 of the list, b.mpg, is 2.
    EXPECT_EQ(2, call(VOD_GET_INDEX));
}
