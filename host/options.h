// The sample host's command line and playlist files.
#pragma once

#include <functional>
#include <string>
#include <vector>

//   qarnvod-host [--playlist file] [--loop] [--dvd [disc]] [--script file] [entry ...]
// (disc: a folder, or a DVD-Video disc image named .iso)
struct HostOptions {
    std::vector<std::string> entries; // playlist entries named on the command line
    std::string playlistFile;         // --playlist: one entry per line
    bool loop = false;                // --loop: next and previous wrap around
    bool openDvd = false;             // --dvd: enter DVD mode once the window is up
    std::string dvdFolder;            // empty: the navigator's default disc
    std::string scriptFile;           // --script: timed commands
    std::string error;                // set when the command line could not be understood
};

// isFolder tells whether the word after --dvd names a folder; that and a name ending in .iso
// belong to it.
HostOptions parseHostOptions(const std::vector<std::string>& args,
                             const std::function<bool(const std::string&)>& isFolder);

// The entries of a playlist file: one a line (LF, CR LF or CR), blank lines and lines starting
// with '#' skipped.
std::vector<std::string> playlistFileEntries(const std::string& fileText);

// The list text for VOD_SET_PLAYLIST: the entries separated by CR LF, zero-terminated, in a
// buffer the plug-in may write to (it splits the text in place).
std::vector<char> makeListText(const std::vector<std::string>& entries);

const char* hostUsage();
