#include "media/player/timeline.h"

#include <utility>

namespace standin {

Timeline::Timeline(std::vector<int64_t> clipLengthsMs) : lengths_(std::move(clipLengthsMs)) {
    for (int64_t length : lengths_) {
        starts_.push_back(total_);
        total_ += length > 0 ? length : 0;
    }
}

int Timeline::clipAt(int64_t position) const {
    if (lengths_.empty()) {
        return -1;
    }
    for (int i = 0; i < clipCount(); ++i) {
        if (position < starts_[size_t(i)] + lengths_[size_t(i)]) {
            return i;
        }
    }
    return clipCount() - 1;
}

} // namespace standin
