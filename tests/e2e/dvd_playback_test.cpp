// A generated disc played through the plug-in and the real stand-in DVD navigator.
#include "pictures.h"
#include "plugin_host.h"
#include "test_media.h"

#include <string>

using namespace e2e;

using DvdPlayback = PluginHost;

namespace {

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(DvdPlayback, DiscOpensFillsItsMenusAndReportsItsEnd) {
    const std::string disc = TestMedia::disc();
    initPlayer();
    call(VOD_LOAD_MENU);
    call(VOD_SET_CONTEXT_MENU, 1);
    EXPECT_EQ(1, callText(VOD_OPEN_DVD, disc));
    const DWORD opened = GetTickCount();

    const std::vector<Notification> open = notificationsOf(NOTIFY_OPENED);
    ASSERT_EQ(1u, open.size()) << "DVD mode was not entered";
    EXPECT_EQ("DVD", open[0].text);
    EXPECT_TRUE(open[0].sent);
    EXPECT_EQ(1, call(VOD_HAS_VIDEO));
    EXPECT_EQ(0, call(VOD_IS_OPEN));
    EXPECT_EQ(320 << 16 | 240, call(VOD_GET_VIDEO_SIZE));
    EXPECT_EQ(2, call(VOD_GET_DURATION)) << "the first title: two chapters of 1 s";

    const DvdMenuItems menus = readDvdMenusFromPopup();
    ASSERT_TRUE(menus.popupSeen) << "the right click opened no context menu";
    ASSERT_EQ(2u, menus.titles.size());
    EXPECT_TRUE(contains(menus.titles[0], "First title")) << menus.titles[0];
    EXPECT_TRUE(contains(menus.titles[1], "Second title")) << menus.titles[1];
    EXPECT_EQ(2u, menus.chapters.size()) << "chapters of the first title";

    const QuadrantReading shown = waitForPicture(
        [](const QuadrantReading& r) { return r.clip() == TestMedia::kChapter.clip; });
    ASSERT_TRUE(shown.oneFrame()) << "the disc's picture is not in the video window:" << shown;
    EXPECT_EQ(TestMedia::kChapter.clip, shown.clip());

    ASSERT_TRUE(waitForNotification(NOTIFY_ENDED, 8000)) << "the end of the disc was not reported";
    const Notification ended = notificationsOf(NOTIFY_ENDED)[0];
    EXPECT_FALSE(ended.sent) << "the end of a disc is posted";
    EXPECT_GE(ended.tick - opened, 2500u) << "the 3 s disc ended too early";
    const std::vector<Notification> titles = notificationsOf(NOTIFY_DVD_TITLE);
    ASSERT_GE(titles.size(), 2u) << "the first title and the second";
    EXPECT_TRUE(titles.back().sent);
    EXPECT_EQ(1, call(VOD_GET_DURATION)) << "the length follows the title: 1 s";
}
