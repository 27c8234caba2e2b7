/*
 * Finds characters in double-byte text without matching second bytes.
 */
#include "playlist/cp936.h"

#include <string.h>

char* findCharacter(char* text, char* from, char c) {
    char* found = strchr(from, c);
    // In 96 7C, '|' hits 7C; one lead byte precedes it, so the search goes on.
    while (found != nullptr && isSecondByte(text, found)) {
        found = strchr(found + 1, c);
    }
    return found;
}

const char* findLastCharacter(const char* text, char c) {
    const char* last = nullptr;
    for (const char* p = text; *p != '\0'; p += characterLength(p)) {
        if (*p == c) {
            last = p;
        }
    }
    return last;
}
