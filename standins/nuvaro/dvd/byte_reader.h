// Where the disc reader's bytes come from: a file of a VIDEO_TS folder, a file inside a disc
// image, a title's cells. Pure: the navigator gives it Windows files, the native tests POSIX
// ones, the fuzz targets memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace nuvaro::dvd {

constexpr size_t kSectorSize = 2048;

class ByteReader {
  public:
    virtual ~ByteReader() = default;

    virtual uint64_t size() const = 0;
    // size bytes at offset into out; false, with out undefined, when they are not all there.
    virtual bool read(uint64_t offset, void* out, size_t size) = 0;
};

// Bytes held in memory.
class MemoryBytes final : public ByteReader {
  public:
    explicit MemoryBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, void* out, size_t size) override {
        if (offset > bytes_.size() || size > bytes_.size() - offset) {
            return false;
        }
        if (size > 0) {
            std::memcpy(out, bytes_.data() + offset, size);
        }
        return true;
    }

  private:
    std::vector<uint8_t> bytes_;
};

// A run of a reader's bytes.
struct Extent {
    uint64_t offset = 0;
    uint64_t length = 0;
};

struct Piece {
    std::shared_ptr<ByteReader> bytes;
    Extent extent;
};

// Runs of other readers' bytes seen as one: a file of a disc image, the VOB files of a title
// set, a title's cells.
class JoinedBytes final : public ByteReader {
  public:
    explicit JoinedBytes(std::vector<Piece> pieces);

    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, size_t size) override;

  private:
    std::vector<Piece> pieces_;
    std::vector<uint64_t> starts_; // where each piece begins in these bytes
    uint64_t size_ = 0;
};

// The files of a VIDEO_TS folder by their upper-case names ("VTS_01_1.VOB"), wherever they are.
class DiscFiles {
  public:
    virtual ~DiscFiles() = default;

    // Null when there is no such file.
    virtual std::shared_ptr<ByteReader> open(const std::string& name) = 0;
};

uint16_t readBe16(const uint8_t* p);
uint32_t readBe32(const uint8_t* p);

} // namespace nuvaro::dvd
