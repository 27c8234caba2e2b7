// Brastel.dll stand-in driven through its interface in a real window, with Tamsic.dll and
// Tresk.dll loaded beside it as the plug-in has them.
#include "library_fixture.h"

#include "coded_frame.h"
#include "ffmpeg_media.h"
#include "hls_sets.h"

#include "ChannelSwitch.h"
#include "FileAccessHook.h"
#include "PlaybackEngine.h"
#include "net/hls/hls_playlist.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace standin_test;

namespace {

// Codes for control() that read the engine's own counters: pictures drawn, and sound frames
// written to the device.
constexpr int kFramesDrawn = 900;
constexpr int kSoundFrames = 901;
// Below the burnt-in text box, inside the colour bars.
constexpr int kProbeX = 20;
// Counted from the top left, as screenPixel, dibPixel and patternPixel all do, so one pair of
// coordinates serves all three.
constexpr int kProbeY = 100;

// Gives each test its own window and engine, with the file-access hook installed. Tests talk to
// the engine through its interface and judge it by its answers, its snapshots and the pixels on
// screen.
class EngineTest : public testing::Test {
  protected:
    // The window has the size of the sample pictures, so a picture pixel and a window pixel have
    // the same coordinates.
    EngineTest() : window_(320, 240) {
        ordinal<void (*)()>("Tamsic.dll", 1)();
        ordinal<void (*)(PlaybackEngine**)>("Brastel.dll", 1)(&engine_);
    }
    // This body runs before the members are destroyed, so the engine is released while its window
    // still exists.
    ~EngineTest() override {
        ordinal<void (*)(PlaybackEngine*)>("Brastel.dll", 2)(engine_);
        ordinal<void (*)()>("Tamsic.dll", 2)();
    }

    // Runs init before each open and skips the open when init fails. Some tests call it again
    // without a close, so the engine must accept a new file over an open one.
    bool open(const std::string& path) {
        return engine_->init(window_.handle()) == 1 &&
               engine_->open(window_.handle(), path.c_str(), 0, 0) != 0;
    }

    // control() takes integers only, so the two addresses travel as intptr_t and the engine writes
    // the size through them.
    void pictureSize(int32_t& width, int32_t& height) {
        engine_->control(ENGINE_PICTURE_SIZE, reinterpret_cast<intptr_t>(&width),
                         reinterpret_cast<intptr_t>(&height));
    }

    // Returns null when the engine has no picture to give. The byte count is optional for the
    // caller but not for the engine call, hence the scratch variable.
    const void* snapshot(int32_t* bytes = nullptr) {
        int32_t scratch = 0;
        void* picture = nullptr;
        engine_->snapshot(bytes != nullptr ? bytes : &scratch, &picture, 0);
        return picture;
    }

    // Waits until the engine has drawn the picture at a sought position.
    bool showsPatternAt(int frame) {
        // The expected colour is computed from the pattern's generator, not from a stored picture.
        // The screen is polled because drawing may finish after the seek call has returned.
        const Rgb expected = patternPixel(frame, kProbeX, kProbeY);
        return pumpUntil(
            [&] { return screenPixel(window_.handle(), kProbeX, kProbeY) == expected; }, 2000);
    }

    // The coded frame in the snapshot and the one on screen (the window is the picture's size).
    mediagen::CodedReading snapshotReading() {
        // Without a picture an empty reading comes back, so that the caller's checks fail instead
        // of the reader going through a null pointer.
        const void* dib = snapshot();
        if (dib == nullptr) {
            return {};
        }
        return mediagen::readCodedFrame(
            [&](int x, int y) {
                const Rgb c = dibPixel(dib, x, y);
                return mediagen::Rgb{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)};
            },
            320, 240);
    }
    mediagen::CodedReading screenReading() {
        return mediagen::readCodedFrame(
            [&](int x, int y) {
                const Rgb c = screenPixel(window_.handle(), x, y);
                return mediagen::Rgb{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)};
            },
            320, 240);
    }

    // Declared before engine_ and built first: its handle goes to the engine, and the window
    // outlives the engine's release in the destructor.
    TestWindow window_;
    PlaybackEngine* engine_ = nullptr;
};

// One engine goes through all the files in turn, so a failed open must also leave nothing of the
// file before it.
TEST_F(EngineTest, OpensWhatItCanReadAndReportsSizeAndLength) {
    const struct {
        std::string path;
        bool opens;
        int32_t width, height, lengthMs;
    } cases[] = {
        {Media::clip24(), true, 320, 240, 1000},
        {Media::clip8(), true, 320, 240, 1000},
        {Media::tone(), true, 0, 0, 500},
        {Media::garbage(), false, 0, 0, 0},
        {Media::folder() + "\\missing.avi", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(open(c.path), c.opens) << c.path;
        // Starts at -1, a value no case expects, so the zeros for sound and for failed opens must
        // really be written by the engine.
        int32_t width = -1, height = -1;
        pictureSize(width, height);
        EXPECT_EQ(width, c.width) << c.path;
        EXPECT_EQ(height, c.height) << c.path;
        EXPECT_EQ(engine_->control(ENGINE_LENGTH_MS, 0, 0), c.lengthMs) << c.path;
        EXPECT_EQ(engine_->control(ENGINE_QUERY_44, 0, 0), c.opens ? 100 : 0) << c.path;
        // Close answers 1 only if a file was open. It also clears the engine for the next row.
        EXPECT_EQ(engine_->close(), c.opens ? 1 : 0) << c.path;
    }
}

TEST_F(EngineTest, RequestEntriesOpenTheirPathOnlyWhileTheHookIsInstalled) {
    const std::string request = "vod/get?id=7&path=" + Media::clip24() + "&u=3";
    EXPECT_TRUE(open(request));
    EXPECT_EQ(engine_->control(ENGINE_LENGTH_MS, 0, 0), 1000);
    // The destructor calls this ordinal once more; removeHook only sets the flag to 0, so a second
    // call changes nothing.
    ordinal<void (*)()>("Tamsic.dll", 2)();
    EXPECT_FALSE(open(request)) << "without the hook the request is no file name";
    EXPECT_TRUE(open(Media::clip8())) << "plain paths open with or without the hook";
}

TEST_F(EngineTest, DrawsTheFrameAtEachSoughtPositionWhilePaused) {
    ASSERT_TRUE(open(Media::clip24()));
    EXPECT_TRUE(showsPatternAt(0)) << "the first frame shows right after the open";
    // The clip has 25 frames in 1000 ms, so a frame lasts 40 ms and 800 ms is the start of frame
    // 20.
    engine_->position(800, ENGINE_SEEK);
    EXPECT_TRUE(showsPatternAt(20)) << "frame 20 after a seek to 800 ms";
    EXPECT_EQ(engine_->position(0, ENGINE_TELL), 800);
    // Painted over, the picture comes back without anyone asking.
    InvalidateRect(window_.handle(), nullptr, TRUE);
    // The invalidation asks for an erase, which paints the class's grey brush over the picture.
    // UpdateWindow has the paint message handled at once, so the check below sees the result of
    // that repaint.
    UpdateWindow(window_.handle());
    EXPECT_TRUE(showsPatternAt(20)) << "the picture is redrawn after the window was erased";
}

TEST_F(EngineTest, PlaysPausesAndReportsTheEndOnceTheLastFrameIsShown) {
    ASSERT_TRUE(open(Media::clip8()));
    EXPECT_EQ(engine_->play(), 1);
    // Waiting until the position has passed 100 ms proves that the clock runs. Otherwise a clock
    // that never started would pass the pause check below.
    ASSERT_TRUE(pumpUntil([&] { return engine_->position(0, ENGINE_TELL) > 100; }, 3000));
    engine_->pause();
    const int32_t paused = engine_->position(0, ENGINE_TELL);
    pump(150);
    EXPECT_EQ(engine_->position(0, ENGINE_TELL), paused) << "the clock stands while paused";
    EXPECT_EQ(engine_->control(ENGINE_AT_END, 0, 0), 0);

    // Leaves only 100 ms to play, so the end comes well within the wait.
    engine_->position(900, ENGINE_SEEK);
    engine_->play();
    ASSERT_TRUE(pumpUntil([&] { return engine_->control(ENGINE_AT_END, 0, 0) != 0; }, 3000));
    // The position stops exactly at the length and does not run past it.
    EXPECT_EQ(engine_->position(0, ENGINE_TELL), 1000);
    // Frames count from 0, so the last of 25 is frame 24.
    EXPECT_EQ(screenPixel(window_.handle(), kProbeX, kProbeY), patternPixel(24, kProbeX, kProbeY))
        << "the last frame stays on screen";

    engine_->play();
    // Asked right after play(), with no messages pumped between, so the end flag must be cleared
    // by the call itself.
    EXPECT_EQ(engine_->control(ENGINE_AT_END, 0, 0), 0) << "play at the end starts again";
    EXPECT_LT(engine_->position(0, ENGINE_TELL), 500);
}

// Milliseconds of the counter the engine's clock runs on, unrounded.
double counterMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

TEST_F(EngineTest, RateFollowsControl5) {
    ASSERT_TRUE(open(Media::clip24()));
    const int32_t length = engine_->control(ENGINE_LENGTH_MS, 0, 0);
    const struct {
        int rate;
        double speed;
    } cases[] = {{200, 2.0}, {0, 1.0}, {50, 0.5}};
    for (const auto& c : cases) {
        engine_->control(ENGINE_CONTROL_5, c.rate, 0);
        engine_->position(0, ENGINE_SEEK);
        engine_->play();
        // Two readings while it plays, each between two readings of the counter the engine's
        // clock runs on: whenever the engine read its clock inside each call, the position moved
        // by the rate times a time between the calls' inner and outer edges (and 4 ms for the
        // engine's whole milliseconds), however long anything took on a busy machine, unless it
        // reached the end of the 1 s clip.
        const double beforeFirst = counterMs();
        const int32_t first = engine_->position(0, ENGINE_TELL);
        const double afterFirst = counterMs();
        pump(150);
        const double beforeSecond = counterMs();
        const int32_t second = engine_->position(0, ENGINE_TELL);
        const double afterSecond = counterMs();
        engine_->pause();
        const double least = c.speed * (beforeSecond - afterFirst) - 4;
        const double most = c.speed * (afterSecond - beforeFirst) + 4;
        const std::string readings = "rate " + std::to_string(c.rate) + ": " +
                                     std::to_string(first) + " ms, then " + std::to_string(second) +
                                     " ms " + std::to_string(beforeSecond - afterFirst) + " to " +
                                     std::to_string(afterSecond - beforeFirst) + " ms later";
        EXPECT_GE(second - first,
                  second == length ? std::min(least, double(length - first)) : least)
            << readings;
        EXPECT_LE(second - first, most) << readings;
    }
}

TEST_F(EngineTest, SnapshotIsAPackedDibOfThePictureOnScreen) {
    // Sizes are header, colour table and pixels. 24 bits: 40 + 320 * 3 * 240 = 40 + 230400. 8
    // bits: 40 + 256 * 4 + 320 * 240 = 40 + 1024 + 76800.
    const struct {
        std::string path;
        int bits;
        int32_t bytes;
    } cases[] = {
        {Media::clip24(), 24, 40 + 230400},
        {Media::clip8(), 8, 40 + 1024 + 76800},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(open(c.path));
        ASSERT_NE(snapshot(), nullptr) << c.path << ": the first frame is there once opened";
        engine_->position(800, ENGINE_SEEK);
        const Rgb frame20 = patternPixel(20, kProbeX, kProbeY);
        // Takes a new snapshot on each try, as the one taken before the seek was processed may
        // still show the earlier frame.
        ASSERT_TRUE(
            pumpUntil([&] { return dibPixel(snapshot(), kProbeX, kProbeY) == frame20; }, 2000))
            << c.path << ": the snapshot follows the seek";
        int32_t bytes = 0;
        const auto* dib = static_cast<const BITMAPINFOHEADER*>(snapshot(&bytes));
        ASSERT_NE(dib, nullptr) << c.path;
        EXPECT_EQ(dib->biSize, 40u);
        EXPECT_EQ(dib->biWidth, 320);
        // A positive height means the rows are stored bottom up, which dibPixel relies on.
        EXPECT_EQ(dib->biHeight, 240);
        EXPECT_EQ(dib->biBitCount, c.bits);
        // Counts the pixels alone. A row of 320 pixels is a multiple of 4 bytes at both depths, so
        // there is no padding to add.
        EXPECT_EQ(dib->biSizeImage, uint32_t(320 * 240 * c.bits / 8));
        EXPECT_EQ(bytes, c.bytes);
        engine_->close();
        EXPECT_EQ(snapshot(), nullptr) << "nothing to take once closed";
    }
    ASSERT_TRUE(open(Media::tone()));
    EXPECT_EQ(snapshot(), nullptr) << "sound only has no picture";
}

TEST_F(EngineTest, PictureLevelsChangeWhatIsDrawnAndTaken) {
    // Frame 0 has white at the probe, frame 20 cyan.
    const struct {
        int code, level, frame;
        Rgb expected;
    } cases[] = {
        {ENGINE_PICTURE_52, -128, 0, {127, 127, 127}},
        {ENGINE_PICTURE_53, -128, 20, {128, 128, 128}},
        {ENGINE_PICTURE_54, -128, 20, {179, 179, 179}}, // cyan's grey, 178.755
        {ENGINE_PICTURE_52, 300, 20, {127, 255, 255}},
    };
    for (const std::string& path : {Media::clip24(), Media::clip8()}) {
        for (const auto& c : cases) {
            ASSERT_TRUE(open(path));
            engine_->position(c.frame * 40, ENGINE_SEEK);
            engine_->control(c.code, c.level, 0);
            EXPECT_TRUE(pumpUntil(
                [&] { return screenPixel(window_.handle(), kProbeX, kProbeY) == c.expected; },
                2000))
                << path << ": code " << c.code << " level " << c.level << " shows "
                << screenPixel(window_.handle(), kProbeX, kProbeY) << ", not " << c.expected;
            const void* dib = snapshot();
            ASSERT_NE(dib, nullptr);
            EXPECT_EQ(dibPixel(dib, kProbeX, kProbeY), c.expected) << path << ": code " << c.code;
            engine_->control(c.code, 0, 0);
        }
    }
}

TEST_F(EngineTest, TimeOverlaySwitchesWithControl55) {
    ASSERT_TRUE(open(Media::clip24()));
    // Bottom right is the bright end of the grey ramp; the overlay is white text on black.
    auto darkPixels = [&] {
        // Samples every second pixel of a 100 by 40 corner, 50 * 20 = 1000 in all. A pixel is dark
        // when its three channels add up to less than 60, so the white digits are not counted,
        // only their background.
        int dark = 0;
        for (int y = 200; y < 240; y += 2) {
            for (int x = 220; x < 320; x += 2) {
                const Rgb c = screenPixel(window_.handle(), x, y);
                dark += c.r + c.g + c.b < 60 ? 1 : 0;
            }
        }
        return dark;
    };
    engine_->control(ENGINE_TIME_DISPLAY, 1, 1);
    EXPECT_TRUE(pumpUntil([&] { return darkPixels() > 50; }, 2000)) << "overlay box shown";
    engine_->control(ENGINE_TIME_DISPLAY, 0, 1);
    // Not one dark sample may remain, so the picture must be restored under the whole box.
    EXPECT_TRUE(pumpUntil([&] { return darkPixels() == 0; }, 2000)) << "overlay gone";
}

TEST_F(EngineTest, SoundGoesToTheDeviceWhenThereIsOneAndTheClockRunsEitherWay) {
    const struct {
        std::string path;
        int rate;
    } cases[] = {{Media::tone(), 44100}, {Media::tone8(), 22050}};
    for (const auto& c : cases) {
        ASSERT_TRUE(open(c.path)) << c.path;
        engine_->play();
        ASSERT_TRUE(pumpUntil([&] { return engine_->position(0, ENGINE_TELL) >= 300; }, 3000));
        // Read after the position, so the count covers at least the time the clock has shown.
        const int32_t frames = engine_->control(kSoundFrames, 0, 0);
        // A machine without a sound device is a valid place to run this: the position must still
        // advance, but nothing is written.
        if (waveOutGetNumDevs() == 0) {
            EXPECT_EQ(frames, 0) << c.path << ": no device, the clock alone";
        } else {
            // 300 ms are 3/10 of a second: 13230 frames at 44100 Hz and 6615 at 22050 Hz.
            EXPECT_GE(frames, c.rate * 3 / 10)
                << c.path << ": at least the 300 ms played so far were written";
        }
        EXPECT_EQ(engine_->control(kFramesDrawn, 0, 0), 0) << "no pictures in a WAV file";
        engine_->close();
    }
}

// The formats users bring, each made by ffmpeg from the same coded frames: what the plug-in
// asks of the engine works on each as it does on AVI.
TEST_F(EngineTest, EncodedFormatsOpenShowTheirFramesSeekSoundAndEnd) {
    constexpr int kFrameMs = 1000 / mediagen::kCodedClipFps;
    constexpr int kLengthMs = mediagen::kCodedClipFrames * kFrameMs;
    // Lossy codecs move the bars' colours a little; a wrong conversion moves them far.
    constexpr int kColourTolerance = 40;
    engine_->control(ENGINE_TIME_DISPLAY, 0, 1);
    for (const mediagen::Encoding& e : mediagen::encodings()) {
        SCOPED_TRACE(e.name);
        const std::string path = Media::encoded(e);
        ASSERT_FALSE(path.empty()) << "ffmpeg could not make the file";
        ASSERT_TRUE(open(path));
        int32_t width = -1, height = -1;
        pictureSize(width, height);
        EXPECT_EQ(width, e.video ? 320 : 0);
        EXPECT_EQ(height, e.video ? 240 : 0);
        EXPECT_NEAR(engine_->control(ENGINE_LENGTH_MS, 0, 0), kLengthMs, 2 * kFrameMs);
        EXPECT_EQ(engine_->control(ENGINE_QUERY_44, 0, 0), 100);

        if (e.video) {
            const mediagen::CodedReading first = snapshotReading();
            EXPECT_EQ(first.frame, 0) << "the first frame once opened: " << first;
            EXPECT_LE(first.worstBarError, kColourTolerance) << first;

            // A seek goes on from where it landed: the position and the picture agree.
            engine_->position(1200, ENGINE_SEEK);
            const int32_t landed = engine_->position(0, ENGINE_TELL);
            EXPECT_GE(landed, 1200);
            EXPECT_LT(landed, 1200 + 1000) << "landed more than a second after the target";
            const mediagen::CodedReading sought = snapshotReading();
            // The frame showing there, or one of the two before where the picture starts a little
            // after the sound (an encoder's priming before it in Matroska, FLV and ASF files).
            EXPECT_GE(sought.frame, landed / kFrameMs - 2) << "at " << landed << " ms: " << sought;
            EXPECT_LE(sought.frame, landed / kFrameMs) << "at " << landed << " ms: " << sought;
            EXPECT_LE(sought.worstBarError, kColourTolerance) << sought;
            ASSERT_TRUE(pumpUntil([&] { return screenReading().frame == sought.frame; }, 2000))
                << "on screen: " << screenReading() << "; in the snapshot: " << sought;
            EXPECT_LE(screenReading().worstBarError, kColourTolerance) << screenReading();

            // Picture levels act on these pictures too: no brightness turns white to grey.
            engine_->control(ENGINE_PICTURE_52, -128, 0);
            EXPECT_TRUE(pumpUntil([&] { return snapshotReading().bars[0].r < 140; }, 2000))
                << snapshotReading();
            engine_->control(ENGINE_PICTURE_52, 0, 0);
        }

        engine_->play();
        ASSERT_TRUE(pumpUntil([&] { return engine_->control(kSoundFrames, 0, 0) > 0; }, 3000) ||
                    !e.audio || waveOutGetNumDevs() == 0)
            << "no sound reached the device";
        if (!e.audio) {
            EXPECT_EQ(engine_->control(kSoundFrames, 0, 0), 0);
        }

        engine_->position(kLengthMs - 300, ENGINE_SEEK);
        engine_->play();
        ASSERT_TRUE(pumpUntil([&] { return engine_->control(ENGINE_AT_END, 0, 0) != 0; }, 3000))
            << "the end never came";
        EXPECT_EQ(engine_->position(0, ENGINE_TELL), engine_->control(ENGINE_LENGTH_MS, 0, 0));
        if (e.video) {
            EXPECT_GE(snapshotReading().frame, mediagen::kCodedClipFrames - 2)
                << "the last frame stays";
        }
        EXPECT_EQ(engine_->close(), 1);
    }
}

// HLS playlists made by ffmpeg, read from files: one variant, AES-128, no end tag, a segment
// missing, and what is refused.
TEST_F(EngineTest, HlsPlaylistsPlayTheirSegmentsAsOneClip) {
    constexpr int kFrameMs = 1000 / mediagen::kCodedClipFps;
    constexpr int kLengthMs = mediagen::kCodedClipFrames * kFrameMs;
    constexpr int kColourTolerance = 40;
    const std::string single = mediagen::hlsSet(Media::folder(), mediagen::HlsSet::Single);
    const std::string aes = mediagen::hlsSet(Media::folder(), mediagen::HlsSet::Aes);
    const std::string live = mediagen::hlsSet(Media::folder(), mediagen::HlsSet::Live);
    ASSERT_FALSE(single.empty() || aes.empty() || live.empty()) << "ffmpeg could not make the sets";
    const std::string folder = Media::folder() + "\\hls";
    auto writeFile = [](const std::string& path, const std::string& text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    // A copy of the single set without its middle segment.
    CreateDirectoryA((folder + "\\gap").c_str(), nullptr);
    CopyFileA(single.c_str(), (folder + "\\gap\\index.m3u8").c_str(), FALSE);
    CopyFileA((folder + "\\single\\index0.ts").c_str(), (folder + "\\gap\\index0.ts").c_str(),
              FALSE);
    CopyFileA((folder + "\\single\\index2.ts").c_str(), (folder + "\\gap\\index2.ts").c_str(),
              FALSE);

    // Where the missing segment ends (ffmpeg cuts where a picture to start from is).
    standin::HlsPlaylist listed;
    std::string why;
    std::string text;
    {
        std::ifstream in(single, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_TRUE(standin::parseHlsPlaylist(text, listed, why)) << why;
    ASSERT_EQ(listed.segments.size(), 3u);
    ASSERT_LT(listed.segments[1].startMs, 1200) << "1.2 s lies in the middle segment";
    ASSERT_GT(listed.segments[2].startMs, 1200);
    const struct {
        const char* what;
        std::string path;
        int32_t gapUntil;
    } sets[] = {
        {"one variant", single, 0},
        {"AES-128", aes, 0},
        {"no end tag: as far as it is listed", live, 0},
        {"a segment missing", folder + "\\gap\\index.m3u8", int32_t(listed.segments[2].startMs)}};
    for (const auto& set : sets) {
        SCOPED_TRACE(set.what);
        ASSERT_TRUE(open(set.path));
        int32_t width = -1, height = -1;
        pictureSize(width, height);
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 240);
        EXPECT_NEAR(engine_->control(ENGINE_LENGTH_MS, 0, 0), kLengthMs, 2 * kFrameMs)
            << "the sum of the segments' durations";
        EXPECT_EQ(snapshotReading().frame, 0);
        // A seek goes to the segment that holds the time, then to the time; into the missing
        // segment, to the start of the one after it.
        const int32_t landing = set.gapUntil > 0 ? set.gapUntil : 1200;
        engine_->position(1200, ENGINE_SEEK);
        EXPECT_EQ(engine_->position(0, ENGINE_TELL), landing);
        const mediagen::CodedReading sought = snapshotReading();
        EXPECT_EQ(sought.frame, landing / kFrameMs) << sought;
        EXPECT_LE(sought.worstBarError, kColourTolerance) << sought;
        // On to the end across a segment's boundary.
        engine_->position(kLengthMs - 1000, ENGINE_SEEK);
        engine_->play();
        ASSERT_TRUE(pumpUntil([&] { return engine_->control(ENGINE_AT_END, 0, 0) != 0; }, 6000))
            << "the end never came";
        EXPECT_EQ(engine_->position(0, ENGINE_TELL), engine_->control(ENGINE_LENGTH_MS, 0, 0));
        EXPECT_EQ(engine_->close(), 1);
    }

    // Refused at the open, never played as noise.
    writeFile(folder + "\\single\\sample-aes.m3u8",
              "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:1,\nindex0.ts\n"
              "#EXT-X-ENDLIST\n");
    writeFile(folder + "\\single\\no-key.m3u8",
              "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"missing.key\"\n#EXTINF:1,\nindex0.ts\n"
              "#EXT-X-ENDLIST\n");
    writeFile(folder + "\\single\\fmp4.m3u8",
              "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:1,\nindex0.ts\n#EXT-X-ENDLIST\n");
    writeFile(folder + "\\self.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nself.m3u8\n");
    writeFile(folder + "\\hevc.m3u8",
              "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,CODECS=\"hvc1.1.6.L93\"\n"
              "single/index.m3u8\n");
    for (const char* name : {"\\single\\sample-aes.m3u8", "\\single\\no-key.m3u8",
                             "\\single\\fmp4.m3u8", "\\self.m3u8", "\\hevc.m3u8"}) {
        EXPECT_EQ(engine_->open(window_.handle(), (folder + name).c_str(), 0, 0), 0) << name;
    }
}

// Media Foundation under Wine now and then takes a process down when it ends right after a
// reader was released without Media Foundation being shut down after it (measured: 1 process in
// 30 to 45). The engine releases its samples, then its readers, then shuts Media Foundation
// down, on its worker: processes that open and close files and end at once end cleanly.
TEST(EngineExit, ProcessesThatOpenedAndClosedEncodedFilesEndCleanly) {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string driver = exe;
    // The driver is expected in the folder of the test program. Without a slash in the path, npos
    // + 1 is 0 and the bare file name is left.
    driver = driver.substr(0, driver.find_last_of("\\/") + 1) + "standin_driver.exe";
    // The failure shows only now and then, so each format is run more than once.
    constexpr int kRounds = 2;
    for (int round = 0; round < kRounds; ++round) {
        for (const mediagen::Encoding& e : mediagen::encodings()) {
            const std::string path = Media::encoded(e);
            ASSERT_FALSE(path.empty()) << e.name << ": ffmpeg could not make the file";
            // Both paths are quoted, as folders may have spaces in their names.
            std::string command = "\"" + driver + "\" cycle \"" + path + "\" 3";
            STARTUPINFOA startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE,
                                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
                << command;
            // A process that hangs on its way out fails here after a minute instead of stopping
            // the test run.
            ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0) << command;
            // Starts as a non-zero value, so a failed query cannot pass for a clean exit.
            DWORD code = 99;
            GetExitCodeProcess(process.hProcess, &code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            // Printed in hex because a process ended by an exception has the exception's status
            // code as its exit code.
            EXPECT_EQ(code, 0u) << e.name << ", run " << round + 1 << ": the process ended with 0x"
                                << std::hex << code;
        }
    }
}

} // namespace

namespace {

// Runs a Linux shell command from Wine and waits for it (Wine starts Linux programs without a
// process handle to wait on: the shell leaves its status in a file, which is waited for).
bool runShell(const std::string& command, const std::string& folder) {
    const std::string marker = folder + "\\status";
    const std::string markerUnix = mediagen::unixPathOf(marker);
    DeleteFileA(marker.c_str());
    std::string line = "/bin/sh -c \"" + command + "; echo $? >'" + markerUnix + ".part'; mv '" +
                       markerUnix + ".part' '" + markerUnix + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10)) {
        if (FILE* status = std::fopen(marker.c_str(), "rb")) {
            int code = -1;
            const bool read = std::fscanf(status, "%d", &code) == 1;
            std::fclose(status);
            DeleteFileA(marker.c_str());
            return read && code == 0;
        }
    }
    return false;
}

// A PulseAudio daemon of the test's own with a null sink: a sound device that Wine's pulse
// driver plays to at the pace of the wall clock, as real hardware plays (the tests' usual null
// ALSA device plays several times too fast). Stopped again when the object goes, and by itself
// 10 s after its last client left should the test not get there.
class PacedSoundDevice {
  public:
    // Its socket's path must stay short (108 bytes), which the Wine prefix's folders are not.
    PacedSoundDevice()
        : unixFolder_("/tmp/qarnvod-pulse-" + std::to_string(GetCurrentProcessId()) + "-" +
                      std::to_string(GetTickCount())) {
        started_ = runShell("mkdir -p '" + unixFolder_ + "' && " + environment() +
                                " pulseaudio --daemonize=yes --exit-idle-time=10 -n "
                                "--load='module-null-sink sink_name=nul' "
                                "--load=module-native-protocol-unix 2>/dev/null",
                            Media::folder());
    }
    ~PacedSoundDevice() {
        if (started_) {
            runShell(environment() + " PULSE_SERVER=" + server() + " pactl exit", Media::folder());
        }
        runShell("rm -rf '" + unixFolder_ + "'", Media::folder());
    }
    bool started() const { return started_; }
    std::string server() const { return "unix:" + unixFolder_ + "/pulse/native"; }

  private:
    std::string environment() const {
        return "XDG_RUNTIME_DIR='" + unixFolder_ + "' HOME='" + unixFolder_ + "'";
    }
    std::string unixFolder_;
    bool started_ = false;
};

// What the driver prints, run with one more variable in its Linux environment: Wine passes a
// variable set for a child process on to its Windows side only, so the driver is started through
// the shell (in the same Wine session).
std::string runDriver(const std::string& arguments, const std::string& variable) {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string driver = exe;
    driver = mediagen::unixPathOf(driver.substr(0, driver.find_last_of("\\/") + 1) +
                                  "standin_driver.exe");
    const std::string output = Media::folder() + "\\driver.txt";
    if (!runShell(variable + " wine '" + driver + "' " + arguments + " >'" +
                      mediagen::unixPathOf(output) + "' 2>/dev/null",
                  Media::folder())) {
        return std::string();
    }
    std::ifstream file(output, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    file.close();
    DeleteFileA(output.c_str());
    return text;
}

// On a device paced like real hardware the position is what the device has played; the tests'
// null device plays too fast to be believed, and the wall clock runs instead.
TEST(EngineSoundClock, ADevicePacedLikeHardwareIsTheClock) {
    const std::string clip = Media::encoded(mediagen::encodings()[2]);
    ASSERT_FALSE(clip.empty());
    PacedSoundDevice device;
    ASSERT_TRUE(device.started()) << "pulseaudio did not start (tools/setup.sh installs it)";
    const std::string output =
        runDriver("play '" + clip + "' 1500 0", "PULSE_SERVER=" + device.server());
    // Looked at every 100 ms: believed from the first 400 ms of sound on, on a busy machine
    // now and then not.
    int clock = 0, looks = 0;
    const size_t said = output.find("the sound was the clock at ");
    if (said != std::string::npos) {
        std::sscanf(output.c_str() + said, "the sound was the clock at %d of %d", &clock, &looks);
    }
    EXPECT_GE(clock, looks / 2) << output;
    EXPECT_GT(looks, 0) << output;
    int position = -1;
    const size_t at = output.find("position after 1500 ms: ");
    if (at != std::string::npos) {
        position = std::atoi(output.c_str() + at + 24);
    }
    EXPECT_NEAR(position, 1500, 300) << "played at the pace of the wall clock: " << output;
}

} // namespace
