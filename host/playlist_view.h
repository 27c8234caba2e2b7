// What the sample host shows of its playlist, and the files a user hands it.
#pragma once

#include <string>
#include <vector>

// "n / m": the entry playing (1 for the first, 0 for none) of the entries in the list.
std::string playlistPositionText(int current, int count);

// The name a list shows for an entry: the file name of a path, or of the path a request such
// as "vod/get?id=7&path=C:\media\a.avi&u=3" names.
std::string entryLabel(const std::string& entry);

// The files chosen in an Open dialog with several allowed: its buffer holds the folder and then
// each name, every one ended by a zero and the whole by a second zero, or one full path.
std::vector<std::string> openDialogFiles(const std::vector<char>& buffer);
