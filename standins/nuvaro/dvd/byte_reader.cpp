#include "nuvaro/dvd/byte_reader.h"

#include <algorithm>

namespace nuvaro::dvd {

JoinedBytes::JoinedBytes(std::vector<Piece> pieces) {
    for (Piece& piece : pieces) {
        if (piece.extent.length == 0 || piece.bytes == nullptr) {
            continue;
        }
        starts_.push_back(size_);
        size_ += piece.extent.length;
        pieces_.push_back(std::move(piece));
    }
}

bool JoinedBytes::read(uint64_t offset, void* out, size_t size) {
    if (offset > size_ || size > size_ - offset) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    auto* to = static_cast<uint8_t*>(out);
    // The extent holding offset: the last one starting at or before it.
    size_t i = size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
    for (--i; size > 0; ++i) {
        const uint64_t within = offset - starts_[i];
        const Extent& extent = pieces_[i].extent;
        const size_t part = size_t(std::min<uint64_t>(size, extent.length - within));
        if (!pieces_[i].bytes->read(extent.offset + within, to, part)) {
            return false;
        }
        to += part;
        offset += part;
        size -= part;
    }
    return true;
}

uint16_t readBe16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t readBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace nuvaro::dvd
