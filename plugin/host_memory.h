// Whether the host's memory may be written. VOD_SET_PLAYLIST splits the host's list text where
// it lies; a text in pages the host may not write (a string literal, a read-only mapping) is split
// in a private copy instead of faulting.
#pragma once

#include <stddef.h>

// True when every page of the `size` bytes at `text` is committed and writable.
bool hostMayWrite(const char* text, size_t size);
