#include "playlist/list_text.h"

#include "playlist/Playlist.h"

#include <string.h>

int32_t parseListText(Playlist& playlist, char* text) {
    playlist.clear();
    if (text == nullptr) {
        playlist.add("");
        return 0;
    }

    int32_t separators = 0;
    char* cursor = text;
    char* const end = text + strlen(text);
    // Both searches look at the text as the host gave it, before any '|' becomes a terminator.
    char* bar = strchr(text, '|');
    char* carriageReturn = strchr(text, '\r');

    while (bar != nullptr) {
        *bar = '\0';
        playlist.add(cursor);
        cursor = bar + 1;
        bar = strchr(cursor, '|');
        ++separators;
    }

    // Each carriage return takes the character after it along (the line feed of CR LF). The
    // next search runs from the cursor to the next carriage return or terminator, so the
    // stretches searched never overlap and the whole split stays linear in the text length.
    while (carriageReturn != nullptr) {
        *carriageReturn = '\0';
        playlist.add(cursor);
        cursor = carriageReturn + 1 == end ? end : carriageReturn + 2;
        carriageReturn = strchr(cursor, '\r');
        ++separators;
    }

    playlist.add(cursor);
    return separators;
}
