// Texts the player draws over the picture.
#pragma once

#include <cstdint>
#include <string>

namespace standin {

// "mm:ss / mm:ss"; minutes keep counting past 59.
std::string timeOverlayText(int64_t positionMs, int64_t lengthMs);

} // namespace standin
