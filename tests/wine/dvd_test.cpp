// DVD mode as the host sees it: VOD_OPEN_DVD through the recording navigator, the transport and
// menu commands that go to the navigator, and the navigator's own messages to the video window.
#include "host_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Ops = std::vector<std::string>;

// The time code as the navigator double logs playAtTime's by-value argument.
intptr_t packedTime(int hours, int minutes, int seconds, int frames) {
    // The fields go into one 32-bit word, hours in the lowest byte and frames in the highest, so
    // 01:45:30 frame 12 becomes 0x0C1E2D01. Each value is made unsigned before the shift, so a
    // large frame count cannot run into a sign bit.
    return static_cast<intptr_t>(
        static_cast<uint32_t>(hours) | static_cast<uint32_t>(minutes) << 8 |
        static_cast<uint32_t>(seconds) << 16 | static_cast<uint32_t>(frames) << 24);
}

// Builds the structure the navigator double hands back as total or current time; packedTime gives
// the same four values in the form the log keeps. Each part is narrowed to a byte, so arguments
// have to stay within 0 to 255.
DoubleTimeCode timeCode(int hours, int minutes, int seconds, int frames) {
    DoubleTimeCode t;
    t.hours = static_cast<uint8_t>(hours);
    t.minutes = static_cast<uint8_t>(minutes);
    t.seconds = static_cast<uint8_t>(seconds);
    t.frames = static_cast<uint8_t>(frames);
    return t;
}

// The command of a menu's first item: tells the title, chapter, subtitle and audio popups apart.
UINT firstCommand(intptr_t menu) {
    // GetMenuItemID gives all ones for an empty menu or when the first item is itself a popup, so
    // a wrong or unfilled menu does not match one of the base commands.
    return GetMenuItemID(reinterpret_cast<HMENU>(menu), 0);
}

// The command has to be present in the menu: GetMenuState answers a missing item with all bits
// set, and that would read as checked here.
bool isChecked(HMENU menu, UINT command) {
    return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// The full order of a successful open with a path given. Tests compare it with the whole log, so
// an extra, missing or reordered call fails them; a test that expects a release first puts
// destroyDvd in front of it.
const Ops kOpenSequence = {"Nuvaro.createDvd",
                           "Nuvaro.init",
                           "Nuvaro.setPath",
                           "Nuvaro.play",
                           "Nuvaro.getVideoAttributes",
                           "Nuvaro.fillTitleMenu",
                           "Nuvaro.fillChapterMenu",
                           "Nuvaro.totalTime"};

} // namespace

// Fixture for the DVD tests. Its helpers bring the plug-in to a known state and empty the logs, so
// that a test can compare complete operation lists instead of searching for single calls.
class DvdMode : public HostTest {
  protected:
    // Start-up with the context menu loaded (the fill operations get its DVD popups).
    void startWithMenu() {
        ASSERT_TRUE(initPlayer());
        call(VOD_LOAD_MENU);
        clearCalls();
    }

    // The result is 1 even when no navigator can be created or the disc fails to start, so it says
    // nothing about success. Tests that need an open disc ask VOD_HAS_VIDEO as well.
    int openDvd(const char* path = "D:\\") {
        return call(VOD_OPEN_DVD, reinterpret_cast<intptr_t>(path));
    }

    // Start-up, menu and an open disc; log and notifications cleared.
    void startInDvdMode() {
        startWithMenu();
        ASSERT_EQ(1, openDvd());
        ASSERT_EQ(1, call(VOD_HAS_VIDEO)) << "the disc did not open";
        // Posted messages are delivered before the logs are cleared; otherwise a leftover from the
        // open could turn up in the middle of the test that follows.
        pump();
        clearCalls();
        clearNotifications();
    }

    // The navigator sending (or posting) one of its messages to the window it was given.
    intptr_t fromNavigator(UINT message, bool post = false) {
        return navigatorSends(message, post);
    }

    // Sent straight to the video window and handled before the call returns, so the log can be
    // read at once. The high word of the identifier is 0 for a menu command; one test sets it on
    // purpose.
    LRESULT command(WPARAM identifier) {
        return SendMessageA(videoWindow(), WM_COMMAND, identifier, 0);
    }

    HWND fullScreenPopup() const { return findWindow(VOD_FULLSCREEN_WINDOW_CLASS); }

    // The last call to op; a failure, and an empty record to read on, when there was none.
    const DoubleCall& lastCall(int op) const {
        // Static because the function returns a reference, which must outlive the call.
        // ADD_FAILURE marks the test as failed but lets it run on, so the caller still needs a
        // zeroed record to read from.
        static const DoubleCall none = {};
        const DoubleCall* made = lastCallTo(op);
        if (made == nullptr)
            ADD_FAILURE() << double_op_name(op) << " was not called";
        return made != nullptr ? *made : none;
    }
};

// Follows one open from creation to the first play request. A handler for NOTIFY_OPENED looks at
// the state from inside the open, and the same state is read again after the open has returned,
// which shows on which side of the notification it changes.
TEST_F(DvdMode, OpensThroughTheNavigatorAndTellsTheHostBeforeItCounts) {
    startWithMenu();
    doubles().dvdTotalTime = timeCode(1, 45, 30, 12);
    // Both start at -1, which is neither of the possible answers, so the checks for 0 below also
    // fail when the handler did not run at all.
    int hasVideoInside = -1;
    int playsAskedInside = -1;
    onNotification(NOTIFY_OPENED, [&](const Notification&) {
        hasVideoInside = call(VOD_HAS_VIDEO);
        // The open has already asked the navigator to play once by now, so the count is taken
        // before and after VOD_PLAY and the difference shows what the request itself added.
        const int before = countOf(DOUBLE_DVD_PLAY);
        call(VOD_PLAY);
        playsAskedInside = countOf(DOUBLE_DVD_PLAY) - before;
    });
    char path[] = "D:\\";
    EXPECT_EQ(1, call(VOD_OPEN_DVD, reinterpret_cast<intptr_t>(path)));
    pump();

    EXPECT_EQ(kOpenSequence, operations())
        << "no engine call, picture level or unmute as a file open makes";
    const DoubleCall* init = lastCallTo(DOUBLE_DVD_INIT);
    ASSERT_NE(nullptr, init);
    EXPECT_EQ(reinterpret_cast<intptr_t>(videoWindow()), init->args[0]);
    EXPECT_EQ("D:\\", std::string(lastCall(DOUBLE_DVD_SET_PATH).text));
    EXPECT_EQ(UINT(VOD_MENU_DVD_TITLE_BASE),
              firstCommand(lastCall(DOUBLE_DVD_FILL_TITLE_MENU).args[0]))
        << "fillTitleMenu gets the titles popup of the loaded menu";
    const DoubleCall* chapters = lastCallTo(DOUBLE_DVD_FILL_CHAPTER_MENU);
    EXPECT_EQ(UINT(VOD_MENU_DVD_CHAPTER_BASE), firstCommand(chapters->args[0]));
    EXPECT_EQ(2, chapters->args[1]);
    // createDvd is left out because it makes the object. Every other logged call has to carry the
    // same object pointer as init, so a second navigator or a stale pointer would show up here.
    for (int i = 0; i < doubles().logCount; ++i) {
        const DoubleCall& made = doubles().log[i];
        if (made.op != DOUBLE_CREATE_DVD) {
            EXPECT_EQ(init->self, made.self) << double_op_name(made.op) << ": one navigator";
        }
    }

    // A play request that took effect inside the handler would post NOTIFY_PLAYING, and the pump
    // above would have delivered it as a second notification.
    ASSERT_EQ(1u, notifications().size()) << "the VOD_PLAY made inside NOTIFY_OPENED posts nothing";
    const Notification& opened = notifications()[0];
    EXPECT_EQ(NOTIFY_OPENED, opened.code);
    EXPECT_TRUE(opened.sent);
    EXPECT_EQ("DVD", opened.text);
    EXPECT_EQ(0, hasVideoInside) << "hasVideo is set only after the host has handled it";
    EXPECT_EQ(0, playsAskedInside) << "dvdOpen is not set yet: play asks nothing";

    EXPECT_EQ(0, call(VOD_IS_OPEN)) << "no file is open";
    EXPECT_EQ(1, call(VOD_HAS_VIDEO));
    // 1 * 3600 + 45 * 60 + 30 = 6330 seconds; the 12 frames add nothing and are not rounded up.
    EXPECT_EQ(6330, call(VOD_GET_DURATION)) << "01:45:30 frames 12";
    // The shift binds tighter than the bitwise or: 720 lands in the high word and 576 in the low
    // word, 47186496 as one number.
    EXPECT_EQ(720 << 16 | 576, call(VOD_GET_VIDEO_SIZE)) << "from the attribute words 36 and 40";
    // The open has made the navigator play, yet the playing state stays 0 until the host itself
    // asks with VOD_PLAY.
    EXPECT_EQ(0, call(VOD_IS_PLAYING));
    char snapshotPath[MAX_PATH];
    GetTempPathA(MAX_PATH, snapshotPath);
    strcat(snapshotPath, "qarnvod_dvd_snapshot.bmp");
    // A file left by an earlier run is removed first, so that its absence afterwards proves the
    // snapshot request wrote nothing.
    DeleteFileA(snapshotPath);
    EXPECT_EQ(0, call(VOD_SNAPSHOT, reinterpret_cast<intptr_t>(snapshotPath)));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(snapshotPath));

    // The first play request after the open goes to the navigator.
    clearCalls();
    clearNotifications();
    call(VOD_PLAY);
    call(VOD_PAUSE);
    EXPECT_EQ((Ops{"Nuvaro.play", "Nuvaro.pause"}), operations());
    // Both notifications are posted, so they reach the host only once messages are pumped; they
    // arrive in the order of the two requests.
    pump();
    ASSERT_EQ(2u, notifications().size());
    EXPECT_EQ(NOTIFY_PLAYING, notifications()[0].code);
    EXPECT_FALSE(notifications()[0].sent);
    EXPECT_EQ(NOTIFY_PAUSED, notifications()[1].code);
    EXPECT_FALSE(notifications()[1].sent);
}

// The stop arrives while the open is still on the stack. It releases the navigator at once, and
// when the handler returns the open must notice this and not mark the disc as open. A destroy
// count of exactly 1 also rules out a second release by the open itself.
TEST_F(DvdMode, HostThatStopsWhileHandlingTheOpenLeavesNoDvdMode) {
    startWithMenu();
    onNotification(NOTIFY_OPENED, [&](const Notification&) { call(VOD_STOP); });
    EXPECT_EQ(1, openDvd());
    EXPECT_EQ(1, countOf(DOUBLE_DESTROY_DVD));
    EXPECT_EQ(0, call(VOD_HAS_VIDEO)) << "the disc the host stopped does not count as open";
    EXPECT_FALSE(IsWindowVisible(videoWindow()));
    clearCalls();
    call(VOD_PLAY);
    command(VOD_MENU_DVD_NEXT_CHAPTER);
    EXPECT_TRUE(operations().empty()) << "nothing is asked of the released navigator";
}

// Null and the empty string both mean that setPath is left out, while the rest of the open goes on
// as usual. Each round ends with a stop, so the next one starts without a navigator.
TEST_F(DvdMode, TheDiscPathIsPassedOnlyWhenGiven) {
    startWithMenu();
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {{"null", nullptr}, {"empty", ""}, {"a folder", "E:\\VIDEO_TS"}};
    for (const Case& c : cases) {
        clearCalls();
        EXPECT_EQ(1, openDvd(c.path)) << c.name;
        // Null is tested before the first character is read, since one of the cases has no string
        // at all.
        if (c.path != nullptr && c.path[0] != 0) {
            ASSERT_EQ(1, countOf(DOUBLE_DVD_SET_PATH)) << c.name;
            EXPECT_EQ(c.path, std::string(lastCall(DOUBLE_DVD_SET_PATH).text)) << c.name;
        } else {
            EXPECT_EQ(0, countOf(DOUBLE_DVD_SET_PATH)) << c.name << ": the navigator's default";
        }
        EXPECT_EQ(1, countOf(DOUBLE_DVD_PLAY)) << c.name;
        EXPECT_EQ(1, call(VOD_HAS_VIDEO)) << c.name;

        // Remembered before the log is cleared, because the record of init is the source of the
        // pointer that destroyDvd must later be given.
        const void* navigator = lastCall(DOUBLE_DVD_INIT).self;
        clearCalls();
        EXPECT_EQ(0, call(VOD_STOP)) << c.name << ": no file was closed";
        EXPECT_EQ((Ops{"Nuvaro.destroyDvd"}), operations()) << c.name;
        EXPECT_EQ(reinterpret_cast<intptr_t>(navigator), lastCall(DOUBLE_DESTROY_DVD).args[0]);
        EXPECT_EQ(0, call(VOD_HAS_VIDEO)) << c.name;
        EXPECT_EQ(0, call(VOD_GET_DURATION)) << c.name;
    }
}

// A seek turns seconds into hours, minutes and seconds and takes the frames byte from the total
// time. A position equal to the length is still accepted; one second more goes to the start.
TEST_F(DvdMode, SeekAndPositionUseTheNavigatorsTimeCodes) {
    startWithMenu();
    doubles().dvdTotalTime = timeCode(1, 45, 30, 12);
    ASSERT_EQ(1, openDvd());
    // The total time is 6330 s with 12 frames, so 3661 s becomes 1 h, 1 min, 1 s, frame 12, and
    // 6330 s comes out as the total time itself. 6331 s is past the end and becomes 0:00:00, still
    // with frame 12.
    struct Seek {
        int seconds;
        intptr_t asked;
    } seeks[] = {
        {100, packedTime(0, 1, 40, 12)},
        {3661, packedTime(1, 1, 1, 12)},
        {6330, packedTime(1, 45, 30, 12)},
        {6331, packedTime(0, 0, 0, 12)}, // beyond the length: from the start
    };
    for (const Seek& s : seeks) {
        clearCalls();
        EXPECT_EQ(1, call(VOD_SEEK, s.seconds));
        // The total time is asked for again on each seek rather than taken from the length read at
        // the open, so the limit follows the title that is current now.
        EXPECT_EQ((Ops{"Nuvaro.totalTime", "Nuvaro.playAtTime"}), operations()) << s.seconds;
        const DoubleCall* play = lastCallTo(DOUBLE_DVD_PLAY_AT_TIME);
        ASSERT_NE(nullptr, play);
        EXPECT_EQ(s.asked, play->args[0]) << "seek to " << s.seconds << " s";
    }

    doubles().dvdCurrentTime = timeCode(1, 2, 3, 4);
    clearCalls();
    // 1 * 3600 + 2 * 60 + 3 = 3723. The 77 passed along with the request leaves no trace in the
    // answer.
    EXPECT_EQ(3723, call(VOD_GET_POSITION, 77)) << "frames are ignored";
    EXPECT_EQ((Ops{"Nuvaro.currentTime"}), operations());

    // A title of length 0: the length is taken as it is, and every seek goes to its start.
    doubles().dvdTotalTime = timeCode(0, 0, 0, 7);
    // Changing the double alone does not reach the stored duration; 4135 makes the player read the
    // total time again. Without it VOD_GET_DURATION would still give 6330.
    fromNavigator(4135);
    EXPECT_EQ(0, call(VOD_GET_DURATION));
    clearCalls();
    // 50 is greater than the length of 0, so the rule for positions beyond the end applies and
    // only the 7 frames of the total time remain.
    call(VOD_SEEK, 50);
    ASSERT_NE(nullptr, lastCallTo(DOUBLE_DVD_PLAY_AT_TIME));
    EXPECT_EQ(packedTime(0, 0, 0, 7), lastCall(DOUBLE_DVD_PLAY_AT_TIME).args[0]);
}

// The two messages differ without a disc: 4135 is dropped entirely, while 4136 still becomes
// NOTIFY_ENDED. A file is playing meanwhile, so that any harm to its length, its open state or its
// playback would show.
TEST_F(DvdMode, NavigatorMessagesWithoutADiscChangeNothingButTheEndIsPosted) {
    ASSERT_TRUE(initPlayer());
    call(VOD_LOAD_MENU);
    char entry[] = "C:\\media\\a.mpg";
    ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(entry), 1));
    clearCalls();
    clearNotifications();

    SendMessageA(videoWindow(), 4135, 0, 0);
    pump();
    EXPECT_TRUE(operations().empty()) << "4135 with no DVD";
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(60, call(VOD_GET_DURATION)) << "the file's length is kept";

    SendMessageA(videoWindow(), 4136, 0, 0);
    // Checked between the message and the pump: a notification that was sent would already be in
    // the list here.
    EXPECT_TRUE(notifications().empty()) << "NOTIFY_ENDED is posted, not sent";
    pump();
    ASSERT_EQ(1u, notifications().size());
    EXPECT_EQ(NOTIFY_ENDED, notifications()[0].code);
    EXPECT_FALSE(notifications()[0].sent);
    EXPECT_EQ(0, notifications()[0].value);
    EXPECT_TRUE(operations().empty());
    EXPECT_EQ(1, call(VOD_IS_OPEN)) << "the file is not stopped";
    EXPECT_EQ(1, call(VOD_IS_PLAYING));
}

TEST_F(DvdMode, EndOfDiscIsPostedAndChangesNothing) {
    startInDvdMode();
    call(VOD_PLAY);
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    // Delivers whatever play and full screen have posted before the lists are cleared, so that
    // NOTIFY_ENDED can be expected as the single entry later.
    pump();
    clearCalls();
    clearNotifications();
    fromNavigator(4136, true);
    // One pump covers two steps: it delivers the posted 4136 to the video window and then the
    // NOTIFY_ENDED which that posts to the host.
    pump();
    ASSERT_EQ(1u, notifications().size());
    EXPECT_EQ(NOTIFY_ENDED, notifications()[0].code);
    EXPECT_FALSE(notifications()[0].sent);
    EXPECT_TRUE(operations().empty()) << "nothing advances: the host decides";
    EXPECT_EQ(1, call(VOD_IS_FULLSCREEN)) << "full screen is not left";
    EXPECT_EQ(1, call(VOD_IS_PLAYING));
    EXPECT_EQ(1, call(VOD_HAS_VIDEO));
}

TEST_F(DvdMode, TitleChangeUpdatesTheLengthThenRefillsSubtitlesAndAudio) {
    startInDvdMode();
    // Set after the disc is open, so the stored length is still the old one when 4135 arrives. 30
    // minutes make the 1800 seconds the handler must see.
    doubles().dvdTotalTime = timeCode(0, 30, 0, 0);
    int durationInside = -1;
    int fillsBefore = -1;
    onNotification(NOTIFY_DVD_TITLE, [&](const Notification&) {
        durationInside = call(VOD_GET_DURATION);
        // The two counts are added, so 0 means that neither menu had been filled when the host was
        // told.
        fillsBefore = countOf(DOUBLE_DVD_FILL_SUBTITLE_MENU) + countOf(DOUBLE_DVD_FILL_AUDIO_MENU);
    });
    fromNavigator(4135);
    EXPECT_EQ((Ops{"Nuvaro.totalTime", "Nuvaro.fillSubtitleMenu", "Nuvaro.fillAudioMenu"}),
              operations());
    ASSERT_EQ(1u, notifications().size());
    EXPECT_EQ(NOTIFY_DVD_TITLE, notifications()[0].code);
    EXPECT_TRUE(notifications()[0].sent);
    EXPECT_EQ(0, notifications()[0].value);
    EXPECT_EQ(1800, durationInside) << "the length is updated before the host hears of it";
    EXPECT_EQ(0, fillsBefore) << "the menus are filled after the host has handled it";
    EXPECT_EQ(UINT(VOD_MENU_DVD_SUBTITLE_BASE),
              firstCommand(lastCall(DOUBLE_DVD_FILL_SUBTITLE_MENU).args[0]));
    EXPECT_EQ(UINT(VOD_MENU_DVD_AUDIO_BASE),
              firstCommand(lastCall(DOUBLE_DVD_FILL_AUDIO_MENU).args[0]));
}

// The title change arrives in the middle of the open, before the disc counts as open, and is still
// handled in full. The host therefore hears of the title before it hears NOTIFY_OPENED.
TEST_F(DvdMode, TitleChangeFromInsideTheOpenIsHandledAtOnce) {
    startWithMenu();
    // The navigator reports the first title while it is asked to play.
    DoubleMessage& m = doubles().messages[0];
    m.op = DOUBLE_DVD_PLAY;
    m.onCall = 1;
    m.message = 4135;
    m.post = 0;
    ASSERT_EQ(1, openDvd());
    // The total time is read twice, once for the title change nested inside play and once at the
    // end of the open, which carries on where it was interrupted.
    EXPECT_EQ(
        (Ops{"Nuvaro.createDvd", "Nuvaro.init", "Nuvaro.setPath", "Nuvaro.play", "Nuvaro.totalTime",
             "Nuvaro.fillSubtitleMenu", "Nuvaro.fillAudioMenu", "Nuvaro.getVideoAttributes",
             "Nuvaro.fillTitleMenu", "Nuvaro.fillChapterMenu", "Nuvaro.totalTime"}),
        operations());
    ASSERT_EQ(2u, notifications().size());
    EXPECT_EQ(NOTIFY_DVD_TITLE, notifications()[0].code);
    EXPECT_EQ(NOTIFY_OPENED, notifications()[1].code);
    EXPECT_EQ(1, call(VOD_HAS_VIDEO));
}

// After the host has handled the title change, the player has to check that the navigator still
// exists before it fills the menus. The second case is the harder one: teardown releases the
// navigator while its own nextChapter is still running.
TEST_F(DvdMode, HostThatStopsWhileHandlingTheTitleChangeLeavesTheMenusUnfilled) {
    struct Case {
        const char* name;
        int stop;
        bool fromOperation; // 4135 sent from inside the navigator's nextChapter
    } cases[] = {{"VOD_STOP", VOD_STOP, false}, {"VOD_TEARDOWN", VOD_TEARDOWN, true}};
    for (const Case& c : cases) {
        // Each case gets a freshly loaded plug-in, since a teardown or a handler from the previous
        // round would otherwise carry over.
        reloadPlugin();
        startInDvdMode();
        onNotification(NOTIFY_DVD_TITLE, [&](const Notification&) { call(c.stop); });
        if (c.fromOperation) {
            DoubleMessage& m = doubles().messages[0];
            m.op = DOUBLE_DVD_NEXT_CHAPTER;
            m.message = 4135;
            command(VOD_MENU_DVD_NEXT_CHAPTER);
            // The list is narrowed to the navigator's operations, so calls that a teardown makes
            // elsewhere do not matter here. It ends at destroyDvd, with no fill after it.
            EXPECT_EQ((Ops{"Nuvaro.nextChapter", "Nuvaro.totalTime", "Nuvaro.destroyDvd"}),
                      operations(DOUBLE_NUVARO))
                << c.name;
        } else {
            fromNavigator(4135);
            EXPECT_EQ((Ops{"Nuvaro.totalTime", "Nuvaro.destroyDvd"}), operations(DOUBLE_NUVARO))
                << c.name << ": nothing is asked of the released navigator";
        }
        EXPECT_EQ(0, call(VOD_HAS_VIDEO)) << c.name;
        clearCalls();
        command(VOD_MENU_DVD_NEXT_CHAPTER);
        EXPECT_TRUE(operations().empty()) << c.name;
    }
}

// A failed init leaves a state between closed and open: the navigator exists but the disc does not
// count as open. Seek, position, menu commands and title changes need just the navigator, play and
// pause need the open disc, and the next stop releases what was kept.
TEST_F(DvdMode, FailedInitKeepsTheNavigatorForEverythingButPlayAndPause) {
    startWithMenu();
    // As a whole number 0x100 is not zero, but its low byte is, so the player has to take it as a
    // failure.
    doubles().result[DOUBLE_DVD_INIT] = 0x100; // only the low 8 bits count
    EXPECT_EQ(1, openDvd());
    EXPECT_EQ((Ops{"Nuvaro.createDvd", "Nuvaro.init"}), operations());
    EXPECT_TRUE(notifications().empty()) << "no NOTIFY_OPENED";
    EXPECT_EQ(0, call(VOD_HAS_VIDEO));
    const void* navigator = lastCall(DOUBLE_DVD_INIT).self;

    clearCalls();
    call(VOD_PLAY);
    call(VOD_PAUSE);
    pump();
    EXPECT_TRUE(operations().empty()) << "play and pause need dvdOpen";
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(0, call(VOD_IS_PLAYING));

    call(VOD_SEEK, 10);
    call(VOD_GET_POSITION);
    // The five ids give, in order, next chapter, previous chapter, title menu, root menu and
    // playTitle; 40019 is one past the first title command.
    for (WPARAM id : {40013u, 40014u, 40015u, 40016u, 40019u})
        command(id);
    fromNavigator(4135);
    EXPECT_EQ((Ops{"Nuvaro.totalTime", "Nuvaro.playAtTime", "Nuvaro.currentTime",
                   "Nuvaro.nextChapter", "Nuvaro.previousChapter", "Nuvaro.showTitleMenu",
                   "Nuvaro.showRootMenu", "Nuvaro.playTitle", "Nuvaro.totalTime",
                   "Nuvaro.fillSubtitleMenu", "Nuvaro.fillAudioMenu"}),
              operations());
    ASSERT_EQ(1u, notificationsOf(NOTIFY_DVD_TITLE).size()) << "the title change still counts";

    clearCalls();
    call(VOD_STOP);
    EXPECT_EQ((Ops{"Nuvaro.destroyDvd"}), operations()) << "the next stop releases it";
    EXPECT_EQ(reinterpret_cast<intptr_t>(navigator), lastCall(DOUBLE_DESTROY_DVD).args[0]);
    clearCalls();
    command(VOD_MENU_DVD_NEXT_CHAPTER);
    call(VOD_SEEK, 10);
    EXPECT_TRUE(operations().empty());
}

// Unlike a failed init, these failures leave no navigator behind. Either none was created, or the
// one that was already playing is destroyed when its video attributes cannot be read; 0x200 has a
// low byte of 0 and so counts as failure too.
TEST_F(DvdMode, FailuresAfterTheStartLeaveNoDvdMode) {
    struct Case {
        const char* name;
        int created;
        int32_t attributesResult;
        Ops sequence;
    } cases[] = {
        {"no navigator", 0, 1, {"Nuvaro.createDvd"}},
        {"no video attributes",
         1,
         0x200,
         {"Nuvaro.createDvd", "Nuvaro.init", "Nuvaro.setPath", "Nuvaro.play",
          "Nuvaro.getVideoAttributes", "Nuvaro.destroyDvd"}},
    };
    for (const Case& c : cases) {
        reloadPlugin();
        startWithMenu();
        doubles().dvdCreated = c.created;
        doubles().result[DOUBLE_DVD_GET_VIDEO_ATTRIBUTES] = c.attributesResult;
        EXPECT_EQ(1, openDvd()) << c.name;
        pump();
        EXPECT_EQ(c.sequence, operations()) << c.name;
        EXPECT_TRUE(notifications().empty()) << c.name;
        EXPECT_EQ(0, call(VOD_HAS_VIDEO)) << c.name;
        EXPECT_EQ(0, call(VOD_GET_DURATION)) << c.name;
        clearCalls();
        command(VOD_MENU_DVD_NEXT_CHAPTER);
        // In DVD mode a menu command sent to the host window also reaches the navigator. Sending
        // one here shows that a failed open does not leave that route in place.
        SendMessageA(host(), WM_COMMAND, VOD_MENU_CHANNEL_LEFT, 0);
        call(VOD_PLAY);
        EXPECT_TRUE(operations().empty()) << c.name << ": no navigator, no host subclass";
    }
}

// Titles, chapters, subtitles and audio tracks each have an id range, and the navigator gets the
// distance from a base: 40018 for titles, 41019 for chapters, 42020 for subtitles and 43021 for
// audio. So 40021 plays title 3 and 42021 selects subtitle 1. The rows include the top of each
// range, where the argument is 100.
TEST_F(DvdMode, MenuCommandsReachTheNavigatorOnlyInDvdMode) {
    struct Command {
        UINT id;
        int op;
        intptr_t arg0, arg1;
    } commands[] = {
        {40013, DOUBLE_DVD_NEXT_CHAPTER, 0, 0},    {40014, DOUBLE_DVD_PREVIOUS_CHAPTER, 0, 0},
        {40015, DOUBLE_DVD_SHOW_TITLE_MENU, 0, 0}, {40016, DOUBLE_DVD_SHOW_ROOT_MENU, 0, 0},
        {40018, DOUBLE_DVD_PLAY_TITLE, 0, 1},      {40021, DOUBLE_DVD_PLAY_TITLE, 3, 1},
        {40118, DOUBLE_DVD_PLAY_TITLE, 100, 1},    {41019, DOUBLE_DVD_PLAY_CHAPTER, 0, 0},
        {41023, DOUBLE_DVD_PLAY_CHAPTER, 4, 0},    {41119, DOUBLE_DVD_PLAY_CHAPTER, 100, 0},
        {42021, DOUBLE_DVD_SELECT_SUBTITLE, 1, 0}, {42120, DOUBLE_DVD_SELECT_SUBTITLE, 100, 0},
        {43021, DOUBLE_DVD_SELECT_AUDIO, 0, 0},    {43121, DOUBLE_DVD_SELECT_AUDIO, 100, 0},
    };
    // Just outside the ranges, and 40018 in the low word under a code in the high word.
    const WPARAM ignored[] = {
        40017, 40119, 41018, 41120, 42019, 42121, 43020, 43122, MAKEWPARAM(40018, 1), 40011, 40012};

    startWithMenu();
    // The whole table is run once before the open, which shows that the ids themselves do nothing
    // without a navigator.
    for (const Command& c : commands)
        command(c.id);
    EXPECT_TRUE(operations().empty()) << "no DVD: nothing reaches the navigator";

    ASSERT_EQ(1, openDvd());
    // Every command is tried on two routes, directly at the video window and through the host
    // window, and must lead to the same single call with the same argument.
    for (int route = 0; route < 2; ++route) {
        for (const Command& c : commands) {
            clearCalls();
            if (route == 0)
                command(c.id);
            else
                SendMessageA(host(), WM_COMMAND, c.id, 0);
            const char* where = route == 0 ? " to the video window" : " through the host";
            ASSERT_EQ((Ops{double_op_name(c.op)}), operations()) << c.id << where;
            EXPECT_EQ(c.arg0, lastCall(c.op).args[0]) << c.id << where;
            // The second argument is compared for playTitle alone; the 0 in the other rows is just
            // a filler.
            if (c.op == DOUBLE_DVD_PLAY_TITLE) {
                EXPECT_EQ(c.arg1, lastCall(c.op).args[1]) << c.id << where;
            }
        }
    }
    clearCalls();
    // The ids next to each range catch limits that are off by one. The value with 1 in its high
    // word catches a handler that looks at the low word alone and would take it for 40018.
    for (WPARAM id : ignored)
        command(id);
    EXPECT_TRUE(operations().empty());
}

// A choice moves the mark within its own popup: the new item gains it, the earlier one loses it,
// and the other popup is left as it was.
TEST_F(DvdMode, SubtitleAndAudioChoicesAreRadioMarked) {
    startInDvdMode();
    // The item counts have to be in place before 4135, because the two popups are filled while
    // that message is handled.
    doubles().dvdMenuItems[0] = 2; // audio tracks
    doubles().dvdMenuItems[1] = 3; // subtitles
    fromNavigator(4135);
    // The popup handles are taken from the logged fill calls and kept, as the log is cleared
    // further down while the marks are still being read.
    HMENU subtitles = reinterpret_cast<HMENU>(lastCall(DOUBLE_DVD_FILL_SUBTITLE_MENU).args[0]);
    HMENU audio = reinterpret_cast<HMENU>(lastCall(DOUBLE_DVD_FILL_AUDIO_MENU).args[0]);

    command(42022);
    EXPECT_TRUE(isChecked(subtitles, 42022));
    EXPECT_FALSE(isChecked(subtitles, 42021));
    EXPECT_FALSE(isChecked(subtitles, 42020));
    // Choosing a second entry is what proves the radio behaviour; with a single choice a plain
    // check mark would pass as well.
    command(42021);
    EXPECT_TRUE(isChecked(subtitles, 42021));
    EXPECT_FALSE(isChecked(subtitles, 42022)) << "one subtitle at a time";

    command(43022);
    EXPECT_TRUE(isChecked(audio, 43022));
    EXPECT_FALSE(isChecked(audio, 43021));
    command(43021);
    EXPECT_TRUE(isChecked(audio, 43021));
    EXPECT_FALSE(isChecked(audio, 43022));
    EXPECT_TRUE(isChecked(subtitles, 42021)) << "the audio choice leaves the subtitles alone";

    // Outside DVD mode the marks still move, though nothing is asked.
    call(VOD_STOP);
    clearCalls();
    command(42020);
    EXPECT_TRUE(operations().empty());
    EXPECT_TRUE(isChecked(subtitles, 42020));
    EXPECT_FALSE(isChecked(subtitles, 42021));
}

// Whatever is active is ended before a new navigator is created: first a playing file, then a
// navigator left over from a failed init.
TEST_F(DvdMode, OpenStopsWhatPlaysFirst) {
    ASSERT_TRUE(initPlayer());
    char entry[] = "C:\\media\\a.mpg";
    ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(entry), 1));
    clearCalls();
    clearNotifications();

    // The file is stopped even though the disc then fails.
    doubles().result[DOUBLE_DVD_INIT] = 0;
    EXPECT_EQ(1, openDvd());
    // The close comes before createDvd, and no destroyDvd follows the failed init, so the
    // navigator is still there for the second open to release.
    EXPECT_EQ((Ops{"Brastel.close", "Nuvaro.createDvd", "Nuvaro.init"}), operations());
    EXPECT_EQ(0, call(VOD_IS_OPEN));
    EXPECT_TRUE(notifications().empty());

    // A new open ends the earlier DVD mode, here the navigator kept by the failed init.
    doubles().result[DOUBLE_DVD_INIT] = 1;
    clearCalls();
    EXPECT_EQ(1, openDvd());
    // One release of the old navigator followed by the eight calls of a normal open, nine entries
    // in all.
    Ops expected = {"Nuvaro.destroyDvd"};
    expected.insert(expected.end(), kOpenSequence.begin(), kOpenSequence.end());
    EXPECT_EQ(expected, operations());
    ASSERT_EQ(1u, notifications().size());
    EXPECT_EQ("DVD", notifications()[0].text);
}

// The navigator draws into the video window, so the window must be back in the host and the popup
// destroyed before the release. The order cannot be told once the stop has returned, so it is
// sampled inside destroyDvd.
TEST_F(DvdMode, StopInFullScreenGivesTheVideoBackBeforeReleasingTheNavigator) {
    startInDvdMode();
    ASSERT_EQ(1, call(VOD_SET_FULLSCREEN, 1));
    HWND popup = fullScreenPopup();
    ASSERT_NE(nullptr, popup);
    ASSERT_EQ(popup, GetParent(videoWindow()));
    pump();
    clearNotifications();

    HWND video = videoWindow();
    // Both start at the opposite of what is expected, so the checks fail if the callback did not
    // run.
    HWND parentAtRelease = nullptr;
    bool popupAtRelease = true;
    onDoubleCall(DOUBLE_DESTROY_DVD, [&](const DoubleCall&) {
        parentAtRelease = GetParent(video);
        popupAtRelease = IsWindow(popup) != 0;
    });
    call(VOD_STOP);
    ASSERT_EQ(1, countOf(DOUBLE_DESTROY_DVD));
    EXPECT_EQ(host(), parentAtRelease) << "the video window is back in the host first";
    EXPECT_FALSE(popupAtRelease) << "the popup is gone before the navigator is released";
    EXPECT_EQ(0, call(VOD_IS_FULLSCREEN));
    EXPECT_FALSE(IsWindowVisible(video)) << "DVD mode ended: the video window is hidden";
    pump();
    // The notification for entering full screen was pumped and cleared earlier, so the one left is
    // for leaving it, with value 0.
    ASSERT_EQ(1u, notifications().size());
    EXPECT_EQ(NOTIFY_FULLSCREEN, notifications()[0].code);
    EXPECT_EQ(0, notifications()[0].value);
}

// VOD_PLAY_FILE does not end DVD mode. A host that opens a file while it handles the disc's
// NOTIFY_OPENED has not left DVD mode either: the disc is entered all the same. And the next stop
// closes the file in the engine as well as leaving DVD mode; otherwise its sound played on behind
// the hidden window and no command could end it.
TEST_F(DvdMode, AFileBesideTheDiscIsClosedWithIt) {
    const char file[] = "C:\\media\\beside.mpg";
    for (bool insideOpened : {true, false}) {
        SCOPED_TRACE(insideOpened ? "opened inside the disc's NOTIFY_OPENED" : "opened after it");
        reloadPlugin();
        startWithMenu();
        const intptr_t fileText = reinterpret_cast<intptr_t>(file);
        if (insideOpened) {
            // The text check limits the handler to the disc's own notification, so that one raised
            // for the file would not make it open the file again.
            onNotification(NOTIFY_OPENED, [&](const Notification& n) {
                if (n.text == "DVD")
                    call(VOD_PLAY_FILE, fileText, 1);
            });
        }
        ASSERT_EQ(1, openDvd());
        if (!insideOpened)
            call(VOD_PLAY_FILE, fileText, 1);
        EXPECT_EQ(1, call(VOD_IS_OPEN));
        EXPECT_EQ(1, call(VOD_HAS_VIDEO));
        // A file and a disc are now open side by side. The play request must reach the navigator
        // alone, with no call to the engine that holds the file.
        clearCalls();
        call(VOD_PLAY);
        EXPECT_EQ((Ops{"Nuvaro.play"}), operations()) << "DVD mode is entered: play goes to it";

        clearCalls();
        // The result is the same 0 as when a disc was open alone, although this time a file is
        // closed as well; the log shows both, the navigator first.
        EXPECT_EQ(0, call(VOD_STOP)) << "leaving DVD mode reports 0 as before";
        EXPECT_EQ((Ops{"Nuvaro.destroyDvd", "Brastel.close"}), operations());
        EXPECT_EQ(0, call(VOD_IS_OPEN));
        EXPECT_EQ(0, call(VOD_HAS_VIDEO));
        EXPECT_EQ(0, call(VOD_IS_PLAYING));
        // With the double reporting the end of the file, a monitor that was still running would
        // react. The longer pump gives it time to do so, and the empty log shows that none is
        // left.
        doubles().atEnd = 1;
        clearCalls();
        pump(700);
        EXPECT_TRUE(operations().empty()) << "the file's monitor is gone too";
    }
}
