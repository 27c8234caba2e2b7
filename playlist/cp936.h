// Walking code page 936 text by characters. A byte 0x81..0xFE and the byte after it, unless that
// is the terminator, are one character; every other byte is a character of its own. '|' (0x7C)
// and '\' (0x5C) also occur as second bytes (東 = 96 7C, 運 = DF 5C), so a search byte by byte
// finds them inside names; these searches find only the characters themselves.
#pragma once

#include <stddef.h>

inline bool isLeadByte(char byte) {
    const unsigned char value = static_cast<unsigned char>(byte);
    return value >= 0x81 && value <= 0xFE;
}

// Bytes of the character that starts at `at`: 2 for a lead byte followed by anything but the
// terminator, else 1.
inline size_t characterLength(const char* at) {
    return isLeadByte(at[0]) && at[1] != '\0' ? 2 : 1;
}

// Whether the byte at `at` is the second byte of a double-byte character of the text that
// starts at `text` (at >= text). The byte before a run of lead bytes ends a character (it is no
// lead byte itself), so the run pairs up from its start: after an odd run comes a second byte.
// Looks back only over that run.
inline bool isSecondByte(const char* text, const char* at) {
    size_t leads = 0;
    for (const char* p = at; p > text && isLeadByte(p[-1]); --p) {
        ++leads;
    }
    return leads % 2 == 1;
}

// The first character c at or after `from`, up to the terminator, or null: strchr by
// characters. `text` is where the text starts; `from` lies at a character's start within it.
char* findCharacter(char* text, char* from, char c);

// The last character c of the text, or null: strrchr by characters.
const char* findLastCharacter(const char* text, char c);
