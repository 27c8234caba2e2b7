// The DVD navigator's disc files and timeline, and the hook's request parsing.
#include "nuvaro/disc_layout.h"
#include "nuvaro/disc_map.h"
#include "tamsic/request_path.h"

#include <gtest/gtest.h>

namespace {

// The text mixes what a hand-written disc file may hold: CRLF line ends, a comment, a blank line,
// spaces around a value and a last line without a line end.
TEST(DiscLayout, ReadsTitlesChaptersAndTracks) {
    nuvaro::DiscLayout disc;
    std::string error;
    ASSERT_TRUE(nuvaro::parseDiscText("# comment\r\n"
                                      "disc  My disc \r\n"
                                      "\r\n"
                                      "title One\r\n"
                                      "chapter a.avi\r\n"
                                      "chapter sub\\b.avi\r\n"
                                      "title Two\r\n"
                                      "chapter C:\\x\\c.avi\r\n"
                                      "audio English\r\n"
                                      "subtitle Deutsch\r\n"
                                      "subtitle Suomi",
                                      disc, error))
        << error;
    EXPECT_EQ(disc.name, "My disc");
    ASSERT_EQ(disc.titles.size(), 2u);
    EXPECT_EQ(disc.titles[0].name, "One");
    // Chapters come back as written. Joining them to the disc's folder is left to discFilePath.
    EXPECT_EQ(disc.titles[0].chapters, (std::vector<std::string>{"a.avi", "sub\\b.avi"}));
    EXPECT_EQ(disc.titles[1].chapters, (std::vector<std::string>{"C:\\x\\c.avi"}));
    EXPECT_EQ(disc.audioTracks, (std::vector<std::string>{"English"}));
    EXPECT_EQ(disc.subtitles, (std::vector<std::string>{"Deutsch", "Suomi"}));
}

TEST(DiscLayout, RefusesTextThatIsNoDisc) {
    // Line numbers in the errors count from 1. A title without chapters is reported by its name
    // instead, here when the next title follows it directly.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "no titles"},
        {"chapter a.avi\n", "line 1: chapter before any title"},
        {"title A\ntitle B\nchapter b.avi\n", "title 'A' has no chapters"},
        {"title A\nchapter\n", "line 2: 'chapter' needs a value"},
        {"title A\nchapter a.avi\nangle 2\n", "line 3: unknown keyword 'angle'"},
    };
    for (const auto& c : cases) {
        // Both are new for each case, so an error left by one text cannot satisfy the next.
        nuvaro::DiscLayout disc;
        std::string error;
        EXPECT_FALSE(nuvaro::parseDiscText(c.text, disc, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(DiscLayout, ChapterPathsAndDiscFolders) {
    EXPECT_EQ(nuvaro::discFilePath("C:\\disc", "a.avi"), "C:\\disc\\a.avi");
    EXPECT_EQ(nuvaro::discFilePath("C:\\disc\\", "a.avi"), "C:\\disc\\a.avi");
    // A chapter with a drive letter or a leading double backslash is already complete and must not
    // be put under the disc's folder.
    EXPECT_EQ(nuvaro::discFilePath("C:\\disc", "D:\\b.avi"), "D:\\b.avi");
    EXPECT_EQ(nuvaro::discFilePath("C:\\disc", "\\\\server\\c.avi"), "\\\\server\\c.avi");
    EXPECT_EQ(nuvaro::discFolderOf("C:\\disc"), "C:\\disc");
    // Either the folder or the disc.txt in it may be given. The file name goes in upper or lower
    // case, and after either kind of slash.
    EXPECT_EQ(nuvaro::discFolderOf("C:\\disc\\DISC.TXT"), "C:\\disc");
    EXPECT_EQ(nuvaro::discFolderOf("Z:/tmp/disc/disc.txt"), "Z:/tmp/disc");
}

TEST(DiscMap, TitlesAndChaptersOnTheTimeline) {
    // Title 0: chapters of 1000 and 1500 ms; title 1: one of 2000 ms.
    const nuvaro::DiscMap map({2, 1}, standin::Timeline({1000, 1500, 2000}));
    EXPECT_EQ(map.titleCount(), 2);
    // 1000 + 1500 = 2500 ms, which is also where title 1 starts.
    EXPECT_EQ(map.titleLength(0), 2500);
    EXPECT_EQ(map.titleStart(1), 2500);
    EXPECT_EQ(map.chapterStart(0, 1), 1000);
    // A start belongs to what begins there: 2499 is still title 0, chapter 1, and 2500 is title 1,
    // chapter 0. The very end, 4500, stays in the last chapter instead of falling outside.
    const struct {
        int64_t position;
        int title, chapter;
    } cases[] = {{0, 0, 0}, {1200, 0, 1}, {2499, 0, 1}, {2500, 1, 0}, {4500, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(map.titleAt(c.position), c.title) << c.position;
        EXPECT_EQ(map.chapterAt(c.position), c.chapter) << c.position;
    }
}

TEST(DiscMap, TimeCodesCountFramesAtTheRate) {
    // 3725480 ms is 1 h (3600000) + 2 min (120000) + 5 s (5000) + 480 ms. At 25 frames a second a
    // frame lasts 40 ms, so the rest is 480 / 40 = 12 frames.
    const DvdTimeCode t = nuvaro::toTimeCode(3725480, 25);
    EXPECT_EQ(int(t.hours), 1);
    EXPECT_EQ(int(t.minutes), 2);
    EXPECT_EQ(int(t.seconds), 5);
    EXPECT_EQ(int(t.frames), 12);
    // The way back is exact only because 480 ms is a whole number of frames.
    EXPECT_EQ(nuvaro::fromTimeCode(t, 25), 3725480);
    // A position before the start must not wrap into a large unsigned field.
    EXPECT_EQ(int(nuvaro::toTimeCode(-1, 25).seconds), 0);
}

TEST(RequestPath, TakesTheFirstPathParameterUpToTheNextAmpersand) {
    // The key includes its '&', so a path that comes first, right after the '?', is not found. An
    // empty value counts as not found too.
    const struct {
        const char* entry;
        bool found;
        const char* path;
    } cases[] = {
        {"vod/get?id=7&path=C:\\media\\a.avi&u=3", true, "C:\\media\\a.avi"},
        {"vod/get?id=7&path=Z:\\b.avi", true, "Z:\\b.avi"},
        {"x?a=1&path=first&path=second", true, "first"},
        {"vod/get?path=C:\\a.avi", false, ""},
        {"vod/get?id=7&path=&u=3", false, ""},
        {"C:\\media\\plain.avi", false, ""},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(tamsic::requestPath(c.entry, path), c.found) << c.entry;
        // The path has a meaning only when the call returned true, so it is not compared
        // otherwise.
        if (c.found) {
            EXPECT_EQ(path, c.path) << c.entry;
        }
    }
}

} // namespace
