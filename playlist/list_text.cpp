#include "playlist/list_text.h"

#include "playlist/Playlist.h"
#include "playlist/cp936.h"
#include "playlist/separator_scan.h"

#include <string.h>

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// The cursor after a carriage return: past the character after it (the line feed of CR LF),
// or on the terminator when the carriage return was the text's last character.
char* afterCarriageReturn(char* carriageReturn, char* end) {
    char* next = carriageReturn + 1;
    return next == end ? end : next + characterLength(next);
}

// ---- The split in two passes ------------------------------------------------------------------

// What a first pass over the text found.
struct Survey {
    size_t length = 0;
    size_t separators = 0; // '|' and carriage returns that are characters of their own
    bool barAfterCarriageReturn = false;
    bool highBytes = false; // else every byte is a character of its own
};

Survey surveyListText(char* text) {
    Survey survey;
    bool carriageReturnSeen = false;
    const ScannedText scanned = surveyText(text, [&](char* p) {
        if (isSecondByte(text, p)) {
            return;
        }
        ++survey.separators;
        if (*p == '\r') {
            carriageReturnSeen = true;
        } else if (carriageReturnSeen) {
            survey.barAfterCarriageReturn = true;
        }
    });
    survey.length = scanned.length;
    survey.highBytes = scanned.highBytes;
    return survey;
}

// Copies [text, end) to block and splits it by the steps on the way, for a text in which no '|'
// follows a carriage return: then all '|' come first, the carriage returns after them, and every
// entry ends at a terminator that no later step moves, so the split text holds each entry as it
// was taken. Terminators go into the block and, when inPlace, into the text too. Writes the
// entries' addresses in the block; returns how many there are.
// kByCharacters is false for a text without bytes 0x80..0xFF, in which every byte is a character
// of its own: then every separator byte is a separator or the character taken along after a
// carriage return, which lies between two entries, and the copy cuts at all of them at once.
template <bool kByCharacters>
int32_t copyAndSplit(char* text, char* end, char* block, bool inPlace, char** entries) {
    char** entry = entries;
    char* cursor = text; // where the next entry starts
    copyAndScan<!kByCharacters>(text, end, block, [&](char* p) {
        if ((kByCharacters && isSecondByte(text, p)) || p < cursor) {
            return; // p < cursor: taken along as the character after the carriage return before it
        }
        char* next = p + 1;
        if (*p == '\r' && next != end) {
            next += kByCharacters ? characterLength(next) : 1; // the character after it
        }
        if (kByCharacters) {
            block[p - text] = '\0';
        }
        if (inPlace) {
            *p = '\0';
        }
        *entry++ = block + (cursor - text);
        cursor = next;
    });
    block[end - text] = '\0';
    *entry++ = block + (cursor - text);
    return static_cast<int32_t>(entry - entries);
}

// ---- The split as the steps stand -------------------------------------------------------------

// Entries copied one after the other as they are taken, each terminated.
struct EntryCopies {
    std::string bytes;
    std::vector<size_t> offsets;

    void take(const char* entry) {
        offsets.push_back(bytes.size());
        bytes.append(entry);
        bytes.push_back('\0');
    }
};

// The steps as they stand, each entry copied when it is taken; for texts with a '|' after the
// first carriage return, whose carriage returns' terminators fall inside entries taken before
// (x CR LF y|z gives x CR LF y). Returns the number of separators.
int32_t splitCopyingEach(char* text, char* end, EntryCopies& copies) {
    int32_t separators = 0;
    char* cursor = text;
    // Both searches look at the text as it is now, before any separator becomes a terminator.
    char* bar = findCharacter(text, text, '|');
    char* carriageReturn = findCharacter(text, text, '\r');
    while (bar != nullptr) {
        *bar = '\0';
        copies.take(cursor);
        cursor = bar + 1;
        bar = findCharacter(text, cursor, '|');
        ++separators;
    }
    while (carriageReturn != nullptr) {
        *carriageReturn = '\0';
        copies.take(cursor);
        cursor = afterCarriageReturn(carriageReturn, end);
        carriageReturn = findCharacter(text, cursor, '\r');
        ++separators;
    }
    copies.take(cursor);
    return separators;
}

// The same into the playlist; a text that may not be written is split in a scratch copy.
int32_t splitCopyingEach(Playlist& playlist, char* text, size_t length, bool inPlace) {
    std::unique_ptr<char[]> scratch;
    if (!inPlace) {
        scratch.reset(new char[length + 1]);
        memcpy(scratch.get(), text, length + 1);
        text = scratch.get();
    }
    EntryCopies copies;
    const int32_t separators = splitCopyingEach(text, text + length, copies);

    const size_t count = copies.offsets.size();
    std::unique_ptr<char*[]> block = Playlist::allocateBlock(count, copies.bytes.size());
    char* const texts = Playlist::textsOf(block.get(), count);
    memcpy(texts, copies.bytes.data(), copies.bytes.size());
    for (size_t i = 0; i < count; ++i) {
        block[i] = texts + copies.offsets[i];
    }
    playlist.adopt(std::move(block), static_cast<int32_t>(count));
    return separators;
}

} // namespace

int32_t parseListText(Playlist& playlist, char* text, TextWritable mayWrite) {
    playlist.clear();
    char emptyText[] = "";
    if (text == nullptr) {
        text = emptyText;
    }
    try {
        const Survey survey = surveyListText(text);
        const bool inPlace = mayWrite == nullptr || mayWrite(text, survey.length + 1);
        if (survey.barAfterCarriageReturn) {
            return splitCopyingEach(playlist, text, survey.length, inPlace);
        }
        if (survey.separators >= static_cast<size_t>(INT32_MAX)) {
            throw std::bad_alloc(); // more entries than a count can hold
        }
        // Everything is allocated before the first byte of the text is written.
        const size_t entries = survey.separators + 1;
        std::unique_ptr<char*[]> block = Playlist::allocateBlock(entries, survey.length + 1);
        char* const texts = Playlist::textsOf(block.get(), entries);
        const int32_t count =
            survey.highBytes
                ? copyAndSplit<true>(text, text + survey.length, texts, inPlace, block.get())
                : copyAndSplit<false>(text, text + survey.length, texts, inPlace, block.get());
        playlist.adopt(std::move(block), count);
        return count - 1;
    } catch (const std::bad_alloc&) {
        playlist.clear();
        return 0;
    }
}
