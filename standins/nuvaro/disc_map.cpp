#include "disc_map.h"

namespace nuvaro {

DiscMap::DiscMap(const std::vector<int>& chaptersPerTitle, const standin::Timeline& timeline)
    : chapters_(chaptersPerTitle), timeline_(timeline) {
    int clip = 0;
    for (int count : chaptersPerTitle) {
        firstClip_.push_back(clip);
        clip += count;
    }
}

int DiscMap::titleOfClip(int clip) const {
    if (clip < 0) {
        return -1;
    }
    for (int t = titleCount() - 1; t >= 0; --t) {
        if (clip >= firstClip_[size_t(t)]) {
            return t;
        }
    }
    return -1;
}

int DiscMap::chapterAt(int64_t position) const {
    const int clip = timeline_.clipAt(position);
    const int title = titleOfClip(clip);
    return title < 0 ? -1 : clip - firstClip_[size_t(title)];
}

int64_t DiscMap::titleStart(int title) const {
    return timeline_.clipStart(firstClip_[size_t(title)]);
}

int64_t DiscMap::titleLength(int title) const {
    int64_t length = 0;
    for (int c = 0; c < chapterCount(title); ++c) {
        length += chapterLength(title, c);
    }
    return length;
}

int64_t DiscMap::chapterStart(int title, int chapter) const {
    return timeline_.clipStart(clipOf(title, chapter));
}

int64_t DiscMap::chapterLength(int title, int chapter) const {
    return timeline_.clipLength(clipOf(title, chapter));
}

DvdTimeCode toTimeCode(int64_t ms, int fps) {
    if (ms < 0) {
        ms = 0;
    }
    const int64_t seconds = ms / 1000;
    DvdTimeCode time;
    time.hours = uint8_t(seconds / 3600 > 255 ? 255 : seconds / 3600);
    time.minutes = uint8_t(seconds / 60 % 60);
    time.seconds = uint8_t(seconds % 60);
    time.frames = uint8_t(ms % 1000 * fps / 1000);
    return time;
}

int64_t fromTimeCode(const DvdTimeCode& time, int fps) {
    const int64_t seconds = int64_t(time.hours) * 3600 + time.minutes * 60 + time.seconds;
    return seconds * 1000 + (fps > 0 ? int64_t(time.frames) * 1000 / fps : 0);
}

} // namespace nuvaro
