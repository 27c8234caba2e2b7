// The command table as a host sees it before and without media: getters, flag setters, codes
// without a command, and the playlist commands.
#include "host_fixture.h"

#include <string.h>

namespace {

// Two tests walk these rows: one expects each value to be read back unchanged, the other sets each
// flag to 1 before a start-up.
struct FlagCommand {
    const char* name;
    int setter;
    int getter;
    int initial;
};

// Setters whose getter reads the field back as it was given.
const FlagCommand kFlagCommands[] = {
    {"range mode", VOD_SET_RANGE_MODE, VOD_GET_RANGE_MODE, 0},
    {"double click", VOD_SET_DBLCLICK_FULLSCREEN, VOD_GET_DBLCLICK_FULLSCREEN, 0},
    {"click toggle", VOD_SET_CLICK_TOGGLE, VOD_GET_CLICK_TOGGLE, 0},
    {"context menu", VOD_SET_CONTEXT_MENU, VOD_GET_CONTEXT_MENU, 0},
};

// The command is called without arguments, and the name only labels a failure.
struct Getter {
    const char* name;
    int command;
    int expected;
};

// What a freshly loaded plug-in answers before any start-up.
const Getter kInitialGetters[] = {
    {"picture 52", VOD_GET_PICTURE_52, 128},
    {"picture 53", VOD_GET_PICTURE_53, 128},
    {"picture 54", VOD_GET_PICTURE_54, 128},
    {"playing", VOD_IS_PLAYING, 0},
    {"open", VOD_IS_OPEN, 0},
    {"full screen", VOD_IS_FULLSCREEN, 0},
    {"time display", VOD_GET_TIME_DISPLAY, 1},
    {"muted", VOD_IS_MUTED, 0},
    {"range mode", VOD_GET_RANGE_MODE, 0},
    {"duration", VOD_GET_DURATION, 0},
    {"index", VOD_GET_INDEX, 1},
    {"count", VOD_GET_COUNT, 1},
    {"video size", VOD_GET_VIDEO_SIZE, 0},
    {"has video", VOD_HAS_VIDEO, 0},
    {"double click", VOD_GET_DBLCLICK_FULLSCREEN, 0},
    {"click toggle", VOD_GET_CLICK_TOGGLE, 0},
    {"context menu", VOD_GET_CONTEXT_MENU, 0},
};

} // namespace

using CommandTable = HostTest;

// No start-up is run here. Index and count are both expected to be 1, since the index counts from
// one and an unset playlist still has one entry.
TEST_F(CommandTable, AnswersItsInitialStateBeforeStartUp) {
    for (const Getter& g : kInitialGetters) {
        EXPECT_EQ(g.expected, call(g.command)) << g.name;
    }
    EXPECT_TRUE(operations().empty()) << "no getter reaches a closed library";
}

TEST_F(CommandTable, FlagSettersAreReadBackAsGiven) {
    for (const FlagCommand& f : kFlagCommands) {
        // 7 and -1 would come back as 1 if a setter reduced its value to a yes or no. The closing
        // 0 puts the flag back to its initial value.
        for (int value : {1, 7, -1, 0}) {
            EXPECT_EQ(1, call(f.setter, value)) << f.name;
            EXPECT_EQ(value, call(f.getter)) << f.name << " set to " << value;
        }
    }
}

TEST_F(CommandTable, SegmentBoundsAutoNextLoopAndLockChangeNothingVisible) {
    // They have no getter of their own; they only answer 1.
    for (int command : {VOD_SET_RANGE_START, VOD_SET_RANGE_END, VOD_SET_AUTO_NEXT, VOD_SET_LOOP,
                        VOD_SET_SELECTION_LOCK}) {
        // The value 42 is arbitrary: only the answer, and the absence of notifications afterwards,
        // is checked.
        EXPECT_EQ(1, call(command, 42)) << command;
    }
    EXPECT_TRUE(notifications().empty());
}

TEST_F(CommandTable, CodesWithoutCommandReturnOneAndChangeNothing) {
    initPlayer();
    // Set away from its initial 0, so that a code which reset the flag would be noticed below.
    call(VOD_SET_CLICK_TOGGLE, 1);
    // Start-up makes library calls of its own. They are dropped here so that the empty list below
    // speaks for the unknown codes alone.
    clearCalls();
    for (int code : {8614, 8626, 8573, 8633, 0, -1, 0x7FFFFFFF}) {
        EXPECT_EQ(1, call(code, 123, 456)) << code;
    }
    EXPECT_EQ(1, call(VOD_GET_CLICK_TOGGLE));
    EXPECT_EQ(1, call(VOD_GET_COUNT));
    EXPECT_TRUE(operations().empty());
    EXPECT_TRUE(notifications().empty());
}

TEST_F(CommandTable, GettersWithParametersLeaveThemWhenNothingAnswers) {
    // Nothing open and no engine: the position and control 44 come back as passed.
    EXPECT_EQ(12345, call(VOD_GET_POSITION, 12345));
    // A negative value shows that the argument comes back with its sign.
    EXPECT_EQ(-7, call(VOD_QUERY_44, -7));
    EXPECT_EQ(0, call(VOD_GET_WAVE_VOLUME, 0x11112222, 0x33334444)) << "no mixer yet";
    EXPECT_EQ(0, call(VOD_STOP)) << "nothing to stop";
    // Closing with nothing open still answers 1, unlike the stop just above.
    EXPECT_EQ(1, call(VOD_CLOSE));
    EXPECT_EQ(0, call(VOD_NEXT)) << "one-entry list at its end";
    EXPECT_EQ(0, call(VOD_PEEK_NEXT));
    EXPECT_EQ(0, call(VOD_PEEK_PREVIOUS));
}

TEST_F(CommandTable, VideoSizePacksWidthAndHeight) {
    initPlayer();
    // The size is set before the file is opened, so it is in place whenever the plug-in asks for
    // it. The answer holds the width in the high word and the height in the low word: 720 is 0x2D0
    // and 576 is 0x240, giving 0x02D00240.
    doubles().pictureWidth = 720;
    doubles().pictureHeight = 576;
    char entry[] = "C:\\media\\a.mpg";
    ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(entry), 0));
    EXPECT_EQ(0x02D00240, call(VOD_GET_VIDEO_SIZE));
}

// After VOD_INIT a host may pass a null window, as the README's sample host does: the commands
// act on the player all the same.
TEST_F(CommandTable, CommandsAfterStartUpActWithANullWindow) {
    ASSERT_TRUE(initPlayer(1));
    // The permissions must follow the start-up, which resets them to 0.
    EXPECT_EQ(1, callWithWindow(nullptr, VOD_SET_CLICK_TOGGLE, 1));
    EXPECT_EQ(1, callWithWindow(nullptr, VOD_SET_DBLCLICK_FULLSCREEN, 1));
    EXPECT_EQ(1, callWithWindow(nullptr, VOD_SET_CONTEXT_MENU, 1));
    callWithWindow(nullptr, VOD_LOAD_MENU);
    char list[] = "C:\\media\\a.avi\r\nC:\\media\\b.avi";
    EXPECT_EQ(1, callWithWindow(nullptr, VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(list), 1));
    pump();
    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size()) << "entry 0 did not open";
    EXPECT_EQ("C:\\media\\a.avi", notificationsOf(NOTIFY_OPENED)[0].text);
    EXPECT_EQ(2, callWithWindow(nullptr, VOD_GET_COUNT));
    EXPECT_EQ(1, callWithWindow(nullptr, VOD_IS_PLAYING));

    // The permissions took: the right button shows the menu, a click pauses, a double click
    // goes to full screen.
    EXPECT_TRUE(inspectContextMenu([](HMENU) {})) << "no context menu";
    // The message is sent, not posted, so the click has been handled by the time the next line
    // asks for the state.
    SendMessageA(videoWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(0, callWithWindow(nullptr, VOD_IS_PLAYING)) << "the click did not pause";
    // The double click is sent without a button-down before it, so this step tests full screen
    // apart from the click that pauses.
    SendMessageA(videoWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(1, callWithWindow(nullptr, VOD_IS_FULLSCREEN)) << "the double click did nothing";
    // Full screen is left first, so that the layout below is measured inside the resized host
    // window.
    callWithWindow(nullptr, VOD_SET_FULLSCREEN, 0);

    // The host's WM_SIZE: the picture fits the new client area above the 54 pixels of controls.
    resizeHost(640, 480);
    callWithWindow(nullptr, VOD_RELAYOUT);
    const RECT video = childRect(videoWindow());
    EXPECT_GT(video.right - video.left, 0);
    EXPECT_LE(video.right, 640);
    // The controls take 54 of the 480 pixels, so the picture may reach down to 426 at most.
    EXPECT_LE(video.bottom, 480 - 54);

    EXPECT_EQ(1, callWithWindow(nullptr, VOD_TEARDOWN));
    EXPECT_EQ(0, call(VOD_IS_OPEN));
}

TEST_F(CommandTable, PermissionsAreResetByEveryStartUp) {
    // The second round repeats the check on a player that has already been started once.
    for (int round = 0; round < 2; ++round) {
        for (const FlagCommand& f : kFlagCommands) {
            call(f.setter, 1);
        }
        ASSERT_TRUE(initPlayer());
        EXPECT_EQ(0, call(VOD_GET_CONTEXT_MENU));
        EXPECT_EQ(0, call(VOD_GET_CLICK_TOGGLE));
        EXPECT_EQ(0, call(VOD_GET_DBLCLICK_FULLSCREEN));
        EXPECT_EQ(1, call(VOD_GET_RANGE_MODE)) << "not a permission: kept";
        // Back to 0, so that the 1 expected in the next round must come from that round's own
        // setter.
        call(VOD_SET_RANGE_MODE, 0);
    }
}

using PlaylistCommands = HostTest;

TEST_F(PlaylistCommands, SplitsTheHostBufferInPlaceAndOpensEntryZero) {
    initPlayer();
    // An array and not a pointer to a literal, because the plug-in writes its terminators into
    // this buffer.
    char list[] = "C:\\v\\a.mpg|C:\\v\\b.mpg|C:\\v\\c.mpg";
    ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(list), 0));
    EXPECT_EQ(3, call(VOD_GET_COUNT));
    EXPECT_EQ(1, call(VOD_GET_INDEX));
    EXPECT_STREQ("C:\\v\\a.mpg", list);
    // The first path has 10 characters, so its separator at offset 10 becomes the terminator and
    // the second entry starts at 11. The third starts at 22 in the same way.
    EXPECT_STREQ("C:\\v\\b.mpg", list + 11);
    EXPECT_STREQ("C:\\v\\c.mpg", list + 22);
    // Entry zero is opened even though the last argument, which asks for auto-play, is 0.
    const DoubleCall* open = lastCallTo(DOUBLE_ENGINE_OPEN);
    ASSERT_NE(nullptr, open);
    EXPECT_STREQ("C:\\v\\a.mpg", open->text);
}

// CR LF together count as one separator, and a separator at the end adds an empty entry:
// "one\r\ntwo\r\n" gives "one", "two" and "", so 3. An empty text still counts as one entry.
TEST_F(PlaylistCommands, CountFollowsTheSeparators) {
    struct Case {
        const char* text;
        int count;
    } cases[] = {
        {"one\r\ntwo\r\n", 3}, {"x\ry\rz", 3}, {"", 1}, {"a|b|", 3}, {"x\r\ny|z", 3},
    };
    for (const Case& c : cases) {
        // The copy gives the plug-in a writable text and leaves the case's own text intact for the
        // failure message.
        std::string buffer = c.text;
        call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(&buffer[0]), 0);
        EXPECT_EQ(c.count, call(VOD_GET_COUNT)) << "list text \"" << c.text << "\"";
        call(VOD_STOP);
    }
}

// Pages of the test's own, writable or not: a list text placed so that it runs from the first
// page into the second.
class HostPages {
  public:
    HostPages() {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        pageSize_ = system.dwPageSize;
        // The block starts on a page boundary, so a later change of protection covers exactly the
        // pages named.
        base_ = static_cast<char*>(
            VirtualAlloc(nullptr, 2 * pageSize_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~HostPages() { VirtualFree(base_, 0, MEM_RELEASE); }
    HostPages(const HostPages&) = delete;
    HostPages& operator=(const HostPages&) = delete;

    // Puts the first half of the text at the end of page one and the rest, with its terminator, in
    // page two. For the 33 characters used below, 16 lie before the boundary: the '|' at offset 10
    // is in the first page and the CR at 21 in the second. The text must be placed before the
    // pages are made read-only, or the copy itself would fault.
    char* place(const std::string& text) {
        char* at = base_ + pageSize_ - text.size() / 2;
        memcpy(at, text.c_str(), text.size() + 1);
        return at;
    }
    void protect(int firstPage, int pages, DWORD protection) {
        // VirtualProtect fails without a place to store the former protection, even though it is
        // not used here.
        DWORD old;
        VirtualProtect(base_ + firstPage * pageSize_, pages * pageSize_, protection, &old);
    }

  private:
    DWORD pageSize_ = 0;
    char* base_ = nullptr;
};

// A text the host may not write (a string literal, a read-only page, or one whose end lies in
// one) is split in the plug-in's own copy, and the host's bytes stay as they were; a writable
// text is still split in place.
TEST_F(PlaylistCommands, ATextTheHostMayNotWriteIsSplitInACopy) {
    static const char* const literal = "C:\\v\\a.mpg|C:\\v\\b.mpg\r\nC:\\v\\c.mpg";
    const std::string text = literal;
    const struct {
        const char* situation;
        int firstReadOnlyPage; // -1: none
        int readOnlyPages;
        bool literal;
    } cases[] = {
        {"string literal", -1, 0, true},
        {"read-only pages", 0, 2, false},
        {"end in a read-only page", 1, 1, false},
        {"writable pages", -1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        // Each case gets a freshly loaded plug-in, so a list or copy left by the case before
        // cannot satisfy the checks.
        reloadPlugin();
        ASSERT_TRUE(initPlayer());
        HostPages pages;
        char* hostText = c.literal ? const_cast<char*>(literal) : pages.place(text);
        // With only the second page read-only, the first separator could be overwritten but the
        // second could not. Looking at the start of the text alone would not reveal that.
        if (c.firstReadOnlyPage >= 0) {
            pages.protect(c.firstReadOnlyPage, c.readOnlyPages, PAGE_READONLY);
        }
        ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(hostText), 0));
        EXPECT_EQ(3, call(VOD_GET_COUNT));
        const DoubleCall* open = lastCallTo(DOUBLE_ENGINE_OPEN);
        ASSERT_NE(nullptr, open);
        EXPECT_STREQ("C:\\v\\a.mpg", open->text);
        // The answer is the address of the next entry's text, passed as an integer. The call also
        // moves the current index, without opening the entry.
        const intptr_t next = call(VOD_PEEK_NEXT);
        ASSERT_NE(0, next);
        EXPECT_STREQ("C:\\v\\b.mpg", reinterpret_cast<const char*>(next));
        // This holds for the writable case too: the host's buffer is split there, yet the entry
        // handed out lies outside it.
        EXPECT_FALSE(next >= reinterpret_cast<intptr_t>(hostText) &&
                     next <
                         reinterpret_cast<intptr_t>(hostText) + static_cast<intptr_t>(text.size()))
            << "the entries are the plug-in's own";

        // The literal has no page of its own marked read-only, so it is excluded by its own flag.
        const bool writable = !c.literal && c.firstReadOnlyPage < 0;
        if (writable) {
            // The lengths are given explicitly because the split text contains zero bytes, at
            // which a plain C string would end. Of the CR LF pair only the CR is overwritten, so
            // the LF stays in the buffer.
            EXPECT_EQ(std::string("C:\\v\\a.mpg\0C:\\v\\b.mpg\0\nC:\\v\\c.mpg", text.size()),
                      std::string(hostText, text.size()))
                << "a writable text is split in place";
        } else {
            EXPECT_EQ(text, std::string(hostText, text.size())) << "the host's bytes stay";
        }
    }
}

TEST_F(PlaylistCommands, NullTextsCountAsEmpty) {
    initPlayer();
    // Auto-play is requested, so the 0 does not come from a call that asked for no playback.
    EXPECT_EQ(0, call(VOD_SET_PLAYLIST, 0, 1)) << "the empty entry opens nothing";
    EXPECT_EQ(1, call(VOD_GET_COUNT));
    EXPECT_EQ(0, call(VOD_PLAY_FILE, 0, 1));
    // Counted after both commands, so neither of them reached the engine.
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_OPEN));
}

TEST_F(PlaylistCommands, PlayFileKeepsItsFirst511Characters) {
    initPlayer();
    std::string entry(600, 'x');
    ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(entry.c_str()), 0));
    const DoubleCall* open = lastCallTo(DOUBLE_ENGINE_OPEN);
    ASSERT_NE(nullptr, open);
    // Of the 600 characters the last 89 are dropped, and the command still answers 1: a long entry
    // is shortened, not refused.
    EXPECT_EQ(std::string(511, 'x'), open->text);
    EXPECT_EQ(1, call(VOD_GET_COUNT)) << "the playlist is not touched";
}

using Notifications = HostTest;

TEST_F(Notifications, OpenedIsSentPlayingAndPausedArePosted) {
    initPlayer();
    char entry[] = "vod/v?id=7&path=a.mpg&k=1";
    ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(entry), 1));
    ASSERT_EQ(1u, notifications().size()) << "auto-play posts no NOTIFY_PLAYING";
    const Notification& opened = notifications()[0];
    EXPECT_EQ(NOTIFY_OPENED, opened.code);
    // Sent during the call, so the host hears of the opening before the command returns.
    EXPECT_TRUE(opened.sent);
    EXPECT_TRUE(opened.duringCall);
    // The text is not the entry as given: "vod/" before the name and "&k=1" after the path value
    // are gone.
    EXPECT_EQ("v?id=7&path=a.mpg", opened.text);

    call(VOD_PAUSE);
    call(VOD_PLAY);
    EXPECT_EQ(1u, notifications().size()) << "posted ones wait for the host's own loop";
    pump();
    // The opening plus the two posted ones, in the order in which the commands were given.
    ASSERT_EQ(3u, notifications().size());
    EXPECT_EQ(NOTIFY_PAUSED, notifications()[1].code);
    EXPECT_FALSE(notifications()[1].sent);
    EXPECT_EQ(NOTIFY_PLAYING, notifications()[2].code);
    EXPECT_FALSE(notifications()[2].sent);
}
