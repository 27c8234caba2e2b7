// Request-style entries ("vod/get?id=7&path=C:\media\a.avi&u=3") name their file in the first
// "&path=" parameter, up to the next '&'.
#pragma once

#include <string>

namespace tamsic {

// True and the file in path when the entry carries a non-empty "&path=" parameter.
bool requestPath(const std::string& entry, std::string& path);

} // namespace tamsic
