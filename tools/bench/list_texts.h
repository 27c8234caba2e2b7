// List texts for the playlist benchmarks: entries shaped like real paths, each different.
#pragma once

#include <stddef.h>
#include <string>

// `entries` paths of `entryLength` characters (at least 20) joined by `separator`.
std::string benchListText(int entries, size_t entryLength, const char* separator);
