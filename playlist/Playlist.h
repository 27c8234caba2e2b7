// The playlist: entry texts in the order the host gave them, kept in one block with one array of
// entry addresses, so a lookup costs the same at any index and a new list frees the old at once.
#pragma once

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
    // Replaces the list: `count` entries whose terminated texts lie in `block`, entries[i] being
    // the address of the i-th.
    void adopt(std::unique_ptr<char[]> block, std::unique_ptr<char*[]> entries, int32_t count);

  private:
    std::unique_ptr<char[]> block_;
    std::unique_ptr<char*[]> entries_;
    int32_t count_ = 0;
};
