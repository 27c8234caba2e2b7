// The playlist: entry texts in the order the host gave them, kept in one block that holds the
// array of entry addresses and then the texts, so a lookup costs the same at any index and a new
// list frees the old one at once.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

class Playlist {
  public:
    Playlist() = default;
    Playlist(const Playlist&) = delete;
    Playlist& operator=(const Playlist&) = delete;
    virtual ~Playlist() = default;

    // The entry text at index, owned by the list until it is cleared or replaced, or null when
    // out of range.
    char* at(int32_t index) const;
    int32_t count() const { return count_; }
    // Frees every entry.
    void clear();

    // A block with room for `entries` entry addresses and, behind them (textsOf), `textBytes`
    // bytes of text. Throws std::bad_alloc when there is no memory for it.
    static std::unique_ptr<char*[]> allocateBlock(size_t entries, size_t textBytes);
    static char* textsOf(char** block, size_t entries) {
        return reinterpret_cast<char*>(block + entries);
    }
    // Replaces the list with the first `count` entries of a block from allocateBlock, whose
    // addresses point at terminated texts behind them.
    void adopt(std::unique_ptr<char*[]> block, int32_t count);

  private:
    std::unique_ptr<char*[]> block_;
    int32_t count_ = 0;
};
