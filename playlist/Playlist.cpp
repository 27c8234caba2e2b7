#include "playlist/Playlist.h"

#include <new>
#include <string.h>

Playlist::~Playlist() {
    clear();
}

int Playlist::add(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const size_t length = strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr) {
        return 0;
    }
    memcpy(copy, text, length + 1);
    PlaylistNode* node = new (std::nothrow) PlaylistNode{copy, nullptr};
    if (node == nullptr) {
        delete[] copy;
        return 0;
    }
    // The index grows by itself; its allocation failing is one more failed add, not an
    // exception leaving the plug-in.
    try {
        nodes_.push_back(node);
    } catch (...) {
        delete node;
        delete[] copy;
        return 0;
    }
    if (tail == nullptr) {
        head = node;
    } else {
        tail->next = node;
    }
    tail = node;
    ++count;
    return 1;
}

char* Playlist::at(int32_t index) const {
    if (index < 0 || index >= count) {
        return nullptr;
    }
    return nodes_[static_cast<size_t>(index)]->text;
}

void Playlist::clear() {
    PlaylistNode* node = head;
    while (node != nullptr) {
        PlaylistNode* following = node->next;
        delete[] node->text;
        delete node;
        node = following;
    }
    // The index keeps its capacity: the next list is usually about as long.
    nodes_.clear();
    head = nullptr;
    tail = nullptr;
    count = 0;
}
