// A DVD-Video disc image's directory, read as the navigator reads an .iso (UDF, else ISO
// 9660), then its VIDEO_TS files read through their extents and taken as a disc (the rules of
// dvd_checks.h). The image is sparse: input records of a 16-bit little-endian sector number and
// that sector's 2048 bytes (the last one filled up with zeros); every other sector up to the
// highest one given, and 64 past it, is zeros.
#include "dvd_checks.h"

#include "nuvaro/dvd/disc_image.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nuvaro::dvd;

class SparseImage final : public ByteReader {
  public:
    std::map<uint64_t, std::vector<uint8_t>> sectors;
    uint64_t sectorCount = 0;

    uint64_t size() const override { return sectorCount * kSectorSize; }
    bool read(uint64_t offset, void* out, size_t size) override {
        if (offset > this->size() || size > this->size() - offset) {
            return false;
        }
        auto* to = static_cast<uint8_t*>(out);
        while (size > 0) {
            const uint64_t sector = offset / kSectorSize;
            const size_t within = size_t(offset % kSectorSize);
            const size_t part = size < kSectorSize - within ? size : kSectorSize - within;
            const auto found = sectors.find(sector);
            if (found == sectors.end()) {
                memset(to, 0, part);
            } else {
                memcpy(to, found->second.data() + within, part);
            }
            to += part;
            offset += part;
            size -= part;
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = std::make_shared<SparseImage>();
    for (size_t at = 0; at + 2 <= size; at += 2 + kSectorSize) {
        const uint64_t sector = uint64_t(data[at] | data[at + 1] << 8);
        std::vector<uint8_t> bytes(kSectorSize, 0);
        const size_t taken = size - at - 2 < kSectorSize ? size - at - 2 : kSectorSize;
        memcpy(bytes.data(), data + at + 2, taken);
        image->sectors[sector] = bytes;
        if (sector + 1 + 64 > image->sectorCount) {
            image->sectorCount = sector + 1 + 64;
        }
    }

    std::vector<ImageFile> files;
    std::string volume;
    if (!readVideoTsDirectory(*image, files, &volume)) {
        return 0;
    }
    for (size_t f = 0; f < files.size(); ++f) {
        const ImageFile& file = files[f];
        for (size_t g = 0; g < f; ++g) {
            FUZZ_CHECK(files[g].name != file.name, "one file of a name");
        }
        for (char c : file.name) {
            FUZZ_CHECK(!std::islower(static_cast<unsigned char>(c)), "names are upper case");
        }
        uint64_t length = 0;
        for (const Extent& extent : file.extents) {
            length += extent.length;
        }
        const std::shared_ptr<ByteReader> bytes = ImageFiles(image, files).open(file.name);
        FUZZ_CHECK(bytes != nullptr && bytes->size() == length,
                   "a file of the directory opens with its extents' length");
        // Its last bytes, wherever the extents put them: inside the image or refused.
        uint8_t tail[64];
        const size_t n = length < sizeof tail ? size_t(length) : sizeof tail;
        bytes->read(length - n, tail, n);
    }
    VideoTsDisc disc;
    std::string why;
    if (disc.open(std::make_shared<ImageFiles>(image, files), why)) {
        dvd_fuzz::checkDisc(disc);
    }
    return 0;
}
