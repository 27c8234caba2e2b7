#include "disc_map.h"

#include <utility>

namespace nuvaro {

DiscMap::DiscMap(const std::vector<int>& chaptersPerTitle, const standin::Timeline& timeline)
    : timeline_(timeline) {
    int clip = 0;
    for (int count : chaptersPerTitle) {
        std::vector<ChapterPlace> places;
        for (int c = 0; c < count; ++c) {
            places.push_back({clip++, 0});
        }
        chapters_.push_back(places);
    }
}

DiscMap::DiscMap(std::vector<std::vector<ChapterPlace>> chapters, const standin::Timeline& timeline)
    : chapters_(std::move(chapters)), timeline_(timeline) {}

int DiscMap::endClip(int title) const {
    return title + 1 < titleCount() ? firstClip(title + 1) : timeline_.clipCount();
}

int DiscMap::titleOfClip(int clip) const {
    if (clip < 0) {
        return -1;
    }
    for (int t = titleCount() - 1; t >= 0; --t) {
        if (clip >= firstClip(t)) {
            return t;
        }
    }
    return -1;
}

int DiscMap::chapterAt(int64_t position) const {
    const int title = titleAt(position);
    if (title < 0) {
        return -1;
    }
    int chapter = 0;
    for (int c = 1; c < chapterCount(title); ++c) {
        if (chapterStart(title, c) <= position) {
            chapter = c;
        }
    }
    return chapter;
}

int64_t DiscMap::titleStart(int title) const {
    return timeline_.clipStart(firstClip(title));
}

int64_t DiscMap::titleLength(int title) const {
    int64_t length = 0;
    for (int clip = firstClip(title); clip < endClip(title); ++clip) {
        length += timeline_.clipLength(clip) > 0 ? timeline_.clipLength(clip) : 0;
    }
    return length;
}

int64_t DiscMap::chapterStart(int title, int chapter) const {
    const ChapterPlace& place = chapters_[size_t(title)][size_t(chapter)];
    return timeline_.clipStart(place.clip) + place.offsetMs;
}

int64_t DiscMap::chapterLength(int title, int chapter) const {
    const int64_t end = chapter + 1 < chapterCount(title) ? chapterStart(title, chapter + 1)
                                                          : titleStart(title) + titleLength(title);
    const int64_t length = end - chapterStart(title, chapter);
    return length > 0 ? length : 0;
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
