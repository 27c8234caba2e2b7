// Splitting the host's list text into playlist entries.
#pragma once

#include <stddef.h>
#include <stdint.h>

class Playlist;

// Whether the `size` bytes at `text` may be written (the platform answers from the pages).
using TextWritable = bool (*)(const char* text, size_t size);

// Clears the playlist and fills it from text, split where it lies: every '|' and every carriage
// return used as a separator is overwritten with a terminator. All '|' are handled first, then
// the carriage returns from the first one in the original text, each taking the character after
// it (the line feed of CR LF) along. Separators are characters of code page 936 (cp936.h): a
// '|' that is the second byte of a double-byte character belongs to its entry.
// When mayWrite says the text may not be written, a private copy of it is split instead and the
// host's bytes stay as they are; a null mayWrite means the text may be written.
// The playlist keeps its own copy of the entries. Returns the number of separators found. A
// null text counts as an empty one (one empty entry, 0 separators). When memory runs out the
// playlist is left empty and the result is 0.
int32_t parseListText(Playlist& playlist, char* text, TextWritable mayWrite = nullptr);
