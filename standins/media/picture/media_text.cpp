#include "media/picture/media_text.h"

#include <cstdio>

namespace standin {
namespace {

void appendMinutesSeconds(std::string& out, int64_t ms) {
    const long long seconds = ms < 0 ? 0 : ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", seconds / 60, seconds % 60);
    out += text;
}

} // namespace

std::string timeOverlayText(int64_t positionMs, int64_t lengthMs) {
    std::string text;
    appendMinutesSeconds(text, positionMs);
    text += " / ";
    appendMinutesSeconds(text, lengthMs);
    return text;
}

} // namespace standin
