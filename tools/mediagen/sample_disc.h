// The sample disc of the stand-in DVD navigator: two titles of two short chapters each, in the
// folder layout the navigator reads (standins/nuvaro/README.md). Test programs may write it too.
#pragma once

#include <string>

namespace mediagen {

// Creates the folder if needed and writes disc.txt and the four chapter files into it.
bool writeSampleDisc(const std::string& folder);

// Creates one folder; true when it exists afterwards.
bool makeFolder(const std::string& path);

} // namespace mediagen
