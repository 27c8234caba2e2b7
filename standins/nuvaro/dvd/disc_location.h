// Where a path given to setPath leads: the navigator's own disc description (a folder with
// disc.txt, or that file), a DVD-Video disc (a folder holding VIDEO_TS, the VIDEO_TS folder, or
// its VIDEO_TS.IFO or .BUP) or a disc image (any other file, an .iso as genisoimage makes it).
// Pure: what is a folder and what a file is asked of the caller.
#pragma once

#include <functional>
#include <string>

namespace nuvaro::dvd {

enum class DiscKind { None, DiscText, VideoTs, Image };

struct DiscLocation {
    DiscKind kind = DiscKind::None;
    std::string path; // the disc.txt folder, the VIDEO_TS folder or the image file
};

// exists(path, folder) says whether there is a folder (folder true) or a file of that name.
DiscLocation locateDisc(const std::string& path,
                        const std::function<bool(const std::string&, bool folder)>& exists);

} // namespace nuvaro::dvd
