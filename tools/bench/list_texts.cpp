/*
 * Builds a list text of numbered paths, each padded with letters to the wanted length. The
 * separator goes in before every entry but the first, so the text never ends with one.
 */
#include "list_texts.h"

#include <stdio.h>
#include <string.h>

std::string benchListText(int entries, size_t entryLength, const char* separator) {
    std::string text;
    text.reserve(static_cast<size_t>(entries) * (entryLength + strlen(separator)));
    std::string entry;
    for (int i = 0; i < entries; ++i) {
        char number[32];
        snprintf(number, sizeof number, "D:\\vod\\%07d_", i);
        entry = number;
        while (entry.size() + 4 < entryLength) {
            entry += static_cast<char>('a' + (i + entry.size()) % 26);
        }
        entry += ".mpg";
        if (i != 0) {
            text += separator;
        }
        text += entry;
    }
    return text;
}
