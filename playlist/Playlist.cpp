/*
 * Hands out entry texts by index and frees or replaces the whole list as one block.
 */
#include "playlist/Playlist.h"

#include <utility>

char* Playlist::at(int32_t index) const {
    if (index < 0 || index >= count_) {
        return nullptr;
    }
    return block_[static_cast<size_t>(index)];
}

void Playlist::clear() {
    count_ = 0;
    block_.reset();
}

std::unique_ptr<char* []> Playlist::allocateBlock(size_t entries, size_t textBytes) {
    // Rounded up to whole pointers: with 4-byte ones, 10 bytes take 3 words.
    const size_t textWords = (textBytes + sizeof(char*) - 1) / sizeof(char*);
    return std::unique_ptr<char*[]>(new char*[entries + textWords]);
}

void Playlist::adopt(std::unique_ptr<char*[]> block, int32_t count) {
    clear();
    block_ = std::move(block);
    count_ = count;
}
