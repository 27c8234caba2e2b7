// The media sources and the player above them: where each stream of a file starts, what a
// seek the file refuses and a fault while reading leave behind, and which frames are converted.
#include "library_fixture.h"

#include "coded_frame.h"
#include "ffmpeg_media.h"

#include "media/player/media_player.h"
#include "media/source/byte_source.h"
#include "media/source/mf_clip.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace standin_test;

namespace {

// The first sample frame louder than a whisper, in milliseconds; -1 when none in 3 s.
int64_t soundStartsAt(standin::MediaSource& source) {
    const int rate = source.audioRate();
    std::vector<int16_t> stereo;
    for (int64_t first = 0; first < rate * 3; first += rate / 100) {
        const int frames = source.readAudio(first, rate / 100, stereo);
        for (int i = 0; i < frames * 2; ++i) {
            if (std::abs(stereo[size_t(i)]) > 2000) {
                return (first + i / 2) * 1000 / rate;
            }
        }
        if (frames == 0) {
            break;
        }
    }
    return -1;
}

int codedFrameOf(const standin::VideoFrame& frame) {
    std::vector<uint8_t> dib;
    if (!frame.packedDib(standin::PictureLevels(), dib)) {
        return -2;
    }
    return mediagen::readCodedFrame(
               [&](int x, int y) {
                   const Rgb c = dibPixel(dib.data(), x, y);
                   return mediagen::Rgb{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)};
               },
               mediagen::kCodedClipWidth, mediagen::kCodedClipHeight)
        .frame;
}

// The tone starts with the first picture, or a second after it: each file keeps what it says.
// An MPEG program stream's streams carry their offset in their timestamps; an MP4's come
// without the file's own start correction, which its edit lists hold.
TEST(MfClip, EachStreamStartsWhereTheFileSays) {
    const struct {
        const char* name;
        mediagen::Encoding encoding;
        int64_t soundMs;
    } cases[] = {
        {"mpeg-late-sound.mpg",
         {"MPEG-1, sound 1 s late", ".mpg",
          "-itsoffset 1.0 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -map 0:v "
          "-map 1:a -c:v mpeg1video -q:v 2 -c:a mp2 -b:a 128k -f mpeg",
          true, true},
         1000},
        {"plain.mp4", mediagen::encodings()[2], 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Media::encodedAs(c.name, c.encoding);
        ASSERT_FALSE(path.empty()) << "ffmpeg could not make the file";
        std::unique_ptr<standin::ByteSource> bytes = standin::openFileBytes(path);
        standin::MfClip clip;
        ASSERT_TRUE(bytes != nullptr && clip.open(*bytes));
        std::shared_ptr<const standin::VideoFrame> first = clip.nextFrame();
        ASSERT_TRUE(first != nullptr);
        EXPECT_EQ(first->start, 0);
        EXPECT_EQ(codedFrameOf(*first), 0);
        first.reset();
        // A frame of the picture either way: the 10 ms steps of the search and the encoder's
        // frame of sound.
        EXPECT_NEAR(soundStartsAt(clip), c.soundMs, 40);
    }
}

// A source whose frames are plain colours and whose faults a test chooses.
struct Script {
    int frames = 75;  // 25 fps
    int faultAt = -1; // the nextFrame call that faults
    bool seekFails = false;
    DWORD drawMs = 0; // each conversion takes this long
    int handedOut = 0;
    int converted = 0;
    int dropped = 0;       // handed out and let go without being converted
    bool released = false; // the source was destroyed
};
Script script;

class ColourFrame final : public standin::VideoFrame {
  public:
    explicit ColourFrame(int index) : index_(index) {}
    ~ColourFrame() override {
        if (!converted_) {
            ++script.dropped;
        }
    }
    bool draw(const standin::FrameTarget& target) const override {
        Sleep(script.drawMs);
        if (!converted_) {
            converted_ = true;
            ++script.converted;
        }
        for (int y = 0; y < target.height; ++y) {
            for (int x = 0; x < target.width; ++x) {
                target.pixels[size_t(y) * size_t(target.stride) + size_t(x)] = uint32_t(index_);
            }
        }
        return true;
    }
    bool packedDib(const standin::PictureLevels&, std::vector<uint8_t>& dib) const override {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = 1;
        h.biHeight = 1;
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biSizeImage = 4;
        dib.assign(reinterpret_cast<const uint8_t*>(&h), reinterpret_cast<const uint8_t*>(&h + 1));
        dib.insert(dib.end(), {uint8_t(index_), 0, 0, 0});
        return true;
    }

  private:
    int index_;
    mutable bool converted_ = false;
};

class ScriptedSource final : public standin::MediaSource {
  public:
    ~ScriptedSource() override { script.released = true; }
    bool hasVideo() const override { return true; }
    bool hasAudio() const override { return false; }
    int width() const override { return 320; }
    int height() const override { return 240; }
    int64_t lengthMs() const override { return script.frames * 40; }
    int framePeriodMs() const override { return 40; }
    std::shared_ptr<const standin::VideoFrame> nextFrame() override {
        if (script.handedOut++ == script.faultAt) {
            RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
        }
        if (next_ >= script.frames) {
            return nullptr;
        }
        auto frame = std::make_shared<ColourFrame>(next_);
        frame->start = next_ * 40;
        frame->end = frame->start + 40;
        ++next_;
        return frame;
    }
    int64_t seek(int64_t ms) override {
        if (script.seekFails) {
            return -1;
        }
        next_ = int(ms / 40);
        return ms;
    }
    int audioRate() const override { return 0; }
    int readAudio(int64_t, int, std::vector<int16_t>&) override { return 0; }

  private:
    int next_ = 0;
};

std::unique_ptr<standin::MediaSource> openScripted() {
    return std::unique_ptr<standin::MediaSource>(new ScriptedSource);
}

class PlayerTest : public testing::Test {
  protected:
    PlayerTest() : window_(320, 240) {
        script = Script();
        player_.reset(standin::MediaPlayer::create(nullptr));
    }

    // The colour index of the frame in the snapshot; -1 without one.
    int snapshotFrame() {
        std::vector<uint8_t> dib;
        return player_->snapshot(dib) && dib.size() > 40 ? dib[40] : -1;
    }

    TestWindow window_;
    standin::MediaPlayerHandle player_;
};

TEST_F(PlayerTest, ASeekTheFileRefusesLeavesPositionAndPicture) {
    ASSERT_TRUE(player_->open(window_.handle(), {openScripted}));
    player_->seek(1000);
    EXPECT_EQ(player_->position(), 1000);
    EXPECT_EQ(snapshotFrame(), 25);
    script.seekFails = true;
    player_->seek(2000);
    EXPECT_EQ(player_->position(), 1000) << "the position stays";
    EXPECT_FALSE(player_->atEnd()) << "a failed seek is no end";
    EXPECT_EQ(snapshotFrame(), 25) << "the picture stays";
}

TEST_F(PlayerTest, AFaultWhileReadingEndsPlaybackAndReleasesTheFile) {
    script.faultAt = 10;
    ASSERT_TRUE(player_->open(window_.handle(), {openScripted}));
    player_->play();
    ASSERT_TRUE(pumpUntil([&] { return player_->atEnd(); }, 3000)) << "the end never came";
    EXPECT_TRUE(pumpUntil([&] { return script.released; }, 1000))
        << "the source was kept after the fault";
    EXPECT_GE(player_->position(), player_->length());
}

// Conversion slower than the frames come: the ones that come too late are let go unconverted,
// and every frame handed out is either converted once or dropped.
TEST_F(PlayerTest, FramesThatComeTooLateAreDroppedBeforeTheyAreConverted) {
    script.drawMs = 100;
    script.frames = 50;
    ASSERT_TRUE(player_->open(window_.handle(), {openScripted}));
    player_->play();
    ASSERT_TRUE(pumpUntil([&] { return player_->atEnd(); }, 6000));
    player_->close();
    EXPECT_GT(script.dropped, 20) << "at 100 ms a conversion, most of 25 frames a second";
    EXPECT_GT(script.converted, 5);
    EXPECT_EQ(script.converted + script.dropped, script.frames);
}

// A fault while a real Media Foundation file plays, then the process ends: it ends cleanly
// (Media Foundation under Wine can take a process down at exit when a reader is left behind).
TEST(PlayerExit, AProcessEndsCleanlyAfterAFaultInAMediaFoundationFile) {
    const std::string path = Media::encoded(mediagen::encodings()[2]);
    ASSERT_FALSE(path.empty());
    struct Faulting final : standin::MediaSource {
        std::unique_ptr<standin::MfClip> clip{new standin::MfClip};
        std::unique_ptr<standin::ByteSource> bytes;
        int frames = 0;
        bool hasVideo() const override { return clip->hasVideo(); }
        bool hasAudio() const override { return clip->hasAudio(); }
        int width() const override { return clip->width(); }
        int height() const override { return clip->height(); }
        int64_t lengthMs() const override { return clip->lengthMs(); }
        int framePeriodMs() const override { return clip->framePeriodMs(); }
        std::shared_ptr<const standin::VideoFrame> nextFrame() override {
            if (++frames == 10) {
                RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
            }
            return clip->nextFrame();
        }
        int64_t seek(int64_t ms) override { return clip->seek(ms); }
        int audioRate() const override { return clip->audioRate(); }
        int readAudio(int64_t first, int count, std::vector<int16_t>& out) override {
            return clip->readAudio(first, count, out);
        }
    };
    static std::string file;
    file = path;
    const auto open = []() -> std::unique_ptr<standin::MediaSource> {
        std::unique_ptr<Faulting> source(new Faulting);
        source->bytes = standin::openFileBytes(file);
        if (source->bytes == nullptr || !source->clip->open(*source->bytes)) {
            return nullptr;
        }
        return source;
    };
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            TestWindow window(320, 240);
            standin::MediaPlayerHandle player(standin::MediaPlayer::create(nullptr));
            if (!player->open(window.handle(), {open})) {
                std::exit(2);
            }
            player->play();
            if (!pumpUntil([&] { return player->atEnd(); }, 3000)) {
                std::exit(3);
            }
            player.reset();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
