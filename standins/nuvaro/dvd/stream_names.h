// What the navigator's audio and subtitle menus call a title's streams: the language by name,
// the coding and channels of sound ("English, AC-3 2 ch"); a stream without a language by its
// number ("Audio 2, MPEG 2 ch", "Subtitle 1").
#pragma once

#include "nuvaro/dvd/video_ts.h"

#include <string>

namespace nuvaro::dvd {

// The English name of a two-letter language code; the code itself for one not known, empty for
// none.
std::string languageName(const std::string& code);

// index counts from 0.
std::string audioStreamName(const AudioStream& stream, int index);
std::string subpictureStreamName(const SubpictureStream& stream, int index);

} // namespace nuvaro::dvd
