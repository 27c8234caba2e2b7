// Sound and picture settings as a host sees them: what reaches the engine, the mixer and the
// channel switch, what the getters read back, and the check marks of the context menu.
#include "host_fixture.h"

#include <limits.h>

#include "closed/MixerControl.h"
#include "closed/PlaybackEngine.h"

namespace {

// The index is the mode number the channel test sends: 0 left, 1 right, 2 stereo, 3 mixed.
// Reordering the items would break its expected check marks.
const UINT kChannelItems[] = {VOD_MENU_CHANNEL_LEFT, VOD_MENU_CHANNEL_RIGHT,
                              VOD_MENU_CHANNEL_STEREO, VOD_MENU_CHANNEL_MIXED};

// The item is found by command id, not by position, so its place in the menu does not matter.
bool itemChecked(HMENU menu, UINT command) {
    return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

class Settings : public HostTest {
  protected:
    // Started, with the context menu loaded and allowed.
    void startWithMenu() {
        // A failed ASSERT leaves only this helper, not the test that called it, so the two menu
        // calls are skipped while the test goes on.
        ASSERT_TRUE(initPlayer());
        call(VOD_LOAD_MENU);
        call(VOD_SET_CONTEXT_MENU, 1);
    }

    // Call it after the player has started. The open itself reaches the engine and the mixer
    // (neutral level 52, unmute), so tests that count later calls clear the record first.
    void openFile() {
        char entry[] = "C:\\media\\clip.avi";
        ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(entry), 1));
    }

    // Selects engine control calls by their first argument, the control code. The results point at
    // the recorded calls, so the tests read them before the next clearCalls.
    std::vector<const DoubleCall*> controlCalls(int code) const {
        std::vector<const DoubleCall*> found;
        for (const DoubleCall* c : callsTo(DOUBLE_ENGINE_CONTROL))
            if (c->args[0] == code)
                found.push_back(c);
        return found;
    }

    // Which of the given items are checked, as the shown context menu has them; empty when no
    // menu came up.
    std::vector<bool> checks(std::initializer_list<UINT> items) {
        // Results follow the order of the items asked for, not the order in the menu.
        std::vector<bool> found;
        bool shown = inspectContextMenu([&](HMENU menu) {
            for (UINT item : items)
                found.push_back(itemChecked(menu, item));
        });
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The empty result then also fails the caller's comparison.
        EXPECT_TRUE(shown) << "the context menu did not come up";
        return found;
    }
};

struct VolumeCase {
    int32_t first, second;
    intptr_t engineFirst, engineSecond;
};

// The expected numbers fit a division by 655: 65535 / 655 gives 100, 32768 / 655 gives 50, 654 /
// 655 gives 0 and 655 / 655 gives 1. Below zero, -1310 / 655 gives -2.
const VolumeCase kVolumeCases[] = {
    {65535, 32768, 100, 50},
    {654, 655, 0, 1},
    {0, 65535, 0, 100},
    {-1310, 1309, -2, 1}, // signed division, truncating toward zero
};

// Ties a setter to its getter and to the engine code it must use, so that one loop can put the
// three levels through the same checks.
struct PictureLevel {
    const char* name;
    int setter, getter, code;
};

const PictureLevel kPictureLevels[] = {
    {"level 52", VOD_SET_PICTURE_52, VOD_GET_PICTURE_52, ENGINE_PICTURE_52},
    {"level 53", VOD_SET_PICTURE_53, VOD_GET_PICTURE_53, ENGINE_PICTURE_53},
    {"level 54", VOD_SET_PICTURE_54, VOD_GET_PICTURE_54, ENGINE_PICTURE_54},
};

struct LevelCase {
    int32_t value;
    intptr_t sent;
    int readBack;
};

// With a file open the value is clamped to 0..255 and sent with 128 taken off; the getter reports
// the clamped value. So 300 becomes 255, is sent as 127 and reads 255, while -5 becomes 0 and is
// sent as -128.
const LevelCase kLevelCases[] = {{300, 127, 255}, {0, -128, 0}, {200, 72, 200}, {-5, -128, 0}};

} // namespace

TEST_F(Settings, VolumeGoesToTheOpenFileOnly) {
    ASSERT_TRUE(initPlayer());
    clearCalls();
    call(VOD_SET_VOLUME, 65535, 32768);
    EXPECT_TRUE(controlCalls(ENGINE_VOLUME).empty()) << "nothing open: the request is dropped";

    openFile();
    // The two values are scaled independently and keep their order: the first goes out as argument
    // 1, the second as argument 2.
    for (const VolumeCase& c : kVolumeCases) {
        clearCalls();
        EXPECT_EQ(1, call(VOD_SET_VOLUME, c.first, c.second));
        std::vector<const DoubleCall*> sent = controlCalls(ENGINE_VOLUME);
        ASSERT_EQ(1u, sent.size()) << c.first << ", " << c.second;
        EXPECT_EQ(c.engineFirst, sent[0]->args[1]) << c.first;
        EXPECT_EQ(c.engineSecond, sent[0]->args[2]) << c.second;
    }
}

TEST_F(Settings, PictureLevelsAreClampedSentAndReadBack) {
    ASSERT_TRUE(initPlayer());
    // Drops whatever the start recorded, so the count of zero below speaks for the setters alone.
    clearCalls();
    // Nothing open: only level 53 keeps what it was given, unclamped.
    for (const PictureLevel& level : kPictureLevels)
        call(level.setter, 300);
    // 128 is the neutral level, sent to the engine as 0. Levels 52 and 54 still read it because
    // their 300 was dropped.
    EXPECT_EQ(128, call(VOD_GET_PICTURE_52));
    EXPECT_EQ(300, call(VOD_GET_PICTURE_53));
    EXPECT_EQ(128, call(VOD_GET_PICTURE_54));
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_CONTROL));

    call(VOD_SET_PICTURE_52, 10);
    openFile();
    // No clearCalls is needed first: the count was zero just above, and setting 10 with nothing
    // open must send nothing, so the one call found here comes from the open.
    std::vector<const DoubleCall*> atOpen = controlCalls(ENGINE_PICTURE_52);
    ASSERT_EQ(1u, atOpen.size()) << "every open sets level 52 to neutral";
    EXPECT_EQ(0, atOpen[0]->args[1]);
    EXPECT_EQ(128, call(VOD_GET_PICTURE_52));
    EXPECT_EQ(300, call(VOD_GET_PICTURE_53)) << "an open leaves level 53 alone";

    for (const PictureLevel& level : kPictureLevels) {
        for (const LevelCase& c : kLevelCases) {
            clearCalls();
            EXPECT_EQ(1, call(level.setter, c.value));
            // Counts engine controls of every code, so a setter that also touched another level
            // would fail here.
            ASSERT_EQ(1, countOf(DOUBLE_ENGINE_CONTROL)) << level.name << " " << c.value;
            const DoubleCall* sent = lastCallTo(DOUBLE_ENGINE_CONTROL);
            EXPECT_EQ(level.code, sent->args[0]) << level.name;
            EXPECT_EQ(c.sent, sent->args[1]) << level.name << " set to " << c.value;
            EXPECT_EQ(0, sent->args[2]);
            EXPECT_EQ(c.readBack, call(level.getter)) << level.name << " set to " << c.value;
        }
    }
}

// Found by the soak: with nothing open, level 53 keeps any value unclamped, and reading back
// the extremes overflowed the getter's sum (the undefined-behaviour build stopped there). The
// host gets back what it set.
TEST_F(Settings, Level53ReadsBackTheExtremesItKeptUnclamped) {
    ASSERT_TRUE(initPlayer());
    // INT_MIN + 127 is the highest value that still falls below INT_MIN when the offset of 128 is
    // taken off; INT_MIN + 128 would just fit.
    for (int value : {INT_MIN, INT_MIN + 127, INT_MAX, -1}) {
        call(VOD_SET_PICTURE_53, value);
        EXPECT_EQ(value, call(VOD_GET_PICTURE_53));
    }
}

TEST_F(Settings, ChannelGoesToTheSwitchAndChecksItsItem) {
    call(VOD_SET_CHANNEL, 1);
    EXPECT_EQ(0, countOf(DOUBLE_SET_CHANNEL_MODE)) << "no engine yet: nothing happens";

    startWithMenu();
    EXPECT_EQ((std::vector<bool>{false, false, true, false}),
              checks({kChannelItems[0], kChannelItems[1], kChannelItems[2], kChannelItems[3]}))
        << "a fresh menu shows stereo";
    // Each valid mode differs from the one before, so the old check mark has to go as the new one
    // appears. 7 and -1 each follow a valid mode, which shows that they clear its mark.
    for (int32_t mode : {0, 3, 1, 7, 2, -1}) {
        clearCalls();
        EXPECT_EQ(1, call(VOD_SET_CHANNEL, mode));
        ASSERT_EQ(1, countOf(DOUBLE_SET_CHANNEL_MODE)) << mode;
        // The mode reaches the switch as given, even 7 and -1; only the check marks depend on the
        // range.
        EXPECT_EQ(mode, lastCallTo(DOUBLE_SET_CHANNEL_MODE)->args[0]);
        // The full-screen item sits just below the channel items: a mode out of range must not
        // reach it.
        std::vector<bool> expected(5, false);
        // For a mode outside 0..3 all five entries stay false. The fifth, full screen, is expected
        // unchecked in every round.
        if (mode >= 0 && mode <= 3)
            expected[mode] = true;
        EXPECT_EQ(expected, checks({kChannelItems[0], kChannelItems[1], kChannelItems[2],
                                    kChannelItems[3], VOD_MENU_FULLSCREEN}))
            << "channel and full-screen items after mode " << mode;
    }
}

TEST_F(Settings, MuteWithoutAUsableMixerIsStillRemembered) {
    struct MixerCase {
        const char* name;
        int32_t present, initResult;
    } cases[] = {{"no mixer", 0, 1}, {"mixer not ready", 1, 0}};
    // Two ways to have no usable mixer: none present, or one present whose initialisation returns
    // 0. Both must give the same results.
    for (const MixerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The mixer is scripted before the player starts, so the start already meets it in this
        // state.
        doubles().mixerPresent = c.present;
        doubles().result[DOUBLE_MIXER_INIT] = c.initResult;
        startWithMenu();
        clearCalls();
        EXPECT_EQ(1, call(VOD_SET_MUTE, 1));
        EXPECT_EQ(1, call(VOD_IS_MUTED));
        EXPECT_EQ((std::vector<bool>{true}), checks({VOD_MENU_MUTE}));
        // A plain 0, not the halves of the two parameters: a ready mixer that writes nothing gives
        // 0x22224444 for the same call.
        EXPECT_EQ(0, call(VOD_GET_WAVE_VOLUME, 0x11112222, 0x33334444));
        EXPECT_EQ(0, countOf(DOUBLE_MIXER_SET_MUTE));
        EXPECT_EQ(0, countOf(DOUBLE_MIXER_GET_VOLUME));
        call(VOD_SET_MUTE, 0);
        EXPECT_EQ(0, call(VOD_IS_MUTED));
        EXPECT_EQ((std::vector<bool>{false}), checks({VOD_MENU_MUTE}));
        // Each case starts the player itself, so the plugin is reloaded to give the next one a
        // fresh start.
        reloadPlugin();
    }
}

TEST_F(Settings, ReadyMixerMutesTheSpeakersAndReportsTheWaveVolume) {
    startWithMenu();
    clearCalls();
    EXPECT_EQ(1, call(VOD_SET_MUTE, 1));
    ASSERT_EQ(1, countOf(DOUBLE_MIXER_SET_MUTE));
    const DoubleCall* mute = lastCallTo(DOUBLE_MIXER_SET_MUTE);
    EXPECT_EQ(0, mute->args[0]) << "mixer number";
    EXPECT_EQ(MIXER_SPEAKERS, mute->args[1]);
    EXPECT_EQ(1, mute->args[2]);
    EXPECT_EQ(1, call(VOD_IS_MUTED));
    EXPECT_EQ((std::vector<bool>{true}), checks({VOD_MENU_MUTE}));

    // The first value comes back low, the second high; a value the mixer leaves alone is the
    // low half of the host's own parameter (the first from param2, the second from param1).
    struct VolumeCase {
        // The flags say which values the mixer double fills in. With both set, 0x4000 lands low
        // and 0xC000 high. With neither, 0x33334444 supplies the low 0x4444 and 0x11112222 the
        // high 0x2222, which packs to 0x22224444.
        int32_t writesFirst, writesSecond;
        uint32_t packed;
    } cases[] = {
        {1, 1, 0xC0004000u}, {0, 0, 0x22224444u}, {1, 0, 0x22224000u}, {0, 1, 0xC0004444u}};
    for (const VolumeCase& c : cases) {
        doubles().mixerWritesFirst = c.writesFirst;
        doubles().mixerWritesSecond = c.writesSecond;
        clearCalls();
        // Compared as unsigned 32 bits because 0xC0004000 has its top bit set and would be
        // negative as a signed int.
        EXPECT_EQ(c.packed,
                  static_cast<uint32_t>(call(VOD_GET_WAVE_VOLUME, 0x11112222, 0x33334444)))
            << "writes first " << c.writesFirst << ", second " << c.writesSecond;
        ASSERT_EQ(1, countOf(DOUBLE_MIXER_GET_VOLUME));
        EXPECT_EQ(0, lastCallTo(DOUBLE_MIXER_GET_VOLUME)->args[0]);
        EXPECT_EQ(MIXER_WAVE_OUT, lastCallTo(DOUBLE_MIXER_GET_VOLUME)->args[1]);
    }

    // Every open unmutes.
    clearCalls();
    // The mute set at the start of the test is still on here, so the cleared state and the call
    // carrying 0 both come from this open.
    openFile();
    EXPECT_EQ(0, call(VOD_IS_MUTED));
    ASSERT_EQ(1, countOf(DOUBLE_MIXER_SET_MUTE));
    EXPECT_EQ(0, lastCallTo(DOUBLE_MIXER_SET_MUTE)->args[2]);
    EXPECT_EQ((std::vector<bool>{false}), checks({VOD_MENU_MUTE}));
}

TEST_F(Settings, DvdModeSendsNoLevelsButMuteChannelAndTimeDisplayAct) {
    startWithMenu();
    ASSERT_EQ(1, call(VOD_OPEN_DVD, 0));
    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size());
    ASSERT_EQ("DVD", notificationsOf(NOTIFY_OPENED)[0].text);
    clearCalls();

    call(VOD_SET_VOLUME, 65535, 65535);
    // DVD mode treats the levels as if nothing were open: 52 and 54 stay at 128, and 53 keeps the
    // unclamped 300.
    for (const PictureLevel& level : kPictureLevels)
        call(level.setter, 300);
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_CONTROL)) << "volume and picture levels reach no engine";
    EXPECT_EQ(128, call(VOD_GET_PICTURE_52));
    EXPECT_EQ(300, call(VOD_GET_PICTURE_53));
    EXPECT_EQ(128, call(VOD_GET_PICTURE_54));

    call(VOD_SET_MUTE, 1);
    call(VOD_SET_CHANNEL, 0);
    call(VOD_SET_TIME_DISPLAY, 0);
    EXPECT_EQ(1, countOf(DOUBLE_MIXER_SET_MUTE));
    ASSERT_EQ(1, countOf(DOUBLE_SET_CHANNEL_MODE));
    EXPECT_EQ(0, lastCallTo(DOUBLE_SET_CHANNEL_MODE)->args[0]);
    std::vector<const DoubleCall*> display = controlCalls(ENGINE_TIME_DISPLAY);
    ASSERT_EQ(1u, display.size());
    EXPECT_EQ(0, display[0]->args[1]);
    EXPECT_EQ(1, display[0]->args[2]);
    EXPECT_EQ(1, call(VOD_IS_MUTED));
    EXPECT_EQ(0, call(VOD_GET_TIME_DISPLAY));
    // Stereo and the time display start out checked, so their false entries show that the marks
    // were removed, not merely never set.
    EXPECT_EQ((std::vector<bool>{true, true, false, false}),
              checks({VOD_MENU_MUTE, VOD_MENU_CHANNEL_LEFT, VOD_MENU_CHANNEL_STEREO,
                      VOD_MENU_TIME_DISPLAY}));
}

TEST_F(Settings, TimeDisplayAndPassThroughsNeedAnEngineNotAFile) {
    // The player has not been started yet. The setters do nothing, the time display keeps its
    // initial 1, and the query hands back its own parameter, 9.
    call(VOD_SET_TIME_DISPLAY, 0);
    call(VOD_ENGINE_CONTROL_5, 150);
    EXPECT_EQ(1, call(VOD_GET_TIME_DISPLAY)) << "no engine: the flag is not touched";
    EXPECT_EQ(9, call(VOD_QUERY_44, 9));
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_CONTROL));

    startWithMenu();
    clearCalls();
    // Off comes first because the flag starts at 1; that way both rounds change the state.
    for (int32_t on : {0, 1}) {
        EXPECT_EQ(1, call(VOD_SET_TIME_DISPLAY, on));
        const DoubleCall* sent = lastCallTo(DOUBLE_ENGINE_CONTROL);
        ASSERT_NE(nullptr, sent);
        EXPECT_EQ(ENGINE_TIME_DISPLAY, sent->args[0]);
        EXPECT_EQ(on, sent->args[1]);
        EXPECT_EQ(1, sent->args[2]);
        EXPECT_EQ(on, call(VOD_GET_TIME_DISPLAY));
        EXPECT_EQ((std::vector<bool>{on != 0}), checks({VOD_MENU_TIME_DISPLAY}));
    }

    doubles().query44 = 77;
    clearCalls();
    EXPECT_EQ(77, call(VOD_QUERY_44, 9)) << "the engine answers, not param1";
    EXPECT_EQ(1, call(VOD_ENGINE_CONTROL_5, 150));
    std::vector<const DoubleCall*> sent = callsTo(DOUBLE_ENGINE_CONTROL);
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(ENGINE_QUERY_44, sent[0]->args[0]);
    // The 9 given by the host is not passed on: it serves only as the answer when there is no
    // engine.
    EXPECT_EQ(0, sent[0]->args[1]);
    EXPECT_EQ(ENGINE_CONTROL_5, sent[1]->args[0]);
    // 150 arrives unchanged, with neither the scaling of the volume nor the offset of the picture
    // levels.
    EXPECT_EQ(150, sent[1]->args[1]);
    EXPECT_EQ(0, sent[1]->args[2]);
}
