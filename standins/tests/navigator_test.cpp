// Nuvaro.dll stand-in driven through its interface: a two-title disc of 1 s chapters.
#include "library_fixture.h"

#include "DvdNavigator.h"
#include "sample_disc.h"

#include <gtest/gtest.h>

using namespace standin_test;

namespace {

// The navigator is driven as a host program would drive it: created and released through exports
// by ordinal, used through its interface, with a real window that shows the picture and counts the
// posted messages. Most tests call start(), which needs its order of init with the window, then
// the disc path, then play. Calls that jump to a title or chapter set it playing again, so tests
// that read times pause straight afterwards. Title, chapter and track numbers count from 0 in the
// calls, although the failure texts count from 1.
class NavigatorTest : public testing::Test {
  protected:
    // The window is built before the body runs and destroyed after the destructor's body, so it
    // outlives the navigator that draws into it.
    NavigatorTest() : window_(320, 240) {
        ordinal<void (*)(DvdNavigator**)>("Nuvaro.dll", 1)(&dvd_);
    }
    ~NavigatorTest() override { ordinal<void (*)(DvdNavigator*)>("Nuvaro.dll", 2)(dvd_); }

    void start() {
        // Only the low byte of the result is the answer, so the rest is masked off here and in the
        // other tests.
        ASSERT_EQ(dvd_->init(window_.handle()) & 0xFF, 1);
        ASSERT_EQ(dvd_->setPath(Media::disc().c_str()), 1);
        ASSERT_EQ(dvd_->play(), 1);
        // Stops the position near the beginning, so that later checks of times do not depend on
        // how fast the test runs.
        dvd_->pause();
    }

    DvdTimeCode total() {
        // The nines are far from any expected length, so a call that writes nothing shows up.
        DvdTimeCode result{9, 9, 9, 9};
        EXPECT_EQ(dvd_->totalTime(&result), &result) << "the result pointer comes back";
        return result;
    }

    // A frame counts 40 ms, 25 to the second: 1 s and 5 frames are 1200 ms.
    static int64_t ms(const DvdTimeCode& t) {
        return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 1000 + t.frames * 40;
    }

    TestWindow window_;
    DvdNavigator* dvd_ = nullptr;
};

TEST_F(NavigatorTest, InitNeedsAWindowAndSetPathADisc) {
    EXPECT_EQ(dvd_->init(nullptr) & 0xFF, 0);
    EXPECT_EQ(dvd_->init(window_.handle()) & 0xFF, 1);
    EXPECT_EQ(dvd_->setPath(Media::folder().c_str()), 0) << "a folder without disc.txt";
    EXPECT_EQ(dvd_->setPath((Media::disc() + "\\disc.txt").c_str()), 1) << "the disc file itself";
    EXPECT_EQ(dvd_->setPath(Media::disc().c_str()), 1) << "the disc folder";
    DvdVideoAttributes attributes;
    // Filled with a value no picture has, so that the width and height read below must have been
    // written by the call.
    std::fill(std::begin(attributes.words), std::end(attributes.words), 0xEEEEEEEEu);
    EXPECT_EQ(dvd_->getVideoAttributes(&attributes) & 0xFF, 1);
    EXPECT_EQ(attributes.words[DVD_ATTR_WIDTH_WORD], 320u);
    EXPECT_EQ(attributes.words[DVD_ATTR_HEIGHT_WORD], 240u);
}

TEST_F(NavigatorTest, FillsEachMenuWithItsCommandsOnce) {
    start();
    const struct {
        const char* what;
        // A pointer to the member function lets one loop drive the three menus, which differ only
        // in command base and number of items.
        int32_t (DvdNavigator::*fill)(HMENU);
        UINT base;
        int count;
    } cases[] = {
        {"titles", &DvdNavigator::fillTitleMenu, DVD_TITLE_COMMAND_BASE, 2},
        {"subtitles", &DvdNavigator::fillSubtitleMenu, DVD_SUBTITLE_COMMAND_BASE, 1},
        {"audio", &DvdNavigator::fillAudioMenu, DVD_AUDIO_COMMAND_BASE, 3},
    };
    for (const auto& c : cases) {
        HMENU menu = CreatePopupMenu();
        (dvd_->*c.fill)(menu);
        (dvd_->*c.fill)(menu);
        // Filling an open menu again must replace the items, not append them. The count is
        // asserted because the loop below reads that many ids.
        ASSERT_EQ(GetMenuItemCount(menu), c.count)
            << c.what << " filled twice holds each item once";
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(GetMenuItemID(menu, i), c.base + UINT(i)) << c.what;
        }
        // A menu that belongs to no window is not freed by Windows, so the test destroys it.
        DestroyMenu(menu);
    }
    HMENU chapters = CreatePopupMenu();
    dvd_->fillChapterMenu(chapters, 2);
    EXPECT_EQ(GetMenuItemCount(chapters), 2);
    EXPECT_EQ(GetMenuItemID(chapters, 1), DVD_CHAPTER_COMMAND_BASE + 1);
    DestroyMenu(chapters);
}

TEST_F(NavigatorTest, TimeCodesFollowTheCurrentTitle) {
    start();
    const DvdTimeCode first = total();
    EXPECT_EQ(ms(first), 2000) << "two chapters of 1 s";
    const DvdTimeCode at{0, 0, 1, 5};
    dvd_->playAtTime(at);
    // The record belongs to the navigator and the next call overwrites it; whoever needs an
    // earlier time must copy it.
    DvdTimeCode* now = dvd_->currentTime();
    EXPECT_EQ(ms(*now), 1200);
    EXPECT_EQ(dvd_->currentTime(), now) << "one record, updated on each call";

    ASSERT_EQ(dvd_->playTitle(1, 1), 1);
    dvd_->pause();
    EXPECT_EQ(ms(total()), 2000);
    // A range and not 0, because some playing time can pass between playTitle and pause.
    EXPECT_LT(ms(*dvd_->currentTime()), 500) << "title 2 starts at its beginning";
    EXPECT_EQ(dvd_->playTitle(2, 1), 0) << "there is no third title";
}

TEST_F(NavigatorTest, ChaptersStepWithinAndAcrossTitles) {
    start();
    ASSERT_EQ(dvd_->nextChapter(), 1);
    dvd_->pause();
    // Chapter 1 covers 0 to 999 ms of the title and chapter 2 starts at 1000, so the time tells
    // which chapter is current.
    EXPECT_GE(ms(*dvd_->currentTime()), 1000) << "chapter 2 of title 1";
    ASSERT_EQ(dvd_->nextChapter(), 1);
    dvd_->pause();
    // Times count from the start of the title, so a small value after chapter 2 means that the
    // title has changed.
    EXPECT_LT(ms(*dvd_->currentTime()), 1000) << "after the last chapter comes title 2";
    ASSERT_EQ(dvd_->playChapter(1), 1);
    dvd_->pause();
    EXPECT_GE(ms(*dvd_->currentTime()), 1000);
    ASSERT_EQ(dvd_->previousChapter(), 1);
    dvd_->pause();
    EXPECT_LT(ms(*dvd_->currentTime()), 1000);
    EXPECT_EQ(dvd_->playChapter(5), 0);
}

TEST_F(NavigatorTest, PostsTitleStartsAndTheEndToTheInitWindow) {
    start();
    // Posted messages wait in the queue until the loop runs, so the counters can change only while
    // pumping.
    ASSERT_TRUE(pumpUntil([&] { return window_.titleMessages() == 1; }, 3000)) << "title 1 started";
    EXPECT_EQ(window_.lastTitle(), 0u);
    dvd_->playTitle(1, 1);
    ASSERT_TRUE(pumpUntil([&] { return window_.titleMessages() == 2; }, 3000)) << "title 2 started";
    EXPECT_EQ(window_.lastTitle(), 1u);
    // 1 s and 20 frames are 1800 ms of a 2000 ms title, which leaves 200 ms to play before the end
    // message.
    dvd_->playAtTime(DvdTimeCode{0, 0, 1, 20});
    EXPECT_TRUE(pumpUntil([&] { return window_.endMessages() == 1; }, 3000))
        << "the last title ended";
    // The end of the disc must not announce another title.
    EXPECT_EQ(window_.titleMessages(), 2);
}

TEST_F(NavigatorTest, MenusAreScreensOfTheirOwnUntilPlayResumes) {
    start();
    const Rgb menuBackground{16, 24, 72};
    // Reads the screen anew on each call, because drawing takes effect only while the messages are
    // pumped.
    auto corner = [&] { return screenPixel(window_.handle(), 4, 230); };
    EXPECT_EQ(dvd_->showTitleMenu(), 1);
    EXPECT_TRUE(pumpUntil([&] { return corner() == menuBackground; }, 2000)) << "title menu drawn";
    dvd_->play();
    // Any colour but the menu's will do, since the frame shown at that moment is not fixed.
    EXPECT_TRUE(pumpUntil([&] { return !(corner() == menuBackground); }, 2000)) << "picture back";
    EXPECT_EQ(dvd_->showRootMenu(), 1);
    EXPECT_TRUE(pumpUntil([&] { return corner() == menuBackground; }, 2000)) << "root menu drawn";
}

TEST_F(NavigatorTest, TrackSelectionsStayInRange) {
    start();
    EXPECT_EQ(dvd_->selectSubtitle(0), 1);
    // There is one subtitle track, so 1 is already out of range; of the three audio tracks 2 is
    // the last.
    EXPECT_EQ(dvd_->selectSubtitle(1), 0);
    EXPECT_EQ(dvd_->selectAudio(2), 1);
    EXPECT_EQ(dvd_->selectAudio(-1), 0);
    HMENU audio = CreatePopupMenu();
    // Filled after the selections, because the tick shows the state at that moment. The refused -1
    // must have left track 2 chosen.
    dvd_->fillAudioMenu(audio);
    EXPECT_EQ(GetMenuState(audio, 2, MF_BYPOSITION) & MF_CHECKED, UINT(MF_CHECKED))
        << "the chosen track is ticked";
    DestroyMenu(audio);
}

TEST_F(NavigatorTest, PlaysTheSampleDiscThatMediagenWrites) {
    const std::string folder = Media::folder() + "\\sample-disc";
    ASSERT_TRUE(mediagen::writeSampleDisc(folder));
    ASSERT_EQ(dvd_->init(window_.handle()) & 0xFF, 1);
    EXPECT_EQ(dvd_->setPath(folder.c_str()), 1);
    EXPECT_EQ(dvd_->play(), 1);
    EXPECT_EQ(ms(total()), 6000) << "title 1: two chapters of 3 s";
    HMENU titles = CreatePopupMenu();
    EXPECT_EQ(dvd_->fillTitleMenu(titles), 2);
    DestroyMenu(titles);
    // Released before the files are deleted, because Windows may refuse to delete a file that is
    // still open.
    ordinal<void (*)(DvdNavigator*)>("Nuvaro.dll", 2)(dvd_);
    // Keeps the fixture's destructor from releasing the same object a second time.
    dvd_ = nullptr;
    for (const char* file : {"t1c1.avi", "t1c2.avi", "t2c1.avi", "t2c2.avi", "disc.txt"}) {
        DeleteFileA((folder + "\\" + file).c_str());
    }
    // RemoveDirectoryA removes only an empty folder, so the list above has to name each file the
    // disc consists of.
    RemoveDirectoryA(folder.c_str());
}

} // namespace
