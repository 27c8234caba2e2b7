// Files played through the plug-in and the real stand-in engine into a real host window, as a
// host and its user see them: notifications, answers to queries, the picture on screen and the
// snapshot file.
#include "pictures.h"
#include "plugin_host.h"
#include "test_media.h"

#include <string>
#include <vector>

using namespace e2e;

namespace {

constexpr int kFps = 25;

int packedSize(const ClipSpec& clip) {
    return clip.width << 16 | clip.height;
}

bool anyFrame(const QuadrantReading&) {
    return true;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

class FilePlayback : public PluginHost {
  protected:
    QuadrantReading picture() const { return readShownFrame(videoScreenRect()); }

    // A pixel of the video window just inside the bottom-right corner, where the time shows.
    Rgb timeCorner() const {
        const RECT r = videoScreenRect();
        const int margin = (r.bottom - r.top) / 60 + 3;
        return ScreenGrab({r.right - margin - 1, r.bottom - margin - 1, r.right - margin,
                           r.bottom - margin})
            .at(0, 0);
    }
};

TEST_F(FilePlayback, GeneratedAviPlaysInTheHostWindow) {
    const std::string clip = TestMedia::longClip();
    initPlayer();
    ASSERT_EQ(1, callText(VOD_PLAY_FILE, clip, 1));

    const std::vector<Notification> opened = notificationsOf(NOTIFY_OPENED);
    ASSERT_EQ(1u, opened.size());
    EXPECT_TRUE(opened[0].sent);
    EXPECT_EQ(clip, opened[0].text) << "a plain path is its own display name";
    EXPECT_EQ(1, call(VOD_IS_OPEN));
    EXPECT_EQ(1, call(VOD_IS_PLAYING));
    EXPECT_EQ(1, call(VOD_HAS_VIDEO));
    EXPECT_EQ(packedSize(TestMedia::kLong), call(VOD_GET_VIDEO_SIZE));
    EXPECT_EQ(3, call(VOD_GET_DURATION)) << "75 frames at 25 per second";

    HWND video = videoWindow();
    ASSERT_NE(nullptr, video);
    EXPECT_TRUE(IsWindowVisible(video));
    RECT inHost = {};
    GetWindowRect(video, &inHost);
    MapWindowPoints(nullptr, host(), reinterpret_cast<POINT*>(&inHost), 2);
    EXPECT_EQ(0, inHost.left);
    EXPECT_EQ(0, inHost.top);
    EXPECT_EQ(kHostWidth, inHost.right) << "a 4:3 picture fills the width of the 4:3 host";
    EXPECT_EQ(kHostHeight - 1, inHost.bottom) << "4:3 in single precision falls just short";

    const int startSecond = call(VOD_GET_POSITION, -1);
    const QuadrantReading early = waitForPicture(anyFrame);
    ASSERT_TRUE(early.oneFrame()) << "the video window does not show a frame of the clip:" << early;
    const QuadrantReading late =
        waitForPicture([&](const QuadrantReading& r) { return r.frame() >= early.frame() + 10; });
    const bool advanced = pumpUntil([&] { return call(VOD_GET_POSITION, -1) >= 1; }, 5000);

    EXPECT_EQ(0, startSecond);
    EXPECT_TRUE(advanced) << "the position did not reach 1 s";
    ASSERT_TRUE(late.oneFrame()) << late;
    EXPECT_EQ(TestMedia::kLong.clip, early.clip());
    EXPECT_GE(late.frame(), early.frame() + 10) << "the picture did not move on with the clock";
}

TEST_F(FilePlayback, PausedPictureIsTheFrameAtThePositionAndTheSnapshotHoldsIt) {
    const std::string clip = TestMedia::longClip();
    const std::string snapshot = TestMedia::file("paused.bmp");
    DeleteFileA(snapshot.c_str());
    initPlayer();
    ASSERT_EQ(1, callText(VOD_PLAY_FILE, clip, 1));
    EXPECT_FALSE(identifyColour(timeCorner()).valid()) << "the time shows by default";
    ASSERT_EQ(1, call(VOD_SET_TIME_DISPLAY, 0));
    pump(1200);

    call(VOD_PAUSE);
    const int second = call(VOD_GET_POSITION, -1);
    // A frame on its way to the window when the pause came may still arrive; then it stays.
    const QuadrantReading paused = waitForSteadyPicture(500);
    ASSERT_TRUE(paused.oneFrame()) << paused;
    EXPECT_EQ(second, paused.frame() / kFps)
        << "frame " << paused.frame() << " on screen, position " << second << " s";
    pump(400);
    EXPECT_EQ(paused.frame(), picture().frame()) << "the picture moved while paused";
    EXPECT_TRUE(identifyColour(timeCorner()).valid()) << "time display off: no overlay";

    // A seek while paused lands on one known frame.
    call(VOD_SEEK, 2);
    const QuadrantReading atTwo =
        waitForPicture([](const QuadrantReading& r) { return r.frame() == 2 * kFps; });
    EXPECT_EQ(2, call(VOD_GET_POSITION, -1));
    ASSERT_TRUE(atTwo.oneFrame()) << atTwo;
    EXPECT_EQ(TestMedia::kLong.clip, atTwo.clip());
    EXPECT_EQ(2 * kFps, atTwo.frame());

    // The overlay is back on screen but not in the snapshot.
    call(VOD_SET_TIME_DISPLAY, 1);
    EXPECT_TRUE(pumpUntil([&] { return !identifyColour(timeCorner()).valid(); }, 5000))
        << "time display on: overlay expected";
    ASSERT_EQ(1, callText(VOD_SNAPSHOT, snapshot));
    const BmpFile bmp = readBmp(snapshot);
    ASSERT_TRUE(bmp.loaded) << "no readable 24-bit BMP at " << snapshot;
    const uint32_t pixelBytes = 320 * 3 * 240;
    EXPECT_EQ(0x4D42, bmp.type);
    EXPECT_EQ(14u + 40u + pixelBytes, bmp.fileSize);
    EXPECT_EQ(bmp.fileSize, bmp.actualSize);
    EXPECT_EQ(54u, bmp.pixelOffset);
    ASSERT_EQ(320, bmp.width);
    ASSERT_EQ(240, bmp.height) << "bottom-up, as the clip stores it";
    int wrong = 0;
    std::string firstWrong;
    for (int y = 0; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            const int quadrant = (y < 120 ? 0 : 2) + (x < 160 ? 0 : 1);
            const Rgb expected = quadrantColour(TestMedia::kLong.clip, atTwo.frame(), quadrant);
            if (bmp.pixel(x, y) != expected && wrong++ == 0) {
                firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    EXPECT_EQ(0, wrong) << "snapshot pixels that differ from frame " << atTwo.frame()
                        << ", the first at " << firstWrong;
    DeleteFileA(snapshot.c_str());
}

TEST_F(FilePlayback, EndOfFileSendsEndedThenTheNextEntryOpens) {
    const std::string first = TestMedia::shortClip();
    const std::string second = TestMedia::smallClip();
    initPlayer();
    call(VOD_SET_AUTO_NEXT, 1);
    call(VOD_SET_TIME_DISPLAY, 0);
    QuadrantReading atEnd;
    onNotification(NOTIFY_ENDED, [&](const Notification&) {
        if (notificationsOf(NOTIFY_ENDED).size() == 1) {
            atEnd = picture();
        }
    });
    std::string list = first + "|" + second;
    std::vector<char> text(list.begin(), list.end());
    text.push_back('\0');
    ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(text.data()), 1));
    const DWORD started = GetTickCount();

    ASSERT_TRUE(waitForNotification(NOTIFY_OPENED, 8000, 2)) << "the second entry never opened";
    const std::vector<Notification>& all = notifications();
    std::vector<int> order;
    for (const Notification& n : all) {
        order.push_back(n.code);
    }
    ASSERT_EQ((std::vector<int>{NOTIFY_OPENED, NOTIFY_ENDED, NOTIFY_OPENED}), order);
    EXPECT_EQ(first, all[0].text);
    EXPECT_TRUE(all[1].sent) << "the end of a file is sent";
    EXPECT_GE(all[1].tick - started, 900u) << "the 1 s clip ended before it could have played";
    EXPECT_EQ(second, all[2].text);
    ASSERT_TRUE(atEnd.oneFrame()) << atEnd;
    EXPECT_EQ(TestMedia::kShort.clip, atEnd.clip());
    EXPECT_EQ(TestMedia::kShort.frames - 1, atEnd.frame()) << "the last frame shows at the end";

    EXPECT_EQ(2, call(VOD_GET_INDEX));
    EXPECT_EQ(packedSize(TestMedia::kSmall), call(VOD_GET_VIDEO_SIZE));
    const QuadrantReading next =
        waitForPicture([](const QuadrantReading& r) { return r.clip() == TestMedia::kSmall.clip; });
    ASSERT_TRUE(next.oneFrame()) << next;
    EXPECT_EQ(TestMedia::kSmall.clip, next.clip());
}

// At the end of a file that nothing follows, the host hears of the end on every tick until it
// seeks back; played again, the file ends again.
TEST_F(FilePlayback, EndedRepeatsUntilTheHostSeeksBack) {
    initPlayer();
    call(VOD_SET_AUTO_NEXT, 0);
    ASSERT_EQ(1, callText(VOD_PLAY_FILE, TestMedia::shortClip(), 1));
    ASSERT_TRUE(waitForNotification(NOTIFY_ENDED, 8000, 2))
        << "NOTIFY_ENDED is not repeated while the file stays at its end";
    EXPECT_EQ(1, call(VOD_IS_OPEN)) << "the finished file stays open";

    call(VOD_SEEK, 0);
    const size_t endedBeforeSeek = notificationsOf(NOTIFY_ENDED).size();
    pump(1200); // more than two ticks
    EXPECT_EQ(endedBeforeSeek, notificationsOf(NOTIFY_ENDED).size())
        << "NOTIFY_ENDED goes on after the host sought back to the start";

    call(VOD_PLAY);
    EXPECT_TRUE(waitForNotification(NOTIFY_ENDED, 8000, endedBeforeSeek + 1))
        << "played again from the start, the file did not end again";
}

TEST_F(FilePlayback, RequestEntryPlaysTheFileItsPathNames) {
    const std::string file = TestMedia::smallClip();
    const std::string entry = "vod/get?id=7&path=" + file + "&u=3";
    initPlayer();
    call(VOD_SET_TIME_DISPLAY, 0);
    ASSERT_EQ(1, callText(VOD_PLAY_FILE, entry, 1));

    const std::vector<Notification> opened = notificationsOf(NOTIFY_OPENED);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ("get?id=7&path=" + file, opened[0].text);
    EXPECT_EQ(packedSize(TestMedia::kSmall), call(VOD_GET_VIDEO_SIZE));
    EXPECT_EQ(1, call(VOD_GET_DURATION));
    const QuadrantReading shown = waitForPicture([](const QuadrantReading& r) {
        return r.clip() == TestMedia::kSmall.clip && r.frame() > 0;
    });
    ASSERT_TRUE(shown.oneFrame()) << shown;
    EXPECT_EQ(TestMedia::kSmall.clip, shown.clip());
    EXPECT_GT(shown.frame(), 0) << "the request's file did not play";
}

TEST_F(FilePlayback, WavPlaysAsSoundOnly) {
    const std::string tone = TestMedia::tone();
    const std::string snapshot = TestMedia::file("sound.bmp");
    DeleteFileA(snapshot.c_str());
    initPlayer();
    ASSERT_EQ(1, callText(VOD_PLAY_FILE, tone, 1));

    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size());
    EXPECT_EQ(1, call(VOD_IS_OPEN));
    EXPECT_EQ(0, call(VOD_HAS_VIDEO));
    EXPECT_EQ(0, call(VOD_GET_VIDEO_SIZE));
    EXPECT_EQ(TestMedia::toneMs() / 1000, call(VOD_GET_DURATION));
    RECT video = {};
    GetClientRect(videoWindow(), &video);
    EXPECT_TRUE(IsRectEmpty(&video)) << "no picture: the video window takes no room";
    const int startSecond = call(VOD_GET_POSITION, -1);
    EXPECT_EQ(0, startSecond);
    EXPECT_TRUE(pumpUntil([&] { return call(VOD_GET_POSITION, -1) >= 1; }, 5000))
        << "the position did not advance";
    EXPECT_EQ(1, call(VOD_IS_PLAYING));
    EXPECT_EQ(0, callText(VOD_SNAPSHOT, snapshot));
    EXPECT_FALSE(fileExists(snapshot));
}
