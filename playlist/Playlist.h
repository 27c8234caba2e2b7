// The playlist: entry texts in the order the host gave them.
#pragma once

#include <stdint.h>
#include <vector>

struct PlaylistNode {
    char* text;         // owned, terminated copy of the entry
    PlaylistNode* next; // following node, or null
};

class Playlist {
  public:
    Playlist() = default;
    Playlist(const Playlist&) = delete;
    Playlist& operator=(const Playlist&) = delete;
    virtual ~Playlist();

    // Copies text to the end of the list: 1 when added, 0 (nothing added) for a null text or a
    // failed allocation.
    int add(const char* text);
    // The entry text at index, owned by the list until the next clear, or null when out of range.
    // Constant time.
    char* at(int32_t index) const;
    // Frees every entry.
    void clear();

    PlaylistNode* head = nullptr;
    PlaylistNode* tail = nullptr;
    int32_t count = 0;

  private:
    std::vector<PlaylistNode*> nodes_; // nodes_[i] is the i-th node, for constant-time lookups
};
