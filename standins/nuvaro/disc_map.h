// Where titles and chapters lie on the player's timeline: the navigator plays all chapters of
// a disc back to back, chapter files in disc order, one clip each.
#pragma once

#include "dvd_types.h"
#include "media/player/timeline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nuvaro {

class DiscMap {
  public:
    DiscMap() = default;
    DiscMap(const std::vector<int>& chaptersPerTitle, const standin::Timeline& timeline);

    int titleCount() const { return int(firstClip_.size()); }
    int chapterCount(int title) const { return chapters_[size_t(title)]; }
    // The title of a clip; -1 for none.
    int titleOfClip(int clip) const;
    int titleAt(int64_t position) const { return titleOfClip(timeline_.clipAt(position)); }
    int chapterAt(int64_t position) const;
    int64_t titleStart(int title) const;
    int64_t titleLength(int title) const;
    int64_t chapterStart(int title, int chapter) const;
    int64_t chapterLength(int title, int chapter) const;
    int clipOf(int title, int chapter) const { return firstClip_[size_t(title)] + chapter; }

  private:
    std::vector<int> firstClip_;
    std::vector<int> chapters_;
    standin::Timeline timeline_;
};

// Milliseconds as hours, minutes, seconds and frames at fps frames a second (hours held to 255).
DvdTimeCode toTimeCode(int64_t ms, int fps);
int64_t fromTimeCode(const DvdTimeCode& time, int fps);

} // namespace nuvaro
