// Several clips played one after the other as one stretch of media time (the DVD navigator
// plays a disc's chapters this way; the engine has a single clip).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace standin {

class Timeline {
  public:
    Timeline() = default;
    explicit Timeline(std::vector<int64_t> clipLengthsMs);

    int clipCount() const { return static_cast<int>(lengths_.size()); }
    int64_t length() const { return total_; }
    int64_t clipStart(int clip) const { return starts_[static_cast<size_t>(clip)]; }
    int64_t clipLength(int clip) const { return lengths_[static_cast<size_t>(clip)]; }
    // The clip playing at a position: positions past the end belong to the last clip, and a clip
    // of no length is never chosen while a later one starts at the same time. -1 when empty.
    int clipAt(int64_t position) const;

  private:
    std::vector<int64_t> lengths_;
    std::vector<int64_t> starts_;
    int64_t total_ = 0;
};

} // namespace standin
