// Writes RIFF files (AVI, WAV): little-endian values and nested chunks whose sizes are patched
// in when each chunk ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mediagen {

class RiffFile {
  public:
    explicit RiffFile(const std::string& path);
    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    bool ok() const { return file_ != nullptr && !failed_; }

    // A "RIFF" or "LIST" chunk: fourcc, size, then the form type.
    void beginList(const char* fourcc, const char* type);
    void beginChunk(const char* fourcc);
    // Ends the innermost chunk, adding the pad byte RIFF wants after an odd size.
    void end();

    void fourcc(const char* code);
    void u16(uint16_t v);
    void u32(uint32_t v);
    void bytes(const void* data, size_t size);
    void zeros(size_t size);

    // Offset of the next byte written.
    uint32_t tell() const { return offset_; }
    // Overwrites a 32-bit value written earlier.
    void patchU32(uint32_t at, uint32_t v);

  private:
    FILE* file_ = nullptr;
    bool failed_ = false;
    uint32_t offset_ = 0;
    std::vector<uint32_t> open_; // offsets of the size fields of open chunks
};

} // namespace mediagen
