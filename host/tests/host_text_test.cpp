// The sample host's command line, playlist files, scripts, time text and control-bar layout.
#include "host/control_bar.h"
#include "host/options.h"
#include "host/playlist_view.h"
#include "host/script.h"
#include "host/time_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ScriptLineCase {
    const char* line;
    bool accepted;
    ScriptVerb verb;
    unsigned long number;
    const char* text;
};

const ScriptLineCase kScriptLines[] = {
    {"wait 500", true, ScriptVerb::Wait, 500, ""},
    {"  seek   4294967295  ", true, ScriptVerb::Seek, 4294967295UL, ""},
    {"select 3", true, ScriptVerb::Select, 3, ""},
    {"volume 65535", true, ScriptVerb::Volume, 65535, ""},
    {"fullscreen 1", true, ScriptVerb::FullScreen, 1, ""},
    {"snapshot C:\\shots\\frame one.bmp", true, ScriptVerb::Snapshot, 0,
     "C:\\shots\\frame one.bmp"},
    {"dvd", true, ScriptVerb::Dvd, 0, ""},
    {"dvd Z:\\media\\sample-disc", true, ScriptVerb::Dvd, 0, "Z:\\media\\sample-disc"},
    {"dvd \r ", true, ScriptVerb::Dvd, 0, ""},
    {"snapshot a.bmp\r \r", true, ScriptVerb::Snapshot, 0, "a.bmp"},
    {"dvdmenu title", true, ScriptVerb::DvdMenu, 0, "title"},
    {"dvdsubtitle 0", true, ScriptVerb::DvdSubtitle, 0, ""},
    {"dvdsubtitle 31", true, ScriptVerb::DvdSubtitle, 31, ""},
    {"key escape", true, ScriptVerb::Key, 0, "escape"},
    {"dblclick", true, ScriptVerb::DoubleClick, 0, ""},
    {"open Z:\\a.mpg|Z:\\b c.mp4", true, ScriptVerb::Open, 0, "Z:\\a.mpg|Z:\\b c.mp4"},
    {"drop Z:\\a.mpg", true, ScriptVerb::Drop, 0, "Z:\\a.mpg"},
    {"press ctrl+o", true, ScriptVerb::Press, 0, "ctrl+o"},
    {"press left", true, ScriptVerb::Press, 0, "left"},
    {"cancel", true, ScriptVerb::Cancel, 0, ""},
    {"open", false, ScriptVerb::Open, 0, ""},
    {"press q", false, ScriptVerb::Press, 0, ""},
    {"wait -1", false, ScriptVerb::Wait, 0, ""},
    {"wait", false, ScriptVerb::Wait, 0, ""},
    {"wait 1.5", false, ScriptVerb::Wait, 0, ""},
    {"seek 4294967296", false, ScriptVerb::Seek, 0, ""},
    {"volume 65536", false, ScriptVerb::Volume, 0, ""},
    {"mute 2", false, ScriptVerb::Mute, 0, ""},
    {"key enter", false, ScriptVerb::Key, 0, ""},
    {"key escape space", false, ScriptVerb::Key, 0, ""},
    {"dvdmenu", false, ScriptVerb::DvdMenu, 0, ""},
    {"dvdsubtitle 32", false, ScriptVerb::DvdSubtitle, 0, ""},
    {"snapshot", false, ScriptVerb::Snapshot, 0, ""},
    {"play now", false, ScriptVerb::Play, 0, ""},
    {"Play", false, ScriptVerb::Play, 0, ""},
    {"rewind", false, ScriptVerb::Play, 0, ""},
};

TEST(ScriptTest, ReadsEachKindOfLine) {
    for (const ScriptLineCase& c : kScriptLines) {
        const Script script = parseScript(c.line);
        if (!c.accepted) {
            EXPECT_TRUE(script.steps.empty()) << c.line;
            EXPECT_EQ(script.errors.size(), 1u) << c.line;
            continue;
        }
        ASSERT_EQ(script.steps.size(), 1u) << c.line;
        EXPECT_TRUE(script.errors.empty()) << c.line;
        const ScriptStep& step = script.steps[0];
        EXPECT_EQ(step.verb, c.verb) << c.line;
        EXPECT_EQ(step.number, c.number) << c.line;
        EXPECT_EQ(step.text, c.text) << c.line;
    }
}

TEST(ScriptTest, SkipsCommentsAndBlankLinesAndNamesTheFaultyLines) {
    const Script script = parseScript("# demo\r\n\r\nplay\r\n  # indented comment\r\n"
                                      "wait x\r\nstop\nfly\n   \nquit");
    ASSERT_EQ(script.steps.size(), 3u);
    EXPECT_EQ(script.steps[0].verb, ScriptVerb::Play);
    EXPECT_EQ(script.steps[0].lineNumber, 3);
    EXPECT_EQ(script.steps[0].line, "play"); // no CR left from the CR LF
    EXPECT_EQ(script.steps[1].verb, ScriptVerb::Stop);
    EXPECT_EQ(script.steps[2].verb, ScriptVerb::Quit);
    EXPECT_EQ(script.steps[2].lineNumber, 9);
    ASSERT_EQ(script.errors.size(), 2u);
    EXPECT_EQ(script.errors[0].rfind("line 5: ", 0), 0u) << script.errors[0];
    EXPECT_EQ(script.errors[1].rfind("line 7: ", 0), 0u) << script.errors[1];
}

struct OptionsCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> entries;
    std::string playlistFile;
    bool openDvd;
    std::string dvdFolder;
    std::string scriptFile;
    bool loop;
    bool failed;
};

const OptionsCase kOptions[] = {
    {"no arguments: an empty player", {}, {}, "", false, "", "", false, false},
    {"entries only",
     {"a.avi", "vod/get?id=1&path=b.avi"},
     {"a.avi", "vod/get?id=1&path=b.avi"},
     "",
     false,
     "",
     "",
     false,
     false},
    {"everything",
     {"--playlist", "list.txt", "--loop", "--script", "demo.txt", "--dvd", "disc", "c.avi"},
     {"c.avi"},
     "list.txt",
     true,
     "disc",
     "demo.txt",
     true,
     false},
    {"dvd without a folder before an entry",
     {"--dvd", "a.avi"},
     {"a.avi"},
     "",
     true,
     "",
     "",
     false,
     false},
    {"dvd at the end", {"a.avi", "--dvd"}, {"a.avi"}, "", true, "", "", false, false},
    {"dvd with a disc image",
     {"--dvd", "Z:\\films\\Film.ISO", "a.avi"},
     {"a.avi"},
     "",
     true,
     "Z:\\films\\Film.ISO",
     "",
     false,
     false},
    {"dvd before another option", {"--dvd", "--loop"}, {}, "", true, "", "", true, false},
    {"playlist without its file", {"--playlist"}, {}, "", false, "", "", false, true},
    {"unknown option", {"--shuffle", "a.avi"}, {}, "", false, "", "", false, true},
};

TEST(OptionsTest, ReadsTheCommandLine) {
    const auto isFolder = [](const std::string& word) { return word == "disc"; };
    for (const OptionsCase& c : kOptions) {
        const HostOptions options = parseHostOptions(c.args, isFolder);
        EXPECT_EQ(!options.error.empty(), c.failed) << c.name << ": " << options.error;
        if (c.failed) {
            continue;
        }
        EXPECT_EQ(options.entries, c.entries) << c.name;
        EXPECT_EQ(options.playlistFile, c.playlistFile) << c.name;
        EXPECT_EQ(options.openDvd, c.openDvd) << c.name;
        EXPECT_EQ(options.dvdFolder, c.dvdFolder) << c.name;
        EXPECT_EQ(options.scriptFile, c.scriptFile) << c.name;
        EXPECT_EQ(options.loop, c.loop) << c.name;
    }
}

TEST(PlaylistFileTest, OneEntryALineWithoutBlanksOrComments) {
    const std::string file =
        "# sample\r\nZ:\\media\\a b.avi\r\n\r\n  \nvod/get?id=7&path=c.avi&u=3\n"
        "last.wav";
    const std::vector<std::string> expected = {"Z:\\media\\a b.avi", "vod/get?id=7&path=c.avi&u=3",
                                               "last.wav"};
    EXPECT_EQ(playlistFileEntries(file), expected);
}

TEST(PlaylistFileTest, EveryCarriageReturnEndsALine) {
    // Each would reach the plug-in's list text inside an entry and split it there.
    const std::string file = "a.avi\r\r\nb.avi\r \nc.avi\rd.avi";
    const std::vector<std::string> expected = {"a.avi", "b.avi", "c.avi", "d.avi"};
    EXPECT_EQ(playlistFileEntries(file), expected);
}

TEST(ListTextTest, EntriesSeparatedByCrLfAndTerminated) {
    const std::vector<char> text = makeListText({"a.avi", "b.avi", "c.avi"});
    EXPECT_EQ(std::string(text.begin(), text.end()), std::string("a.avi\r\nb.avi\r\nc.avi\0", 20));
    EXPECT_EQ(makeListText({}), std::vector<char>{'\0'});
}

TEST(TimeTextTest, MinutesAndSeconds) {
    EXPECT_EQ(formatPlaybackTime(0, 0), "00:00 / 00:00");
    EXPECT_EQ(formatPlaybackTime(65, 600), "01:05 / 10:00");
    EXPECT_EQ(formatPlaybackTime(3725, 6330), "62:05 / 105:30");
}

bool overlaps(const BarRect& a, const BarRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool inside(const BarRect& r, const BarRect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
}

TEST(ControlBarTest, ControlsFitTheBarWithoutOverlappingAndKeepTheirWidths) {
    // The default widths, and labels half as wide again (a Chinese system font, say).
    ControlBarWidths wide = defaultControlBarWidths();
    for (int& width : wide.buttons) {
        width = width * 3 / 2;
    }
    wide.timeText = wide.timeText * 3 / 2;
    wide.volumeLabel = wide.volumeLabel * 3 / 2;
    wide.muteBox = wide.muteBox * 3 / 2;
    for (const ControlBarWidths& widths : {defaultControlBarWidths(), wide}) {
        for (int width : {minimumPaneWidth(widths), 960, 1920}) {
            const ControlBarLayout layout = layoutControlBar(width, 640, widths);
            EXPECT_EQ(layout.bar.y, 640 - kControlBarHeight);
            // The plug-in's open feedback starts at (20, bottom - 20): the status line is there.
            EXPECT_EQ(layout.status.x, 20);
            EXPECT_EQ(layout.status.y, 620);
            for (int i = 0; i < kButtonCount; ++i) {
                EXPECT_EQ(layout.buttons[i].width, widths.buttons[i]) << "button " << i;
            }
            EXPECT_EQ(layout.timeText.width, widths.timeText);
            EXPECT_EQ(layout.muteBox.width, widths.muteBox);
            std::vector<BarRect> controls = {layout.seekBar,     layout.timeText,  layout.status,
                                             layout.volumeLabel, layout.volumeBar, layout.muteBox};
            controls.insert(controls.end(), layout.buttons, layout.buttons + kButtonCount);
            for (std::size_t i = 0; i < controls.size(); ++i) {
                EXPECT_TRUE(inside(controls[i], layout.bar)) << "control " << i << " at " << width;
                EXPECT_GT(controls[i].width, 0) << "control " << i << " at " << width;
                for (std::size_t j = i + 1; j < controls.size(); ++j) {
                    EXPECT_FALSE(overlaps(controls[i], controls[j]))
                        << "controls " << i << " and " << j << " at " << width;
                }
            }
        }
    }
}

TEST(MainLayoutTest, ThePlaylistStandsBesideThePaneWhileThereIsRoom) {
    const MainLayout wide = layoutMainWindow(1160, 640);
    EXPECT_EQ(wide.pane.x, 0);
    EXPECT_EQ(wide.pane.height, 640);
    EXPECT_GT(wide.playlist.width, 0);
    EXPECT_GE(wide.playlist.x, wide.pane.x + wide.pane.width) << "the list covers the pane";
    EXPECT_LE(wide.playlist.x + wide.playlist.width, 1160);
    EXPECT_LE(wide.playlistCount.y + wide.playlistCount.height, wide.playlist.y);
    const MainLayout narrow = layoutMainWindow(400, 300);
    EXPECT_EQ(narrow.pane.width, 400) << "too narrow for a list: the pane takes it all";
    EXPECT_EQ(narrow.playlist.width, 0);
}

TEST(PlaylistViewTest, NamesEntriesAndCountsThem) {
    EXPECT_EQ(playlistPositionText(2, 5), "2 / 5");
    EXPECT_EQ(playlistPositionText(0, 0), "0 / 0");
    const struct {
        const char* entry;
        const char* label;
    } labels[] = {
        {"C:\\media\\a.mpg", "a.mpg"},
        {"Z:/tmp/b.mp4", "b.mp4"},
        {"vod/get?id=7&path=C:\\media\\c.avi&u=3", "c.avi"},
        {"vod/get?id=7&path=d.avi", "d.avi"},
        {"plain", "plain"},
        {"C:\\media\\", "C:\\media\\"},
    };
    for (const auto& c : labels) {
        EXPECT_EQ(entryLabel(c.entry), c.label) << c.entry;
    }
}

// An Open dialog's buffer: each part ended by a zero, and one more zero at the end.
std::vector<char> dialogBuffer(const std::vector<std::string>& parts) {
    std::vector<char> buffer;
    for (const std::string& part : parts) {
        buffer.insert(buffer.end(), part.begin(), part.end());
        buffer.push_back('\0');
    }
    buffer.push_back('\0');
    return buffer;
}

TEST(PlaylistViewTest, ReadsTheOpenDialogsChoice) {
    using Files = std::vector<std::string>;
    const struct {
        const char* what;
        std::vector<char> buffer;
        Files files;
    } cases[] = {
        {"one file: its full path", dialogBuffer({"C:\\m\\one.mpg"}), {"C:\\m\\one.mpg"}},
        {"several: the folder, then each name",
         dialogBuffer({"C:\\m", "a.mpg", "b.mp4"}),
         {"C:\\m\\a.mpg", "C:\\m\\b.mp4"}},
        {"a drive's root ends in its separator already",
         dialogBuffer({"C:\\", "a.mpg", "b.mp4"}),
         {"C:\\a.mpg", "C:\\b.mp4"}},
        {"nothing chosen", dialogBuffer({}), {}},
        {"no final zeros", {'a', '.', 'm', 'p', 'g'}, {"a.mpg"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(openDialogFiles(c.buffer), c.files) << c.what;
    }
}

} // namespace
