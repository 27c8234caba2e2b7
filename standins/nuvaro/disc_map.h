// Where titles and chapters lie on the player's timeline. The navigator plays a disc's clips
// back to back: a disc.txt disc has a clip for each chapter, a DVD-Video disc one for each
// title with its chapters at times in it.
#pragma once

#include "dvd_types.h"
#include "media/player/timeline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nuvaro {

// Where a chapter starts: in a clip, so far into it.
struct ChapterPlace {
    int clip = 0;
    int64_t offsetMs = 0;
};

class DiscMap {
  public:
    DiscMap() = default;
    // A clip for each chapter, the titles' chapters one after the other.
    DiscMap(const std::vector<int>& chaptersPerTitle, const standin::Timeline& timeline);
    // Each title's chapters, at least one, in order; a title's clips run from its first
    // chapter's clip up to the next title's.
    DiscMap(std::vector<std::vector<ChapterPlace>> chapters, const standin::Timeline& timeline);

    int titleCount() const { return int(chapters_.size()); }
    int chapterCount(int title) const { return int(chapters_[size_t(title)].size()); }
    // The title of a clip; -1 for none.
    int titleOfClip(int clip) const;
    int titleAt(int64_t position) const { return titleOfClip(timeline_.clipAt(position)); }
    int chapterAt(int64_t position) const;
    int64_t titleStart(int title) const;
    int64_t titleLength(int title) const;
    int64_t chapterStart(int title, int chapter) const;
    int64_t chapterLength(int title, int chapter) const;

  private:
    int firstClip(int title) const { return chapters_[size_t(title)].front().clip; }
    int endClip(int title) const;

    std::vector<std::vector<ChapterPlace>> chapters_;
    standin::Timeline timeline_;
};

// Milliseconds as hours, minutes, seconds and frames at fps frames a second (hours held to 255).
DvdTimeCode toTimeCode(int64_t ms, int fps);
int64_t fromTimeCode(const DvdTimeCode& time, int fps);

} // namespace nuvaro
