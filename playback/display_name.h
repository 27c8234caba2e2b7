// The name shown to the host for an entry.
#pragma once

#include <stddef.h>

// The text after the last '/' of entry, cut at that part's last '&'; the whole entry when it has
// no '/'. The '/' is a character of code page 936 (playlist/cp936.h), not the second byte of
// one. Writes at most outSize - 1 characters and a terminator.
void makeDisplayName(const char* entry, char* out, size_t outSize);

// Copies as many whole characters of text (code page 936) as fit in outSize - 1 bytes and a
// terminator (zero-filling the rest).
void copyBounded(char* out, size_t outSize, const char* text);
