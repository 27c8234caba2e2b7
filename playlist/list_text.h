// Splitting the host's list text into playlist entries.
#pragma once

#include <stdint.h>

class Playlist;

// Clears the playlist and fills it from text, split in place: every '|' and every carriage
// return used as a separator is overwritten with a terminator. All '|' are handled first, then
// the carriage returns from the first one in the original text, each taking the character after
// it (the line feed of CR LF) along. Returns the number of separators found. A null text counts
// as an empty one (one empty entry, 0 separators).
int32_t parseListText(Playlist& playlist, char* text);
