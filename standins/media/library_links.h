// How the engine and the DVD navigator reach the process-wide settings kept by Tamsic.dll (the
// file-access hook) and Tresk.dll (the channel switch): through extra exports by ordinal of the
// copies already loaded in the process. Nothing is loaded here: without the library the
// default applies (paths open as they are, stereo).
#pragma once

#include <string>

namespace standin {

// Tamsic.dll ordinals 3 and 4 and Tresk.dll ordinal 3 (see their .def files).
constexpr int kTamsicResolvePathOrdinal = 3;
constexpr int kTamsicVodSettingOrdinal = 4;
constexpr int kTreskChannelModeOrdinal = 3;

// The file to open for a playlist entry: the hook's answer while it is installed, else the entry.
std::string resolveEntryPath(const char* entry);

// The value of a key of the VOD settings (Tamsic.ini's [vod]); empty without one.
std::string vodSetting(const char* key);

// The channel mode chosen through Tresk.dll; stereo when it is not loaded.
int currentChannelMode();

} // namespace standin
