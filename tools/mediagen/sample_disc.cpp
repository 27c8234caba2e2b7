/*
 * Writes a few short AVI clips and the disc.txt that names them into one folder. writeSampleDisc
 * makes the folder, then the clips, then the text, and returns false at the first failure, leaving
 * what is already written in place.
 */
#include "sample_disc.h"

#include "avi_writer.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

namespace mediagen {
namespace {

struct Chapter {
    const char* file;
    int seconds;
    const char* label;
};

// The file names must match the chapter lines in kDiscText.
const Chapter kChapters[] = {
    {"t1c1.avi", 3, "TITLE 1 CH 1"},
    {"t1c2.avi", 3, "TITLE 1 CH 2"},
    {"t2c1.avi", 2, "TITLE 2 CH 1"},
    {"t2c2.avi", 2, "TITLE 2 CH 2"},
};

const char kDiscText[] =
    "# Sample disc of the stand-in DVD navigator (layout: standins/nuvaro/README.md)\r\n"
    "disc Sample disc\r\n"
    "title Colour bars\r\n"
    "chapter t1c1.avi\r\n"
    "chapter t1c2.avi\r\n"
    "title Second title\r\n"
    "chapter t2c1.avi\r\n"
    "chapter t2c2.avi\r\n"
    "audio Tone 440/880 Hz\r\n"
    "audio Commentary\r\n"
    "subtitle English\r\n"
    "subtitle Deutsch\r\n";

} // namespace

// Creates the last path level only, so the parent must exist.
bool makeFolder(const std::string& path) {
#ifdef _WIN32
    return _mkdir(path.c_str()) == 0 || errno == EEXIST;
#else
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
#endif
}

bool writeSampleDisc(const std::string& folder) {
    if (!makeFolder(folder)) {
        return false;
    }
    for (const Chapter& c : kChapters) {
        AviSpec spec;
        spec.bitsPerPixel = 8;
        // At 25 frames a second, a 3 second chapter would get 75 frames.
        spec.frames = c.seconds * spec.fps;
        spec.label = c.label;
        if (!writeTestAvi(folder + "/" + c.file, spec)) {
            return false;
        }
    }
    FILE* f = std::fopen((folder + "/disc.txt").c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fputs(kDiscText, f) >= 0;
    // fclose comes first so that the file is closed even after a failed fputs.
    return std::fclose(f) == 0 && written;
}

} // namespace mediagen
