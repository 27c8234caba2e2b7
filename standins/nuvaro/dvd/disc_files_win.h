// The disc reader's bytes from Windows files: a file (positional reads, safe from several
// threads: Media Foundation's and the player's), a VIDEO_TS folder, and the disc a path leads to.
#pragma once

#include "nuvaro/dvd/byte_reader.h"
#include "nuvaro/dvd/disc_location.h"

#include <memory>
#include <string>

namespace nuvaro::dvd {

// Null when the file does not open (a name of the ANSI code page).
std::shared_ptr<ByteReader> openWindowsFile(const std::string& path);

// The files of the VIDEO_TS folder.
std::shared_ptr<DiscFiles> folderFiles(const std::string& folder);

// Where the path leads, asked of the file system.
DiscLocation locateWindowsDisc(const std::string& path);

} // namespace nuvaro::dvd
