// The stand-in navigator's disc description (disc.txt), its file paths, and where titles and
// chapters of what it read lie on the timeline. What the reader makes of a text is compared with
// a plain reading written from the format (standins/nuvaro/README.md), and written back it reads
// the same. Input: the text, then (after a zero byte) the chapters' lengths, 4 bytes each, as the
// clips would report them.
#include "fuzz_check.h"

#include "media/player/timeline.h"
#include "nuvaro/disc_layout.h"
#include "nuvaro/disc_map.h"

#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// ---- A plain reading of the same text ---------------------------------------------------------

// One directive a line (lines end at LF; a CR before it is one of the spaces around the line):
// a lower-case keyword, a space or tab, a value; blank lines and lines starting with '#' are
// skipped. A disc needs a title, every title a chapter, and a chapter a title before it; an
// unknown keyword or one without a value makes the text no disc. Without a name it is "Disc".
struct PlainReading {
    bool disc = false;
    int badLine = 0; // the line that made it no disc, 0 when the disc as a whole is wrong
    nuvaro::DiscLayout layout;
};

bool space(char c) {
    return isspace(static_cast<unsigned char>(c)) != 0;
}

PlainReading readPlainly(const std::string& text) {
    PlainReading r;
    int lineNumber = 1;
    for (size_t lineStart = 0;; ++lineNumber) {
        size_t lineEnd = lineStart;
        while (lineEnd < text.size() && text[lineEnd] != '\n') {
            ++lineEnd;
        }
        size_t first = lineStart, last = lineEnd;
        while (first < last && space(text[first])) {
            ++first;
        }
        while (last > first && space(text[last - 1])) {
            --last;
        }
        if (first < last && text[first] != '#') {
            size_t keywordEnd = first;
            while (keywordEnd < last && text[keywordEnd] != ' ' && text[keywordEnd] != '\t') {
                ++keywordEnd;
            }
            size_t valueStart = keywordEnd;
            while (valueStart < last && space(text[valueStart])) {
                ++valueStart;
            }
            const std::string keyword = text.substr(first, keywordEnd - first);
            const std::string value = text.substr(valueStart, last - valueStart);
            if (value.empty()) {
                r.badLine = lineNumber;
                return r;
            }
            if (keyword == "disc") {
                r.layout.name = value;
            } else if (keyword == "title") {
                r.layout.titles.push_back({value, {}});
            } else if (keyword == "chapter" && !r.layout.titles.empty()) {
                r.layout.titles.back().chapters.push_back(value);
            } else if (keyword == "audio") {
                r.layout.audioTracks.push_back(value);
            } else if (keyword == "subtitle") {
                r.layout.subtitles.push_back(value);
            } else {
                r.badLine = lineNumber;
                return r;
            }
        }
        if (lineEnd >= text.size()) {
            break;
        }
        lineStart = lineEnd + 1;
    }
    r.disc = !r.layout.titles.empty();
    for (const nuvaro::DiscTitle& title : r.layout.titles) {
        r.disc = r.disc && !title.chapters.empty();
    }
    if (r.layout.name.empty()) {
        r.layout.name = "Disc";
    }
    return r;
}

// The disc written back as a description: read again, it must give the same disc.
std::string describe(const nuvaro::DiscLayout& disc) {
    // A chapter line names no title, so each title's chapters are written straight after it: their
    // place in the text is all that ties them to it.
    std::string text = "disc " + disc.name + "\n";
    for (const nuvaro::DiscTitle& title : disc.titles) {
        text += "title " + title.name + "\n";
        for (const std::string& chapter : title.chapters) {
            text += "chapter " + chapter + "\n";
        }
    }
    // Tracks and subtitles go after the titles, grouped by kind. How the kinds were mixed in the
    // input is lost, which sameDisc allows because it compares each list on its own.
    for (const std::string& track : disc.audioTracks) {
        text += "audio " + track + "\n";
    }
    for (const std::string& subtitle : disc.subtitles) {
        text += "subtitle " + subtitle + "\n";
    }
    return text;
}

// Order counts in every list. The number of titles is compared first, so that the loop below can
// index both discs with the same t.
bool sameDisc(const nuvaro::DiscLayout& a, const nuvaro::DiscLayout& b) {
    if (a.name != b.name || a.titles.size() != b.titles.size() || a.audioTracks != b.audioTracks ||
        a.subtitles != b.subtitles) {
        return false;
    }
    for (size_t t = 0; t < a.titles.size(); ++t) {
        if (a.titles[t].name != b.titles[t].name || a.titles[t].chapters != b.titles[t].chapters) {
            return false;
        }
    }
    return true;
}

// The disc's name stands in for any path given to setPath.
void checkPaths(const nuvaro::DiscLayout& disc) {
    const std::string& path = disc.name;
    const std::string folder = nuvaro::discFolderOf(path);
    // An empty folder passes, as zero characters are compared; a folder longer than the path
    // fails.
    FUZZ_CHECK(path.compare(0, folder.size(), folder) == 0, "a disc's folder begins its path");
    for (const nuvaro::DiscTitle& title : disc.titles) {
        for (const std::string& chapter : title.chapters) {
            const std::string file = nuvaro::discFilePath(folder, chapter);
            // The size test must come first: with a file shorter than the chapter the subtraction
            // would wrap, and compare would throw for a start beyond the end.
            FUZZ_CHECK(file.size() >= chapter.size() &&
                           file.compare(file.size() - chapter.size(), chapter.size(), chapter) == 0,
                       "chapter path '" + printable(file) + "' ends in the chapter's file name");
        }
    }
}

// Lays one clip per chapter on the timeline, in disc order across all titles, then walks the map
// with its own running sums to see that starts and lengths agree.
void checkMap(const nuvaro::DiscLayout& disc, const std::vector<int64_t>& lengths) {
    std::vector<int> chaptersPerTitle;
    std::vector<int64_t> clipLengths;
    for (const nuvaro::DiscTitle& title : disc.titles) {
        chaptersPerTitle.push_back(int(title.chapters.size()));
        for (size_t c = 0; c < title.chapters.size(); ++c) {
            // The lengths are used in turn, picked by the number of clips so far: two lengths over
            // five chapters give 0, 1, 0, 1, 0 as indices. Without any, each clip is 0 long, which
            // also avoids a remainder by zero.
            clipLengths.push_back(lengths.empty() ? 0
                                                  : lengths[clipLengths.size() % lengths.size()]);
        }
    }
    const standin::Timeline timeline(clipLengths);
    const nuvaro::DiscMap map(chaptersPerTitle, timeline);
    FUZZ_CHECK(map.titleCount() == int(disc.titles.size()), "one title on the map per title");
    int64_t start = 0;
    for (int t = 0; t < map.titleCount(); ++t) {
        FUZZ_CHECK(map.titleStart(t) == start, "titles follow each other without a gap");
        int64_t sum = 0;
        for (int c = 0; c < map.chapterCount(t); ++c) {
            FUZZ_CHECK(map.chapterStart(t, c) == start + sum, "chapters follow each other");
            // A length below zero counts as none, so it may not pull the next chapter's start
            // back.
            sum += map.chapterLength(t, c) > 0 ? map.chapterLength(t, c) : 0;
        }
        start += sum;
        // The title's middle: a title starting at 100 and 50 long is probed at 125. Only valid
        // indices are asked for, not title t itself, since a title of length 0 shares its position
        // with the one after it.
        const int64_t probe = map.titleStart(t) + map.titleLength(t) / 2;
        const int title = map.titleAt(probe);
        const int chapter = map.chapterAt(probe);
        // The title's range is tested before chapterCount(title) is called with it; the chapter
        // index counts within that title.
        FUZZ_CHECK(title >= 0 && title < map.titleCount() && chapter >= 0 &&
                       chapter < map.chapterCount(title),
                   "a position on the disc lies in a title and one of its chapters");
    }
    FUZZ_CHECK(map.titleAt(-1) >= 0 && map.titleAt(INT64_MAX) == map.titleCount() - 1,
               "positions before and past the end belong to the first and last titles");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string text = input.substr(0, zero);
    std::vector<int64_t> lengths;
    if (zero != std::string::npos) {
        // Up to 2^32 - 1 ms a chapter: the most a clip's 32-bit frame count can make at
        // 1 frame a millisecond.
        for (size_t at = zero + 1; at + 4 <= size; at += 4) {
            uint32_t length;
            memcpy(&length, data + at, 4);
            lengths.push_back(length);
        }
    }

    nuvaro::DiscLayout disc;
    std::string error;
    const bool read = nuvaro::parseDiscText(text, disc, error);
    const PlainReading plain = readPlainly(text);
    FUZZ_CHECK(read == plain.disc, std::string(read ? "a disc" : "no disc") +
                                       ", a plain reading says otherwise: '" + printable(text) +
                                       "'");
    if (!read) {
        FUZZ_CHECK(!error.empty(), "a refused disc says why");
        const std::string line = "line " + std::to_string(plain.badLine) + ": ";
        FUZZ_CHECK(plain.badLine == 0 || error.compare(0, line.size(), line) == 0,
                   "the refusal '" + printable(error) + "' names line " +
                       std::to_string(plain.badLine));
        return 0;
    }
    FUZZ_CHECK(sameDisc(disc, plain.layout),
               "the disc read is not the one a plain reading finds in '" + printable(text) + "'");
    FUZZ_CHECK(!disc.name.empty() && !disc.titles.empty(), "a disc has a name and titles");
    for (const nuvaro::DiscTitle& title : disc.titles) {
        FUZZ_CHECK(!title.chapters.empty(), "every title has a chapter");
    }

    nuvaro::DiscLayout again;
    FUZZ_CHECK(nuvaro::parseDiscText(describe(disc), again, error) && sameDisc(disc, again),
               "the disc written back reads as the same disc: '" + printable(describe(disc)) + "'");

    checkPaths(disc);
    checkMap(disc, lengths);
    return 0;
}
