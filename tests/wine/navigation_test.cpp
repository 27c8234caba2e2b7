// Moving through the playlist as a host sees it: next, previous, select and peek, with and
// without wrap-around, the selection lock, and what a move leaves alone.
#include "host_fixture.h"

#include <gmock/gmock.h>

#include <string.h>

#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

// Three entries, entry 0 open (without auto-play), log and notifications cleared.
class NavigationTest : public HostTest {
  protected:
    intptr_t text(const char* s) { return reinterpret_cast<intptr_t>(s); }

    void openList(const char* listText = "a.mpg|b.mpg|c.mpg") {
        list_ = listText;
        ASSERT_EQ(1, call(VOD_SET_PLAYLIST, text(&list_[0]), 0));
        clearCalls();
        clearNotifications();
    }
    // Moves currentIndex to `index` (from 0) without opening anything.
    void peekTo(int index) {
        for (int i = 0; i < index; ++i)
            ASSERT_NE(0, call(VOD_PEEK_NEXT));
        ASSERT_EQ(index + 1, call(VOD_GET_INDEX));
    }
    // The engine's calls since the last clear, as a move shows them: a stop ("close") and the
    // paths opened.
    std::vector<std::string> moves() {
        std::vector<std::string> seen;
        for (int i = 0; i < doubles().logCount; ++i) {
            const DoubleCall& c = doubles().log[i];
            if (c.op == DOUBLE_ENGINE_CLOSE)
                seen.push_back("close");
            else if (c.op == DOUBLE_ENGINE_OPEN)
                seen.push_back(std::string("open ") + c.text);
            else if (c.op == DOUBLE_ENGINE_PLAY)
                seen.push_back("play");
        }
        return seen;
    }
    std::string entryAt(int address) const {
        return address != 0 ? std::string(reinterpret_cast<const char*>(address)) : "(null)";
    }
    // The video window shown with a size: the move laid the new file out.
    bool laidOut() const {
        RECT r = childRect(videoWindow());
        return IsWindowVisible(videoWindow()) && r.right - r.left > 0 && r.bottom - r.top > 0;
    }

    std::string list_;
};

} // namespace

using Navigation = NavigationTest;

TEST_F(Navigation, PeeksMoveTheIndexButOpenNothing) {
    initPlayer();
    openList();
    // The returned addresses are the playlist's own texts.
    EXPECT_EQ("b.mpg", entryAt(call(VOD_PEEK_NEXT)));
    EXPECT_EQ("c.mpg", entryAt(call(VOD_PEEK_NEXT)));
    EXPECT_EQ(0, call(VOD_PEEK_NEXT)) << "past the end";
    EXPECT_EQ(3, call(VOD_GET_INDEX)) << "left at the last entry";
    call(VOD_SET_LOOP, 1);
    EXPECT_EQ(0, call(VOD_PEEK_NEXT)) << "peeks never wrap around";
    EXPECT_EQ(3, call(VOD_GET_INDEX));

    EXPECT_EQ("b.mpg", entryAt(call(VOD_PEEK_PREVIOUS)));
    EXPECT_EQ("a.mpg", entryAt(call(VOD_PEEK_PREVIOUS)));
    EXPECT_EQ(0, call(VOD_PEEK_PREVIOUS)) << "before the start";
    EXPECT_EQ(1, call(VOD_GET_INDEX));

    EXPECT_TRUE(operations(DOUBLE_BRASTEL).empty()) << "nothing stopped or opened";
    EXPECT_EQ(1, call(VOD_IS_OPEN));
    EXPECT_TRUE(notifications().empty());
}

TEST_F(Navigation, WithoutLoopNextAndPreviousStopAtTheEnds) {
    initPlayer();
    openList();
    peekTo(2);
    EXPECT_EQ(0, call(VOD_NEXT));
    EXPECT_EQ(3, call(VOD_GET_INDEX));
    call(VOD_PEEK_PREVIOUS);
    call(VOD_PEEK_PREVIOUS);
    ASSERT_EQ(1, call(VOD_GET_INDEX));
    EXPECT_EQ(0, call(VOD_PREVIOUS));
    EXPECT_EQ(1, call(VOD_GET_INDEX));
    EXPECT_TRUE(moves().empty()) << "nothing was stopped";
    EXPECT_EQ(1, call(VOD_IS_OPEN));
}

TEST_F(Navigation, WithLoopNextAndPreviousWrapAround) {
    initPlayer();
    call(VOD_SET_LOOP, 1);
    openList();
    peekTo(2);
    EXPECT_EQ(1, call(VOD_NEXT));
    EXPECT_THAT(moves(), ElementsAre("close", "open a.mpg", "play")) << "moves play at once";
    EXPECT_EQ(1, call(VOD_GET_INDEX));
    EXPECT_TRUE(laidOut());

    clearCalls();
    EXPECT_EQ(1, call(VOD_PREVIOUS));
    EXPECT_THAT(moves(), ElementsAre("close", "open c.mpg", "play"));
    EXPECT_EQ(3, call(VOD_GET_INDEX));
    EXPECT_EQ(1, call(VOD_IS_PLAYING));
    pump();
    EXPECT_TRUE(notificationsOf(NOTIFY_PLAYING).empty()) << "the open's own start posts none";
    EXPECT_EQ(2u, notificationsOf(NOTIFY_OPENED).size());
}

TEST_F(Navigation, OneEntryWithLoopReopensIt) {
    initPlayer();
    openList("only.mpg");
    EXPECT_EQ(0, call(VOD_NEXT)) << "no loop: already at the end";
    EXPECT_TRUE(moves().empty());
    call(VOD_SET_LOOP, 1);
    EXPECT_EQ(1, call(VOD_NEXT));
    EXPECT_THAT(moves(), ElementsAre("close", "open only.mpg", "play"));
    EXPECT_EQ(1, call(VOD_GET_INDEX));
}

TEST_F(Navigation, SelectHonoursBoundsAndTheLockWhichAStopClears) {
    initPlayer();
    openList();
    // Below 0 (signed) and beyond the last entry (unsigned) alike do nothing.
    for (int index : {-1, 3, static_cast<int>(0x80000000u), 0x7FFFFFFF}) {
        EXPECT_EQ(1, call(VOD_SELECT, index));
        EXPECT_EQ(1, call(VOD_GET_INDEX)) << index;
    }
    EXPECT_TRUE(moves().empty());

    call(VOD_SET_SELECTION_LOCK, 1);
    call(VOD_SELECT, 2);
    EXPECT_TRUE(moves().empty()) << "locked";
    EXPECT_EQ(1, call(VOD_GET_INDEX));

    // Next ignores the lock; its stop clears it.
    EXPECT_EQ(1, call(VOD_NEXT));
    EXPECT_THAT(moves(), ElementsAre("close", "open b.mpg", "play"));
    clearCalls();
    call(VOD_SELECT, 2);
    EXPECT_THAT(moves(), ElementsAre("close", "open c.mpg", "play"));
    EXPECT_EQ(3, call(VOD_GET_INDEX));
    EXPECT_TRUE(laidOut());

    // Previous ignores it too.
    call(VOD_SET_SELECTION_LOCK, 1);
    clearCalls();
    EXPECT_EQ(1, call(VOD_PREVIOUS));
    EXPECT_THAT(moves(), ElementsAre("close", "open b.mpg", "play"));

    // A stop with nothing open clears nothing.
    call(VOD_STOP);
    call(VOD_SET_SELECTION_LOCK, 1);
    call(VOD_STOP);
    clearCalls();
    call(VOD_SELECT, 0);
    EXPECT_TRUE(moves().empty()) << "still locked";
}

TEST_F(Navigation, MovesLeaveTheCurrentEntryAsTheFullScreenTitle) {
    initPlayer();
    openList();
    ASSERT_EQ(1, call(VOD_NEXT));
    ASSERT_STREQ("b.mpg", lastCallTo(DOUBLE_ENGINE_OPEN)->text);
    call(VOD_SET_FULLSCREEN, 1);
    HWND fullScreen = findWindow(VOD_FULLSCREEN_WINDOW_CLASS);
    ASSERT_NE(nullptr, fullScreen);
    char title[64] = {};
    GetWindowTextA(fullScreen, title, sizeof title);
    EXPECT_STREQ("a.mpg", title) << "the entry VOD_SET_PLAYLIST opened, not the one playing";
    call(VOD_STOP);
}

TEST_F(Navigation, OpeningWhileAFileIsOpenOnlyStopsIt) {
    initPlayer();
    ASSERT_EQ(1, call(VOD_PLAY_FILE, text("a.mpg"), 1));
    clearCalls();
    EXPECT_EQ(1, call(VOD_PLAY_FILE, text("b.mpg"), 1)) << "the stop went through";
    EXPECT_THAT(moves(), ElementsAre("close"));
    EXPECT_EQ(0, call(VOD_IS_OPEN));
    EXPECT_EQ(1, call(VOD_PLAY_FILE, text("b.mpg"), 1));
    EXPECT_THAT(moves(), ElementsAre("close", "open b.mpg", "play"));
    EXPECT_EQ(1, call(VOD_GET_INDEX)) << "VOD_PLAY_FILE leaves the index alone";

    // A stop the engine reports as failed fails the open too.
    doubles().result[DOUBLE_ENGINE_CLOSE] = 0;
    clearCalls();
    EXPECT_EQ(0, call(VOD_PLAY_FILE, text("c.mpg"), 1));
    EXPECT_THAT(moves(), ElementsAre("close"));
    EXPECT_EQ(0, call(VOD_IS_OPEN));

    // A new playlist while open: stopped, replaced, not opened.
    doubles().result[DOUBLE_ENGINE_CLOSE] = 1;
    call(VOD_PLAY_FILE, text("c.mpg"), 1);
    clearCalls();
    char list[] = "d.mpg|e.mpg";
    EXPECT_EQ(1, call(VOD_SET_PLAYLIST, text(list), 1));
    EXPECT_THAT(moves(), ElementsAre("close"));
    EXPECT_EQ(2, call(VOD_GET_COUNT));
    EXPECT_EQ(0, call(VOD_IS_OPEN));
}
