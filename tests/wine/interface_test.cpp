// The closed libraries' interfaces as the plug-in reaches them: every argument lands in its slot
// and every result comes back. This suite also runs against the doubles built for the MSVC ABI,
// where a wrong vtable slot, a wrong stack or a time code returned the GCC way would show as
// wrong values or a broken host stack (which every call() checks).
#include "host_fixture.h"

#include "closed/MixerControl.h"
#include "closed/PlaybackEngine.h"

#include <string>
#include <vector>

namespace {

// Parameters travel as integers, so only the pointer is handed over and the text has to outlive
// the call.
intptr_t textArg(const char* text) {
    return reinterpret_cast<intptr_t>(text);
}
intptr_t windowArg(HWND window) {
    return reinterpret_cast<intptr_t>(window);
}

// Takes exactly argCount slots, so comparing the result with a list checks the number of arguments
// as well as their values. The call must not be null.
std::vector<intptr_t> argsOf(const DoubleCall* call) {
    return std::vector<intptr_t>(call->args, call->args + call->argCount);
}

// Hours in the low byte, then minutes, seconds and frames: how the navigator double logs a time
// code passed by value.
intptr_t packedTime(int hours, int minutes, int seconds, int frames) {
    // packedTime(0, 1, 40, 12) gives 0x0C280100. The frames are made unsigned before the shift by
    // 24, since a value of 128 or more would not fit a signed int there.
    return static_cast<intptr_t>(static_cast<uint32_t>(hours) | minutes << 8 | seconds << 16 |
                                 static_cast<uint32_t>(frames) << 24);
}

} // namespace

using InterfaceEngine = HostTest;

TEST_F(InterfaceEngine, OpenGetsTheVideoWindowThePathAndTwoZeros) {
    ASSERT_TRUE(initPlayer());
    // The object that was initialized is kept for comparison: a later call with another self would
    // mean a wrong this pointer, even if its arguments were right.
    void* engine = lastCallTo(DOUBLE_ENGINE_INIT)->self;
    EXPECT_EQ(windowArg(videoWindow()), lastCallTo(DOUBLE_ENGINE_INIT)->args[0]);
    const char entry[] = "vod/get?id=7&path=x.mpg&u=3";
    ASSERT_EQ(1, call(VOD_PLAY_FILE, textArg(entry), 0));

    const DoubleCall* open = lastCallTo(DOUBLE_ENGINE_OPEN);
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(engine, open->self);
    ASSERT_EQ(4, open->argCount);
    EXPECT_EQ(windowArg(videoWindow()), open->args[0]);
    EXPECT_STREQ(entry, open->text) << "the whole entry, request parameters included";
    EXPECT_EQ(0, open->args[2]);
    EXPECT_EQ(0, open->args[3]);
    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size());
    // The engine gets the entry whole, while the host is told a shorter text: what follows the
    // slash, without the final &u=3.
    EXPECT_EQ("get?id=7&path=x.mpg", notificationsOf(NOTIFY_OPENED)[0].text);
}

TEST_F(InterfaceEngine, EveryOperationCarriesItsArgumentsAndResult) {
    // Set before the open, because the open itself already asks for the picture size and the
    // length.
    doubles().pictureWidth = 720;
    doubles().pictureHeight = 576;
    doubles().lengthMs = 5999999;
    doubles().query44 = 77;
    doubles().positionMs = 12345;
    ASSERT_TRUE(initPlayer());
    void* engine = lastCallTo(DOUBLE_ENGINE_INIT)->self;
    ASSERT_EQ(1, call(VOD_PLAY_FILE, textArg("C:\\media\\a.mpg"), 0));

    // What the open asked: the picture size through two addresses, the length, level 52.
    auto controls = callsTo(DOUBLE_ENGINE_CONTROL);
    // Stops the test here if fewer were logged, as the next lines index the first three.
    ASSERT_GE(controls.size(), 3u);
    EXPECT_EQ(ENGINE_PICTURE_SIZE, controls[0]->args[0]);
    EXPECT_NE(0, controls[0]->args[1]);
    // Two different addresses, so that width and height cannot overwrite each other.
    EXPECT_NE(controls[0]->args[1], controls[0]->args[2]);
    // Width in the high half, height in the low one: 0x02D0 is 720 and 0x0240 is 576.
    EXPECT_EQ(0x02D00240, call(VOD_GET_VIDEO_SIZE)) << "720 x 576 came back through them";
    EXPECT_EQ((std::vector<intptr_t>{ENGINE_LENGTH_MS, 0, 0}), argsOf(controls[1]));
    // Milliseconds are cut down to whole seconds: 5999999 gives 5999, where rounding would give
    // 6000.
    EXPECT_EQ(5999, call(VOD_GET_DURATION));
    EXPECT_EQ((std::vector<intptr_t>{ENGINE_PICTURE_52, 0, 0}), argsOf(controls[2]));

    struct Case {
        const char* name;
        int command;
        intptr_t p1, p2;
        int op;
        std::vector<intptr_t> args;
        int result;
    };
    const int control = DOUBLE_ENGINE_CONTROL, position = DOUBLE_ENGINE_POSITION;
    // Raw command parameters beside what the engine must receive. Volumes become percentages:
    // 65535 is 100, and 32750 is 50 although its exact share of 65535 is about 49.97. The picture
    // levels are shifted by 128, so 200 arrives as 72 and 0 as -128. Seconds become milliseconds
    // on a seek (30 to 30000) and come back as seconds for the position (12345 to 12). The stop
    // has to stay last, because it closes the file that the other rows work on.
    const Case cases[] = {
        {"volume", VOD_SET_VOLUME, 65535, 32750, control, {ENGINE_VOLUME, 100, 50}, 1},
        {"control 5", VOD_ENGINE_CONTROL_5, 150, 0, control, {ENGINE_CONTROL_5, 150, 0}, 1},
        {"time display", VOD_SET_TIME_DISPLAY, 0, 0, control, {ENGINE_TIME_DISPLAY, 0, 1}, 1},
        {"picture 53", VOD_SET_PICTURE_53, 200, 0, control, {ENGINE_PICTURE_53, 72, 0}, 1},
        {"picture 54", VOD_SET_PICTURE_54, 0, 0, control, {ENGINE_PICTURE_54, -128, 0}, 1},
        {"query 44", VOD_QUERY_44, -1, 0, control, {ENGINE_QUERY_44, 0, 0}, 77},
        {"seek", VOD_SEEK, 30, 0, position, {30000, ENGINE_SEEK}, 1},
        {"position", VOD_GET_POSITION, 0, 0, position, {0, ENGINE_TELL}, 12},
        {"play", VOD_PLAY, 0, 0, DOUBLE_ENGINE_PLAY, {}, 1},
        {"pause", VOD_PAUSE, 0, 0, DOUBLE_ENGINE_PAUSE, {}, 1},
        {"stop", VOD_STOP, 0, 0, DOUBLE_ENGINE_CLOSE, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the log so that entry 0 below belongs to this command and not to the open or the
        // previous row.
        clearCalls();
        EXPECT_EQ(c.result, call(c.command, c.p1, c.p2));
        ASSERT_EQ(1, doubles().logCount) << "one engine call per command";
        const DoubleCall* made = &doubles().log[0];
        EXPECT_EQ(c.op, made->op);
        EXPECT_EQ(engine, made->self);
        EXPECT_EQ(c.args, argsOf(made));
    }
}

TEST_F(InterfaceEngine, SnapshotGetsTwoAddressesAndZero) {
    ASSERT_TRUE(initPlayer());
    ASSERT_EQ(1, call(VOD_PLAY_FILE, textArg("C:\\media\\a.mpg"), 0));
    clearCalls();
    // The engine leaves the picture reference null: nothing to write.
    EXPECT_EQ(0, call(VOD_SNAPSHOT, textArg("C:\\never-written.bmp")));
    const DoubleCall* snapshot = lastCallTo(DOUBLE_ENGINE_SNAPSHOT);
    ASSERT_NE(nullptr, snapshot);
    ASSERT_EQ(3, snapshot->argCount);
    EXPECT_NE(0, snapshot->args[0]);
    EXPECT_NE(0, snapshot->args[1]);
    // Equal addresses would make the engine's two results land on top of each other.
    EXPECT_NE(snapshot->args[0], snapshot->args[1]);
    EXPECT_EQ(0, snapshot->args[2]);
}

using InterfaceMixer = HostTest;

TEST_F(InterfaceMixer, MuteAndWaveVolumeReachTheirLinesAndComeBack) {
    ASSERT_TRUE(initPlayer());
    // Kept for the whole test: it must be self in the mute and volume calls, and the argument of
    // the destroy call at the end.
    void* mixer = lastCallTo(DOUBLE_MIXER_INIT)->self;
    EXPECT_EQ(windowArg(videoWindow()), lastCallTo(DOUBLE_MIXER_INIT)->args[0]);

    EXPECT_EQ(1, call(VOD_SET_MUTE, 1));
    const DoubleCall* mute = lastCallTo(DOUBLE_MIXER_SET_MUTE);
    ASSERT_NE(nullptr, mute);
    EXPECT_EQ(mixer, mute->self);
    EXPECT_EQ((std::vector<intptr_t>{0, MIXER_SPEAKERS, 1}), argsOf(mute));

    // The mixer writes only the second value; the first keeps the low half of param2.
    doubles().mixerWritesFirst = 0;
    // The low half of 0x2222BBBB stays as BBBB, and the mixer's value 0xC000 fills the high half;
    // nothing of 0x1111AAAA shows up. The cast is needed because the result is a signed int and
    // 0xC000BBBB exceeds its positive range.
    EXPECT_EQ(static_cast<int>(0xC000BBBBu), call(VOD_GET_WAVE_VOLUME, 0x1111AAAA, 0x2222BBBB));
    const DoubleCall* volume = lastCallTo(DOUBLE_MIXER_GET_VOLUME);
    ASSERT_NE(nullptr, volume);
    EXPECT_EQ(mixer, volume->self);
    ASSERT_EQ(4, volume->argCount);
    EXPECT_EQ(0, volume->args[0]);
    EXPECT_EQ(MIXER_WAVE_OUT, volume->args[1]);
    EXPECT_NE(0, volume->args[2]);
    EXPECT_NE(volume->args[2], volume->args[3]);

    EXPECT_EQ(1, call(VOD_SET_CHANNEL, 1));
    EXPECT_EQ((std::vector<intptr_t>{1}), argsOf(lastCallTo(DOUBLE_SET_CHANNEL_MODE)));
    EXPECT_EQ(1, call(VOD_TEARDOWN));
    // The mixer is destroyed through a function that takes it as its first argument, so the
    // pointer is looked for in args and not in self.
    EXPECT_EQ(reinterpret_cast<intptr_t>(mixer), lastCallTo(DOUBLE_DESTROY_MIXER)->args[0]);
}

using InterfaceDvd = HostTest;

TEST_F(InterfaceDvd, TimeCodesCrossThePluginPathIntact) {
    // The four fields differ from one another in both times, so a swapped or shifted field changes
    // the results below.
    doubles().dvdTotalTime = {1, 45, 30, 12};
    doubles().dvdCurrentTime = {0, 10, 20, 5};
    ASSERT_TRUE(initPlayer());
    ASSERT_EQ(1, call(VOD_OPEN_DVD, textArg("D:\\VIDEO_TS"), 0));
    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size());
    EXPECT_EQ("DVD", notificationsOf(NOTIFY_OPENED)[0].text);
    EXPECT_EQ(windowArg(videoWindow()), lastCallTo(DOUBLE_DVD_INIT)->args[0]);
    EXPECT_STREQ("D:\\VIDEO_TS", lastCallTo(DOUBLE_DVD_SET_PATH)->text);
    EXPECT_EQ(2, lastCallTo(DOUBLE_DVD_FILL_CHAPTER_MENU)->args[1]);
    EXPECT_EQ(0x02D00240, call(VOD_GET_VIDEO_SIZE)) << "the attribute words 9 and 10";

    // 1 x 3600 + 45 x 60 + 30 = 6330; the 12 frames do not count. The position works the same way:
    // 10 x 60 + 20 = 620.
    EXPECT_EQ(6330, call(VOD_GET_DURATION)) << "01:45:30.12, returned by value";
    EXPECT_EQ(620, call(VOD_GET_POSITION, 0)) << "00:10:20.05";

    // The target is split into hours, minutes and seconds, so 3725 becomes 1:02:05. The frames
    // come from the disc's total time, which is why both rows end in 12.
    struct Seek {
        int seconds;
        intptr_t time;
    } seeks[] = {
        {100, packedTime(0, 1, 40, 12)},
        {3725, packedTime(1, 2, 5, 12)},
    };
    for (const Seek& s : seeks) {
        SCOPED_TRACE(s.seconds);
        clearCalls();
        EXPECT_EQ(1, call(VOD_SEEK, s.seconds));
        const DoubleCall* play = lastCallTo(DOUBLE_DVD_PLAY_AT_TIME);
        ASSERT_NE(nullptr, play);
        EXPECT_EQ(s.time, play->args[0]) << "hours, minutes, seconds, frames of the total time";
        // One fetch of the total time per seek, the source of those frames.
        EXPECT_EQ(1, countOf(DOUBLE_DVD_TOTAL_TIME));
    }
    // Drops what the open and the seeks logged, so the counts below cover just these two commands.
    clearCalls();
    call(VOD_PLAY);
    call(VOD_PAUSE);
    EXPECT_EQ(1, countOf(DOUBLE_DVD_PLAY));
    EXPECT_EQ(1, countOf(DOUBLE_DVD_PAUSE));
}
