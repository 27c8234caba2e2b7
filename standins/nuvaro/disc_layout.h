// The stand-in's disc: a folder with a text file "disc.txt" naming the titles and their chapter
// files (README.md gives the layout).
#pragma once

#include <string>
#include <vector>

namespace nuvaro {

struct DiscTitle {
    std::string name;
    std::vector<std::string> chapters; // file names as written
};

struct DiscLayout {
    std::string name;
    std::vector<DiscTitle> titles;
    std::vector<std::string> audioTracks;
    std::vector<std::string> subtitles;
};

constexpr const char* kDiscFileName = "disc.txt";

// False with a line number and reason in error when the text is no usable disc.
bool parseDiscText(const std::string& text, DiscLayout& disc, std::string& error);

// A chapter file relative to the disc folder, or as it is when it is absolute.
std::string discFilePath(const std::string& folder, const std::string& file);

// The folder of a disc given as its folder or as its disc.txt (either slash).
std::string discFolderOf(const std::string& path);

} // namespace nuvaro
