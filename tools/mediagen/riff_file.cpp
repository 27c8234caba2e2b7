/*
 * Streams a RIFF file front to back, counting bytes in offset_ rather than asking the file for its
 * position. beginChunk writes a zero size and stacks that field's offset; end pops it and patches
 * the real size in, so begin and end calls must pair like brackets. A failed write only sets a
 * flag, and later calls still run, so callers check ok().
 */
#include "riff_file.h"

#include <cstring>

namespace mediagen {

RiffFile::RiffFile(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}

RiffFile::~RiffFile() {
    if (file_ != nullptr) {
        if (std::fclose(file_) != 0) {
            failed_ = true;
        }
    }
}

void RiffFile::beginList(const char* code, const char* type) {
    beginChunk(code);
    fourcc(type);
}

void RiffFile::beginChunk(const char* code) {
    fourcc(code);
    open_.push_back(offset_);
    u32(0);
}

void RiffFile::end() {
    const uint32_t sizeAt = open_.back();
    open_.pop_back();
    // The 4 leaves out the size field itself: a field at 4 and an offset of 18 give 10.
    const uint32_t size = offset_ - sizeAt - 4;
    patchU32(sizeAt, size);
    // Padding comes after the patch, so it counts in the parent's size but not in this chunk's.
    if (size & 1) {
        zeros(1);
    }
}

void RiffFile::fourcc(const char* code) {
    bytes(code, 4);
}

void RiffFile::u16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    bytes(b, 2);
}

void RiffFile::u32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    bytes(b, 4);
}

void RiffFile::bytes(const void* data, size_t size) {
    if (file_ == nullptr || size == 0) {
        return;
    }
    if (std::fwrite(data, 1, size, file_) != size) {
        failed_ = true;
    }
    offset_ += static_cast<uint32_t>(size);
}

void RiffFile::zeros(size_t size) {
    static const uint8_t kZeros[256] = {};
    while (size > 0) {
        const size_t n = size < sizeof kZeros ? size : sizeof kZeros;
        bytes(kZeros, n);
        size -= n;
    }
}

void RiffFile::patchU32(uint32_t at, uint32_t v) {
    if (file_ == nullptr) {
        return;
    }
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    // The last seek returns to the end, where the next bytes() call must append.
    if (std::fseek(file_, long(at), SEEK_SET) != 0 || std::fwrite(b, 1, 4, file_) != 4 ||
        std::fseek(file_, 0, SEEK_END) != 0) {
        failed_ = true;
    }
}

} // namespace mediagen
