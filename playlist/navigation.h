// Moving through the playlist.
#pragma once

#include <stdint.h>

// 1 when it moved and started opening an entry (whatever the open reported), 0 at the end.
int nextEntry();
int previousEntry();
// Ignored while the selection lock is set or when index is out of range.
void selectEntry(int32_t index);
// Move the current index without opening; the entry text, or null at either end.
char* peekNext();
char* peekPrevious();
