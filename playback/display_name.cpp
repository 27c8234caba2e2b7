#include "playback/display_name.h"

#include "playlist/cp936.h"

#include <string.h>

void copyBounded(char* out, size_t outSize, const char* text) {
    if (outSize == 0) {
        return;
    }
    // The cut falls between characters: half of a double-byte character would show as another.
    size_t length = 0;
    if (text != nullptr) {
        while (text[length] != '\0') {
            const size_t bytes = characterLength(text + length);
            if (length + bytes + 1 > outSize) {
                break;
            }
            memcpy(out + length, text + length, bytes);
            length += bytes;
        }
    }
    memset(out + length, 0, outSize - length);
}

void makeDisplayName(const char* entry, char* out, size_t outSize) {
    const char* slash = entry != nullptr ? findLastCharacter(entry, '/') : nullptr;
    if (slash == nullptr) {
        copyBounded(out, outSize, entry);
        return;
    }
    // The '&' is looked for in the bounded copy: one beyond the cut does not count.
    copyBounded(out, outSize, slash + 1);
    if (outSize == 0) {
        return;
    }
    char* ampersand = strrchr(out, '&');
    if (ampersand != nullptr) {
        *ampersand = '\0';
    }
}
