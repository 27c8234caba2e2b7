// The formats users bring (MPEG program streams, MP4, MJPEG and MPEG-4 AVI, MP3), each made by
// ffmpeg from the same coded frames, played through the plug-in and the real stand-in engine:
// what the host and the user see is what they see with the engine's own AVI files.
#include "coded_frame.h"
#include "ffmpeg_media.h"
#include "pictures.h"
#include "plugin_host.h"
#include "test_media.h"

#include <string>
#include <vector>

using namespace e2e;

namespace {

constexpr int kFrameMs = 1000 / mediagen::kCodedClipFps;
// Lossy codecs move the bars' colours a little; a wrong conversion moves them far.
constexpr int kColourTolerance = 40;

} // namespace

class EncodedPlayback : public PluginHost, public testing::WithParamInterface<size_t> {
  protected:
    const mediagen::Encoding& encoding() const { return mediagen::encodings()[GetParam()]; }

    // What the video window shows, the pattern scaled to its size.
    mediagen::CodedReading onScreen() const {
        return readCodedFrame(ScreenGrab(videoScreenRect()));
    }

    // The snapshot the plug-in writes, read back from its file.
    mediagen::CodedReading inSnapshot() {
        const std::string path = TestMedia::file("encoded.bmp");
        DeleteFileA(path.c_str());
        if (call(VOD_SNAPSHOT, reinterpret_cast<intptr_t>(path.c_str())) != 1) {
            return {};
        }
        const BmpFile bmp = readBmp(path);
        DeleteFileA(path.c_str());
        if (!bmp.loaded || bmp.width != mediagen::kCodedClipWidth ||
            bmp.height != mediagen::kCodedClipHeight) {
            return {};
        }
        return readCodedFrame(bmp);
    }

    // Waits until the screen shows the frame the snapshot holds; returns that frame.
    int shownFrame() {
        mediagen::CodedReading snapshot = inSnapshot();
        pumpUntil(
            [&] {
                const mediagen::CodedReading screen = onScreen();
                return screen.frame == snapshot.frame && screen.worstBarError <= kColourTolerance;
            },
            2000);
        const mediagen::CodedReading screen = onScreen();
        EXPECT_EQ(screen.frame, snapshot.frame)
            << "on screen: " << screen << "; snapshot: " << snapshot;
        EXPECT_LE(screen.worstBarError, kColourTolerance) << "on screen: " << screen;
        EXPECT_LE(snapshot.worstBarError, kColourTolerance) << "snapshot: " << snapshot;
        return snapshot.frame;
    }
};

TEST_P(EncodedPlayback, OpensShowsTheFrameAtThePositionSeeksAndEndsIntoTheNextEntry) {
    const mediagen::Encoding& e = encoding();
    const std::string file = TestMedia::encoded(e);
    ASSERT_FALSE(file.empty()) << e.name << ": ffmpeg could not make the file";
    const std::string next = TestMedia::smallClip();
    initPlayer();
    call(VOD_SET_AUTO_NEXT, 1);
    call(VOD_SET_TIME_DISPLAY, 0);
    std::string list = file + "|" + next;
    std::vector<char> text(list.begin(), list.end());
    text.push_back('\0');
    ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(text.data()), 0));

    const std::vector<Notification> opened = notificationsOf(NOTIFY_OPENED);
    ASSERT_EQ(1u, opened.size()) << "the file did not open";
    EXPECT_EQ(file, opened[0].text);
    EXPECT_EQ(e.video ? 1 : 0, call(VOD_HAS_VIDEO));
    EXPECT_EQ(e.video ? (320 << 16 | 240) : 0, call(VOD_GET_VIDEO_SIZE));
    EXPECT_EQ(3, call(VOD_GET_DURATION)) << "75 frames at 25 per second";

    if (e.video) {
        EXPECT_EQ(0, shownFrame()) << "paused at the start after the open";
        // MPEG program streams go on from the next group of pictures: the position the host
        // reads and the picture it sees both say where.
        call(VOD_SEEK, 2);
        pump(300);
        const int second = call(VOD_GET_POSITION, -1);
        const int frame = shownFrame();
        // Where the picture starts a little after the sound (ffmpeg puts an encoder's priming
        // before it in Matroska, FLV and ASF files: up to two frames), an earlier frame shows.
        EXPECT_GE(frame, 2 * mediagen::kCodedClipFps - 2) << "the seek went back";
        EXPECT_LT(frame, 3 * mediagen::kCodedClipFps) << "the seek went on by a second or more";
        EXPECT_LE(frame * kFrameMs, second * 1000 + 999)
            << "position and picture disagree: " << second << " s, frame " << frame;
        EXPECT_GE((frame + 3) * kFrameMs, second * 1000)
            << "position and picture disagree: " << second << " s, frame " << frame;
        // And back: nothing of where it was before shows (a decoder that kept its pictures
        // through the seek would show them).
        call(VOD_SEEK, 1);
        pump(300);
        const int back = shownFrame();
        EXPECT_GE(back, mediagen::kCodedClipFps - 2) << "the seek back went too far";
        EXPECT_LT(back, 2 * mediagen::kCodedClipFps) << "the seek back did not go back";
    } else {
        call(VOD_SEEK, 2);
        EXPECT_EQ(2, call(VOD_GET_POSITION, -1));
    }

    const DWORD played = GetTickCount();
    call(VOD_PLAY);
    if (e.video) {
        // Back while playing: the picture follows at once, from where the seek landed.
        call(VOD_SEEK, 2);
        pump(200);
        call(VOD_SEEK, 1);
        pump(100);
        const mediagen::CodedReading snapshot = inSnapshot();
        EXPECT_GE(snapshot.frame, mediagen::kCodedClipFps - 2) << "snapshot: " << snapshot;
        EXPECT_LT(snapshot.frame, 2 * mediagen::kCodedClipFps)
            << "playing, the seek back left the picture where it was: " << snapshot;
        EXPECT_TRUE(pumpUntil([&] { return onScreen().frame < 2 * mediagen::kCodedClipFps; }, 500))
            << "on screen: " << onScreen();
    }
    ASSERT_TRUE(waitForNotification(NOTIFY_OPENED, 5000, 2)) << "the next entry never opened";
    const std::vector<Notification> ended = notificationsOf(NOTIFY_ENDED);
    ASSERT_EQ(1u, ended.size());
    EXPECT_GE(ended[0].tick - played, 500u) << "it ended long before the second left";
    EXPECT_EQ(next, notificationsOf(NOTIFY_OPENED).back().text);
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodedPlayback,
                         testing::Range(size_t(0), mediagen::encodings().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name = mediagen::encodings()[info.param].name;
                             for (char& c : name) {
                                 c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });
