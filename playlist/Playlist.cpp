#include "playlist/Playlist.h"

#include <utility>

char* Playlist::at(int32_t index) const {
    if (index < 0 || index >= count_) {
        return nullptr;
    }
    return entries_[static_cast<size_t>(index)];
}

void Playlist::clear() {
    count_ = 0;
    entries_.reset();
    block_.reset();
}

void Playlist::adopt(std::unique_ptr<char[]> block, std::unique_ptr<char*[]> entries,
                     int32_t count) {
    clear();
    block_ = std::move(block);
    entries_ = std::move(entries);
    count_ = count;
}
