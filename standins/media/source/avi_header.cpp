#include "media/source/avi_header.h"

#include "media/little_endian.h"

#include <cstring>

namespace standin {

namespace {

constexpr size_t kRiffHeaderBytes = 12; // "RIFF", size, "AVI "
constexpr size_t kChunkHeaderBytes = 8; // id, size

} // namespace

bool aviHeaderCut(const uint8_t* bytes, size_t size, uint64_t fileBytes) {
    if (bytes == nullptr || size < kRiffHeaderBytes || memcmp(bytes, "RIFF", 4) != 0 ||
        memcmp(bytes + 8, "AVI ", 4) != 0) {
        return false;
    }
    const uint64_t listStart = kRiffHeaderBytes;
    if (fileBytes < listStart + kChunkHeaderBytes + 4) {
        return true; // not even the header list's own header and type
    }
    if (size < listStart + kChunkHeaderBytes || memcmp(bytes + listStart, "LIST", 4) != 0) {
        return false;
    }
    const uint64_t listEnd = listStart + kChunkHeaderBytes + readLe32(bytes + listStart + 4);
    return listEnd > fileBytes;
}

} // namespace standin
