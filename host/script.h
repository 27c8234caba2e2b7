// Demo and test scripts: timed commands for the sample host, one a line.
//
//   wait <ms>            let the message loop run for that long
//   play | pause | stop | next | previous
//   select <index>       seek <seconds>          fullscreen 0|1
//   volume <0..65535>    mute 0|1
//   snapshot <path>      the plug-in saves the frame on screen as a BMP file
//   screenshot <path>    the host saves what the screen shows of its window as a BMP file
//                        (the whole screen while in full screen)
//   menu                 right click in the middle of the video (opens the context menu)
//   dismiss              closes an open menu
//   key escape|space|insert   a key press on the video window
//   click | dblclick     a left click or double click on the video
//   open <file>[|<file>...]   a new playlist of these files, as File > Open makes it
//   drop <file>[|<file>...]   the files dropped onto the window
//   press space|left|right|f|m|n|p|ctrl+o   a key press as the user makes it, through the
//                        host's shortcuts (ctrl+o shows the Open dialog)
//   cancel               closes the host's open dialog box
//   dvd [path]           DVD mode (the navigator's default disc without a path)
//   dvdmenu root|title   the disc's root or title menu
//   dvdsubtitle <n>      the disc's subtitle stream n (0 the first), as its context menu item
//                        chooses it: the stream on show chosen again turns subtitles off
//   about                prints what the About box says (the host's and qarnvod.dll's releases)
//   quit                 close the window
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <string>
#include <vector>

enum class ScriptVerb {
    Wait,
    Play,
    Pause,
    Stop,
    Next,
    Previous,
    Select,
    Seek,
    FullScreen,
    Volume,
    Mute,
    Snapshot,
    Screenshot,
    Menu,
    Dismiss,
    Key,
    Click,
    DoubleClick,
    Open,
    Drop,
    Press,
    Cancel,
    Dvd,
    DvdMenu,
    DvdSubtitle,
    About,
    Quit,
};

struct ScriptStep {
    ScriptVerb verb;
    unsigned long number; // the argument of the numeric commands
    std::string text;     // the argument of the others (a path, a key or menu name), or empty
    std::string line;     // the line as written, for the log
    int lineNumber;
};

struct Script {
    std::vector<ScriptStep> steps;
    std::vector<std::string> errors; // "line 3: ..." for every line that was not understood
};

Script parseScript(const std::string& text);
