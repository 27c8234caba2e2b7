// The DVD-Video disc of the run (dvdauthor, spumux, genisoimage; tools/dvd-disc.sh) played in
// DVD mode through the plug-in and the stand-in navigator, as its VIDEO_TS folder and as its
// image: what the host and the screen see against lsdvd's listing of the disc.
//
// Each chapter of the disc has a colour of its own and grows brighter frame by frame
// (tools/dvd-disc.sh), so a pixel of the video window says which chapter and frame shows.
#include "pictures.h"
#include "plugin_host.h"
#include "support/test_disc.h"

#include <cmath>
#include <string>

using namespace e2e;

namespace {

// Chapter k (0..5 over the disc) and the frame within it that a pixel shows.
struct DiscPixel {
    int chapter = -1;
    int frame = -1;
    bool white = false;
};

DiscPixel readDiscPixel(const Rgb& c) {
    // BT.601 studio range, as the engine converts the decoded pictures.
    const double y = 16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255;
    const double cb = (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255;
    const double cr = (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255;
    DiscPixel p;
    p.white = c.r > 200 && c.g > 200 && c.b > 200;
    if (std::hypot(cb, cr) < 30) {
        return p; // no chapter's colour
    }
    const double sixths = std::atan2(cr, cb) / (std::acos(-1.0) / 3);
    p.chapter = (int(std::lround(sixths)) + 6) % 6;
    p.frame = int(std::lround((y - 40) / 5));
    return p;
}

std::ostream& operator<<(std::ostream& out, const DiscPixel& p) {
    return out << "chapter " << p.chapter << " frame " << p.frame << (p.white ? " white" : "");
}

std::string minutesSeconds(int64_t ms) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", int(ms / 60000), int(ms / 1000 % 60));
    return text;
}

class DvdDiscPlayback : public PluginHost, public testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        PluginHost::SetUp();
        ASSERT_FALSE(dvd_test::discsFolder().empty()) << "QARNVOD_TEST_DISCS: run through CTest";
        std::string xml;
        ASSERT_TRUE(dvd_test::readText(dvd_test::inDiscs("disc.lsdvd.xml"), xml));
        listed_ = dvd_test::readLsdvdListing(xml);
        ASSERT_EQ(listed_.size(), 2u);
    }

    // The disc opened in DVD mode, the context menu loaded, title 1's menus filled.
    void openDisc() {
        initPlayer();
        call(VOD_LOAD_MENU);
        call(VOD_SET_CONTEXT_MENU, 1);
        ASSERT_EQ(1, callText(VOD_OPEN_DVD, dvd_test::inDiscs(GetParam())));
        ASSERT_EQ(notificationsOf(NOTIFY_OPENED).size(), 1u) << "DVD mode was not entered";
        ASSERT_TRUE(waitForNotification(NOTIFY_DVD_TITLE, 3000)) << "title 1 was not announced";
    }

    void menuCommand(UINT command) { SendMessageA(videoWindow(), WM_COMMAND, command, 0); }

    // The pixel of the video window at a point of the disc's 720 x 576 frame.
    DiscPixel pixelAt(int x, int y) const {
        const RECT area = videoScreenRect();
        const ScreenGrab grab(area);
        return readDiscPixel(grab.at(x * grab.width() / 720, y * grab.height() / 576));
    }

    bool waitForPixel(int x, int y, const std::function<bool(const DiscPixel&)>& wanted,
                      DiscPixel& seen, int timeoutMs = 3000) {
        return pumpUntil(
            [&] {
                seen = pixelAt(x, y);
                return wanted(seen);
            },
            timeoutMs);
    }

    std::vector<dvd_test::LsdvdTitle> listed_;
};

// A 16:9 title first: laid out 16:9; the menus list the disc as lsdvd does.
TEST_P(DvdDiscPlayback, OpensWithTheDiscsTitlesChaptersAndStreamsInTheMenus) {
    openDisc();
    EXPECT_EQ("DVD", notificationsOf(NOTIFY_OPENED)[0].text);
    EXPECT_EQ(0, call(VOD_IS_OPEN));
    EXPECT_EQ(1024 << 16 | 576, call(VOD_GET_VIDEO_SIZE)) << "16:9 at square pixels";
    EXPECT_EQ(int(listed_[0].lengthMs / 1000), call(VOD_GET_DURATION));
    const RECT video = videoScreenRect();
    const double aspect = double(video.right - video.left) / double(video.bottom - video.top);
    EXPECT_NEAR(aspect, 16.0 / 9.0, 0.02) << "the video window is laid out 16:9";

    const DvdMenuItems menus = readDvdMenusFromPopup();
    ASSERT_TRUE(menus.popupSeen) << "the right click opened no context menu";
    std::vector<std::string> titles;
    for (size_t t = 0; t < listed_.size(); ++t) {
        titles.push_back("Title " + std::to_string(t + 1) + " (" +
                         minutesSeconds(listed_[t].lengthMs) + ", " +
                         std::to_string(listed_[t].chapterMs.size()) + " chapters)");
    }
    EXPECT_EQ(menus.titles, titles);
    EXPECT_EQ(menus.chapters.size(), listed_[0].chapterMs.size());
    EXPECT_EQ(menus.subtitles, std::vector<std::string>{"English"});
    EXPECT_EQ(menus.audio, (std::vector<std::string>{"English, AC-3 2 ch", "German, AC-3 1 ch"}));

    call(VOD_PLAY);
    DiscPixel seen;
    EXPECT_TRUE(waitForPixel(
        100, 100, [](const DiscPixel& p) { return p.chapter == 0; }, seen))
        << "title 1's first chapter is not on the screen: " << seen;
}

// The chapter submenu's second item: the picture is the chapter's first frames at once.
TEST_P(DvdDiscPlayback, ChapterJumpLandsAtTheChaptersStart) {
    openDisc();
    call(VOD_PLAY);
    menuCommand(VOD_MENU_DVD_TITLE_BASE + 1); // title 2: four chapters of 1.2 s
    ASSERT_TRUE(waitForNotification(NOTIFY_DVD_TITLE, 3000, 2));
    menuCommand(VOD_MENU_DVD_CHAPTER_BASE + 2);
    call(VOD_PAUSE);
    DiscPixel seen;
    ASSERT_TRUE(waitForPixel(
        100, 100, [](const DiscPixel& p) { return p.chapter == 4; }, seen))
        << "title 2's third chapter (the disc's fifth) is not shown: " << seen;
    EXPECT_GE(seen.frame, 0);
    EXPECT_LT(seen.frame, 13) << "landed more than half a second after the chapter's start";
    EXPECT_EQ(2, call(VOD_GET_POSITION)) << "title 2's chapter 3 starts at 2.4 s";
}

// The subtitle submenu's item puts the disc's sub-picture (a white frame) over the picture, a
// paused one too; chosen again, it goes.
TEST_P(DvdDiscPlayback, SubtitlesShowWhenChosenAndGoWhenTurnedOff) {
    openDisc();
    call(VOD_PLAY);    // DVD mode plays from the open on; the first request marks it playing
    call(VOD_SEEK, 1); // into the 0.2..2.2 s the sub-picture shows
    call(VOD_PAUSE);
    DiscPixel seen;
    ASSERT_TRUE(waitForPixel(
        360, 445, [](const DiscPixel& p) { return p.chapter >= 0; }, seen))
        << "the picture under the sub-picture's frame: " << seen;
    menuCommand(VOD_MENU_DVD_SUBTITLE_BASE);
    EXPECT_TRUE(waitForPixel(
        360, 445, [](const DiscPixel& p) { return p.white; }, seen))
        << "the sub-picture did not come: " << seen;
    EXPECT_TRUE(pixelAt(100, 100).chapter >= 0) << "the picture stays around it";
    menuCommand(VOD_MENU_DVD_SUBTITLE_BASE);
    EXPECT_TRUE(waitForPixel(
        360, 445, [](const DiscPixel& p) { return !p.white; }, seen))
        << "the sub-picture did not go: " << seen;
}

// Title 2 near its end: the end of the disc reaches the host.
TEST_P(DvdDiscPlayback, ReportsTheEndOfTheDisc) {
    openDisc();
    menuCommand(VOD_MENU_DVD_TITLE_BASE + 1);
    ASSERT_TRUE(waitForNotification(NOTIFY_DVD_TITLE, 3000, 2)) << "title 2 was not announced";
    EXPECT_EQ(int(listed_[1].lengthMs / 1000), call(VOD_GET_DURATION));
    // The plug-in reads the picture's size when DVD mode begins (title 1: 16:9), not per title.
    EXPECT_EQ(1024 << 16 | 576, call(VOD_GET_VIDEO_SIZE));
    call(VOD_SEEK, int(listed_[1].lengthMs / 1000) - 1);
    ASSERT_TRUE(waitForNotification(NOTIFY_ENDED, 4000)) << "the end of the disc was not reported";
    EXPECT_FALSE(notificationsOf(NOTIFY_ENDED)[0].sent) << "the end of a disc is posted";
}

INSTANTIATE_TEST_SUITE_P(FolderAndImage, DvdDiscPlayback, testing::Values("disc", "disc.iso"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "disc" ? "VideoTsFolder" : "Image";
                         });

} // namespace
