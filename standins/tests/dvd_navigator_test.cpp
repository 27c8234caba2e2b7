// Nuvaro.dll on the DVD-Video disc of the run (a fixture makes it with dvdauthor), checked
// against lsdvd's listing of it: the disc found from every path a user gives, its titles,
// chapters and streams in the menus, chapter jumps, the picture's shape per title, the messages;
// and a title's clip heard in the audio stream chosen.
#include "library_fixture.h"
#include "support/test_disc.h"

#include "DvdNavigator.h"
#include "media/source/media_source.h"
#include "nuvaro/dvd/disc_files_win.h"
#include "nuvaro/dvd/title_clip.h"
#include "nuvaro/dvd/video_ts.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace standin_test;

namespace {

std::string minutesSeconds(int64_t ms) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", int(ms / 60000), int(ms / 1000 % 60));
    return text;
}

std::vector<std::string> menuTexts(HMENU menu) {
    std::vector<std::string> texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[256] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        texts.push_back(text);
    }
    return texts;
}

int checkedItem(HMENU menu) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_CHECKED) {
            return i;
        }
    }
    return -1;
}

int64_t ms(const DvdTimeCode& t) {
    return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 1000 + t.frames * 40;
}

class DvdDiscNavigator : public testing::Test {
  protected:
    DvdDiscNavigator() : window_(640, 360) {
        ordinal<void (*)(DvdNavigator**)>("Nuvaro.dll", 1)(&dvd_);
    }
    ~DvdDiscNavigator() override { ordinal<void (*)(DvdNavigator*)>("Nuvaro.dll", 2)(dvd_); }

    void SetUp() override {
        ASSERT_FALSE(dvd_test::discsFolder().empty()) << "QARNVOD_TEST_DISCS: run through CTest";
        std::string xml;
        ASSERT_TRUE(dvd_test::readText(dvd_test::inDiscs("disc.lsdvd.xml"), xml));
        listed_ = dvd_test::readLsdvdListing(xml);
        ASSERT_EQ(listed_.size(), 2u);
        ASSERT_EQ(dvd_->init(window_.handle()) & 0xFF, 1);
    }

    void start(const std::string& disc = dvd_test::inDiscs("disc")) {
        ASSERT_EQ(dvd_->setPath(disc.c_str()), 1) << disc;
        ASSERT_EQ(dvd_->play(), 1);
        dvd_->pause();
    }

    std::vector<std::string> menu(int32_t (DvdNavigator::*fill)(HMENU), int* checked = nullptr) {
        HMENU handle = CreatePopupMenu();
        (dvd_->*fill)(handle);
        std::vector<std::string> texts = menuTexts(handle);
        if (checked != nullptr) {
            *checked = checkedItem(handle);
        }
        DestroyMenu(handle);
        return texts;
    }

    int64_t chapterStart(int title, int chapter) const {
        int64_t start = 0;
        for (int c = 0; c < chapter; ++c) {
            start += listed_[size_t(title)].chapterMs[size_t(c)];
        }
        return start;
    }

    TestWindow window_;
    DvdNavigator* dvd_ = nullptr;
    std::vector<dvd_test::LsdvdTitle> listed_;
};

TEST_F(DvdDiscNavigator, SetPathTakesTheDiscInEveryFormAUserGives) {
    const struct {
        std::string path;
        int32_t result;
    } cases[] = {
        {dvd_test::inDiscs("disc"), 1},
        {dvd_test::inDiscs("disc\\"), 1},
        {dvd_test::inDiscs("disc\\VIDEO_TS"), 1},
        {dvd_test::inDiscs("disc\\VIDEO_TS\\VIDEO_TS.IFO"), 1},
        {dvd_test::inDiscs("disc.iso"), 1},
        {dvd_test::discsFolder(), 0},             // neither disc.txt nor VIDEO_TS
        {dvd_test::inDiscs("disc.lsdvd.xml"), 0}, // a file that is no disc image
        {dvd_test::inDiscs("disc\\VIDEO_TS\\VTS_01_1.VOB"), 0},
        {dvd_test::inDiscs("nothing"), 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(dvd_->setPath(c.path.c_str()), c.result) << c.path;
        if (c.result == 1) {
            DvdTimeCode total{};
            dvd_->totalTime(&total);
            EXPECT_EQ(ms(total), listed_[0].lengthMs) << c.path << ": title 1's length";
        }
    }
}

// The menus list what lsdvd lists: titles with their lengths and chapter counts, the chapters
// of the title playing, its audio and sub-picture streams by language.
TEST_F(DvdDiscNavigator, MenusListTheDiscsTitlesChaptersAndStreams) {
    for (const std::string& disc : {dvd_test::inDiscs("disc"), dvd_test::inDiscs("disc.iso")}) {
        SCOPED_TRACE(disc);
        start(disc);
        std::vector<std::string> titles;
        for (size_t t = 0; t < listed_.size(); ++t) {
            titles.push_back("Title " + std::to_string(t + 1) + " (" +
                             minutesSeconds(listed_[t].lengthMs) + ", " +
                             std::to_string(listed_[t].chapterMs.size()) + " chapters)");
        }
        EXPECT_EQ(menu(&DvdNavigator::fillTitleMenu), titles);
        for (int t = 0; t < 2; ++t) {
            ASSERT_EQ(dvd_->playTitle(t, 1), 1);
            dvd_->pause();
            std::vector<std::string> chapters;
            for (size_t c = 0; c < listed_[size_t(t)].chapterMs.size(); ++c) {
                chapters.push_back("Chapter " + std::to_string(c + 1) + " (" +
                                   minutesSeconds(listed_[size_t(t)].chapterMs[c]) + ")");
            }
            HMENU handle = CreatePopupMenu();
            dvd_->fillChapterMenu(handle, 2);
            EXPECT_EQ(menuTexts(handle), chapters) << "title " << t + 1;
            DestroyMenu(handle);
            EXPECT_EQ(menu(&DvdNavigator::fillAudioMenu).size(), listed_[size_t(t)].audio.size());
            EXPECT_EQ(menu(&DvdNavigator::fillSubtitleMenu).size(),
                      listed_[size_t(t)].subpictures.size());
        }
        ASSERT_EQ(dvd_->playTitle(0, 1), 1);
        dvd_->pause();
        EXPECT_EQ(menu(&DvdNavigator::fillAudioMenu),
                  (std::vector<std::string>{"English, AC-3 2 ch", "German, AC-3 1 ch"}));
        EXPECT_EQ(menu(&DvdNavigator::fillSubtitleMenu), std::vector<std::string>{"English"});
        ASSERT_EQ(dvd_->playTitle(1, 1), 1);
        dvd_->pause();
        EXPECT_EQ(menu(&DvdNavigator::fillAudioMenu),
                  std::vector<std::string>{"French, MPEG 2 ch"});
    }
}

// Chapter jumps land at the chapter's start as lsdvd times it (the reader is sought to before it
// and decodes on); titles have their own length.
TEST_F(DvdDiscNavigator, ChapterJumpsLandAtTheChaptersStart) {
    start();
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(dvd_->playTitle(t, 1), 1);
        DvdTimeCode total{};
        dvd_->totalTime(&total);
        EXPECT_EQ(ms(total), listed_[size_t(t)].lengthMs) << "title " << t + 1;
        for (int c = int(listed_[size_t(t)].chapterMs.size()) - 1; c >= 0; --c) {
            ASSERT_EQ(dvd_->playChapter(c), 1);
            const int64_t landed = ms(*dvd_->currentTime());
            dvd_->pause();
            // The clock ran on between the jump and the pause: a few frames at most.
            EXPECT_GE(landed, chapterStart(t, c)) << "title " << t + 1 << " chapter " << c + 1;
            EXPECT_LT(landed, chapterStart(t, c) + 200)
                << "title " << t + 1 << " chapter " << c + 1;
        }
    }
    EXPECT_EQ(dvd_->playChapter(4), 0) << "title 2 has four chapters";
}

// The source size of a 16:9 title is given at square pixels, so that it is laid out as 16:9;
// the record follows the title playing.
TEST_F(DvdDiscNavigator, VideoAttributesFollowTheTitle) {
    start();
    const struct {
        int title;
        uint32_t width, height, aspectX, aspectY;
    } cases[] = {{0, 1024, 576, 16, 9}, {1, 720, 576, 4, 3}, {0, 1024, 576, 16, 9}};
    for (const auto& c : cases) {
        ASSERT_EQ(dvd_->playTitle(c.title, 1), 1);
        dvd_->pause();
        DvdVideoAttributes attributes;
        std::fill(std::begin(attributes.words), std::end(attributes.words), 0xEEEEEEEEu);
        ASSERT_EQ(dvd_->getVideoAttributes(&attributes) & 0xFF, 1);
        EXPECT_EQ(attributes.words[DVD_ATTR_WIDTH_WORD], c.width) << "title " << c.title + 1;
        EXPECT_EQ(attributes.words[DVD_ATTR_HEIGHT_WORD], c.height);
        EXPECT_EQ(attributes.words[2], c.aspectX) << "aspect";
        EXPECT_EQ(attributes.words[3], c.aspectY);
        EXPECT_EQ(attributes.words[4], 50u) << "PAL: 50 fields a second";
        EXPECT_EQ(attributes.words[6], 2u) << "MPEG-2";
    }
}

TEST_F(DvdDiscNavigator, PostsTitleStartsAndTheEndOfTheDisc) {
    start();
    ASSERT_TRUE(pumpUntil([&] { return window_.titleMessages() >= 1; }, 3000));
    EXPECT_EQ(window_.lastTitle(), 0u);
    ASSERT_EQ(dvd_->playTitle(1, 1), 1);
    ASSERT_TRUE(pumpUntil([&] { return window_.lastTitle() == 1u; }, 3000)) << "title 2 started";
    const int64_t nearEnd = listed_[1].lengthMs - 600;
    dvd_->playAtTime(DvdTimeCode{0, 0, uint8_t(nearEnd / 1000), uint8_t(nearEnd % 1000 / 40)});
    dvd_->play();
    EXPECT_TRUE(pumpUntil([&] { return window_.endMessages() == 1; }, 4000)) << "the disc ended";
}

// The choices stay within the title's streams, the menus tick them, and choosing the subtitle
// stream on show again turns subtitles off. A title with fewer audio streams plays its first.
TEST_F(DvdDiscNavigator, AudioAndSubtitleChoicesFollowTheTitle) {
    start();
    int checked = -2;
    EXPECT_EQ(dvd_->selectAudio(2), 0);
    EXPECT_EQ(dvd_->selectAudio(1), 1);
    menu(&DvdNavigator::fillAudioMenu, &checked);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(dvd_->selectSubtitle(1), 0);
    EXPECT_EQ(dvd_->selectSubtitle(0), 1);
    menu(&DvdNavigator::fillSubtitleMenu, &checked);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(dvd_->selectSubtitle(0), 1);
    menu(&DvdNavigator::fillSubtitleMenu, &checked);
    EXPECT_EQ(checked, -1) << "chosen again: off";
    ASSERT_EQ(dvd_->playTitle(1, 1), 1);
    dvd_->pause();
    menu(&DvdNavigator::fillAudioMenu, &checked);
    EXPECT_EQ(checked, 0) << "title 2 has one audio stream";
    EXPECT_EQ(dvd_->selectSubtitle(0), 0) << "and no subtitles";
}

// Zero crossings a second of the left channel.
double crossingsPerSecond(const std::vector<int16_t>& stereo, int rate) {
    int crossings = 0;
    for (size_t i = 2; i < stereo.size(); i += 2) {
        crossings += (stereo[i] < 0) != (stereo[i - 2] < 0);
    }
    return stereo.size() < 4 ? 0 : crossings * double(rate) / double(stereo.size() / 2);
}

// What is heard of a title: the audio stream chosen, switched where the title is.
TEST(DvdDiscTitle, PlaysTheAudioStreamChosen) {
    ASSERT_FALSE(dvd_test::discsFolder().empty()) << "QARNVOD_TEST_DISCS: run through CTest";
    nuvaro::dvd::VideoTsDisc disc;
    std::string why;
    ASSERT_TRUE(disc.open(nuvaro::dvd::folderFiles(dvd_test::inDiscs("disc\\VIDEO_TS")), why))
        << why;
    auto choices = std::make_shared<nuvaro::dvd::TitleChoices>();
    nuvaro::dvd::TitleClip clip({disc.titles()[0], disc.titleBytes(0), disc.unitStarts(0)}, choices,
                                std::make_shared<nuvaro::dvd::OpenTitles>());
    ASSERT_TRUE(clip.openReader());
    EXPECT_EQ(clip.width(), 720);
    EXPECT_EQ(clip.height(), 576);
    EXPECT_EQ(clip.lengthMs(), 2400);
    const int rate = clip.audioRate();
    ASSERT_EQ(rate, 48000);
    std::vector<int16_t> sound;
    // Chosen at a time, heard from the next group of pictures on (0.6 s apart on this disc). Read
    // as the player reads, 50 ms of sound at a time with the frames that show by then.
    const struct {
        int audio;
        int64_t chosenAtMs;
        double hz; // the stream's tone: 440 Hz English, 880 Hz German
    } cases[] = {{0, 0, 440}, {1, 300, 880}, {0, 1000, 440}};
    for (const auto& c : cases) {
        choices->audio = c.audio;
        ASSERT_GE(clip.seek(c.chosenAtMs), 0); // where the title is when the choice comes
        std::vector<int16_t> heard;
        std::shared_ptr<const standin::VideoFrame> frame = clip.nextFrame();
        for (int64_t ms = c.chosenAtMs; ms < c.chosenAtMs + 1000; ms += 50) {
            while (frame != nullptr && frame->start <= ms) {
                frame = clip.nextFrame();
            }
            const int frames = clip.readAudio(ms * rate / 1000, rate / 20, sound);
            if (ms >= c.chosenAtMs + 700) {
                ASSERT_EQ(frames, rate / 20) << "audio " << c.audio << " at " << ms << " ms";
                heard.insert(heard.end(), sound.begin(), sound.end());
            }
        }
        EXPECT_NEAR(crossingsPerSecond(heard, rate) / 2, c.hz, c.hz / 20) << "audio " << c.audio;
    }
}

} // namespace
