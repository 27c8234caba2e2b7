#include "nuvaro/dvd/disc_image.h"

#include "media/little_endian.h"

#include <algorithm>
#include <cctype>

namespace nuvaro::dvd {
namespace {

using standin::readLe16;
using standin::readLe32;

constexpr const char* kFolder = "VIDEO_TS";
// Bounds on what a hostile image can make the reader walk through.
constexpr uint32_t kMaxDirectoryBytes = 1 << 20;
constexpr size_t kMaxFiles = 1000;
constexpr int kMaxDescriptors = 64;

std::string upper(std::string name) {
    for (char& c : name) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

bool readSector(ByteReader& image, uint64_t sector, uint8_t* out) {
    return image.read(sector * kSectorSize, out, kSectorSize);
}

uint64_t readLe64(const uint8_t* p) {
    return uint64_t(readLe32(p)) | uint64_t(readLe32(p + 4)) << 32;
}

// ---- UDF (ECMA-167 as UDF 1.02 uses it) ----

enum : uint16_t {
    kAnchor = 2,
    kPartition = 5,
    kLogicalVolume = 6,
    kTerminator = 8,
    kFileSet = 256,
    kFileId = 257,
    kFileEntry = 261,
    kExtendedFileEntry = 266,
};

// A descriptor's tag: its identifier, when the tag's checksum holds.
bool hasTag(const uint8_t* d, uint16_t id) {
    uint8_t sum = 0;
    for (int i = 0; i < 16; ++i) {
        if (i != 4) {
            sum = uint8_t(sum + d[i]);
        }
    }
    return sum == d[4] && readLe16(d) == id;
}

struct Udf {
    ByteReader& image;
    uint64_t partitionStart = 0; // sector
    uint64_t partitionLength = 0;

    bool readBlock(uint32_t block, uint8_t* out) {
        return block < partitionLength && readSector(image, partitionStart + block, out);
    }

    // A file entry's data as extents in the image (or, embedded in the entry, as bytes).
    bool fileData(uint32_t block, std::vector<Extent>& extents, std::vector<uint8_t>& embedded,
                  uint64_t& length, bool& directory) {
        uint8_t entry[kSectorSize];
        if (!readBlock(block, entry)) {
            return false;
        }
        size_t eaLength = 0, adLength = 0, adStart = 0;
        if (hasTag(entry, kFileEntry)) {
            eaLength = readLe32(entry + 168);
            adLength = readLe32(entry + 172);
            adStart = 176;
        } else if (hasTag(entry, kExtendedFileEntry)) {
            eaLength = readLe32(entry + 208);
            adLength = readLe32(entry + 212);
            adStart = 216;
        } else {
            return false;
        }
        if (eaLength > kSectorSize || adLength > kSectorSize - adStart - eaLength) {
            return false;
        }
        directory = entry[27] == 4;
        length = readLe64(entry + 56);
        const uint8_t* ads = entry + adStart + eaLength;
        const int kind = readLe16(entry + 34) & 7;
        if (kind == 3) {
            if (length > adLength) {
                return false;
            }
            embedded.assign(ads, ads + length);
            return true;
        }
        const size_t step = kind == 0 ? 8 : kind == 1 ? 16 : 0;
        if (step == 0) {
            return false;
        }
        uint64_t left = length;
        for (size_t at = 0; at + step <= adLength && left > 0; at += step) {
            const uint32_t word = readLe32(ads + at);
            const uint32_t bytes = word & 0x3FFFFFFF;
            const uint32_t type = word >> 30;
            const uint32_t start = readLe32(ads + at + 4);
            if (bytes == 0 || type == 3) {
                break; // the end, or more descriptors elsewhere (not on DVD-Video discs)
            }
            const uint64_t used = bytes < left ? bytes : left;
            if (type != 0 || start >= partitionLength ||
                (used + kSectorSize - 1) / kSectorSize > partitionLength - start) {
                return false; // unrecorded or outside the partition
            }
            extents.push_back({(partitionStart + start) * kSectorSize, used});
            left -= used;
        }
        return left == 0;
    }

    bool directoryBytes(uint32_t block, std::vector<uint8_t>& bytes) {
        std::vector<Extent> extents;
        uint64_t length = 0;
        bool directory = false;
        if (!fileData(block, extents, bytes, length, directory) || !directory ||
            length > kMaxDirectoryBytes) {
            return false;
        }
        if (extents.empty()) {
            return true; // embedded
        }
        bytes.resize(size_t(length));
        size_t at = 0;
        for (const Extent& e : extents) {
            if (!image.read(e.offset, bytes.data() + at, size_t(e.length))) {
                return false;
            }
            at += size_t(e.length);
        }
        return true;
    }

    // The entries of a directory: name, block of its file entry, whether it is a directory.
    struct Entry {
        std::string name;
        uint32_t block;
        bool directory;
    };
    bool list(uint32_t block, std::vector<Entry>& entries) {
        std::vector<uint8_t> bytes;
        if (!directoryBytes(block, bytes)) {
            return false;
        }
        for (size_t at = 0; at + 38 <= bytes.size() && entries.size() < kMaxFiles;) {
            const uint8_t* d = bytes.data() + at;
            if (!hasTag(d, kFileId)) {
                return false;
            }
            const uint8_t characteristics = d[18];
            const size_t nameLength = d[19];
            const size_t useLength = readLe16(d + 36);
            const size_t length = (38 + useLength + nameLength + 3) & ~size_t(3);
            if (at + 38 + useLength + nameLength > bytes.size()) {
                return false;
            }
            const bool parent = characteristics & 0x08;
            const bool deleted = characteristics & 0x04;
            if (!parent && !deleted && nameLength > 0) {
                entries.push_back({nameOf(d + 38 + useLength, nameLength), readLe32(d + 24),
                                   (characteristics & 0x02) != 0});
            }
            at += length;
        }
        return true;
    }

    // A d-string: 8 bits a character, or 16 (big-endian) with compression 16.
    static std::string nameOf(const uint8_t* p, size_t length) {
        std::string name;
        if (length == 0) {
            return name;
        }
        if (p[0] == 8) {
            name.assign(reinterpret_cast<const char*>(p + 1), length - 1);
        } else if (p[0] == 16) {
            for (size_t i = 1; i + 1 < length; i += 2) {
                const unsigned c = unsigned(p[i]) << 8 | p[i + 1];
                name += c < 0x80 ? char(c) : '?';
            }
        }
        return name;
    }
};

bool readUdf(ByteReader& image, std::vector<ImageFile>& files, std::string& volumeName) {
    uint8_t d[kSectorSize];
    if (!readSector(image, 256, d) || !hasTag(d, kAnchor)) {
        return false;
    }
    const uint32_t sequenceLength = readLe32(d + 16);
    const uint32_t sequenceStart = readLe32(d + 20);
    Udf udf{image};
    bool partition = false;
    uint32_t fileSetBlock = 0;
    bool volume = false;
    for (uint32_t i = 0; i < sequenceLength / kSectorSize && int(i) < kMaxDescriptors; ++i) {
        if (!readSector(image, uint64_t(sequenceStart) + i, d) || hasTag(d, kTerminator)) {
            break;
        }
        if (hasTag(d, kPartition) && !partition) {
            udf.partitionStart = readLe32(d + 188);
            udf.partitionLength = readLe32(d + 192);
            partition = true;
        } else if (hasTag(d, kLogicalVolume) && !volume) {
            if (readLe32(d + 212) != kSectorSize) {
                return false;
            }
            fileSetBlock = readLe32(d + 252);
            // A d-string of 128 bytes: its last byte says how many are used.
            volumeName = Udf::nameOf(d + 84, std::min<size_t>(d[84 + 127], 127));
            volume = true;
        }
    }
    if (!partition || !volume || !udf.readBlock(fileSetBlock, d) || !hasTag(d, kFileSet)) {
        return false;
    }
    std::vector<Udf::Entry> root;
    if (!udf.list(readLe32(d + 404), root)) {
        return false;
    }
    for (const Udf::Entry& folder : root) {
        if (!folder.directory || upper(folder.name) != kFolder) {
            continue;
        }
        std::vector<Udf::Entry> entries;
        if (!udf.list(folder.block, entries)) {
            return false;
        }
        for (const Udf::Entry& entry : entries) {
            ImageFile file{upper(entry.name), {}};
            std::vector<uint8_t> embedded;
            uint64_t length = 0;
            bool directory = false;
            if (!entry.directory &&
                udf.fileData(entry.block, file.extents, embedded, length, directory) &&
                embedded.empty()) {
                files.push_back(file);
            }
        }
        return true;
    }
    return false;
}

// ---- ISO 9660 ----

struct IsoRecord {
    std::string name;
    uint32_t sector;
    uint32_t length;
    bool directory;
    bool continues; // a multi-extent file goes on in the next record
};

bool listIso(ByteReader& image, uint32_t sector, uint32_t length, std::vector<IsoRecord>& out) {
    if (length > kMaxDirectoryBytes) {
        return false;
    }
    uint8_t block[kSectorSize];
    for (uint32_t done = 0; done < length; done += kSectorSize) {
        if (!readSector(image, uint64_t(sector) + done / kSectorSize, block)) {
            return false;
        }
        for (size_t at = 0; at < kSectorSize && block[at] != 0 && out.size() < kMaxFiles;) {
            const uint8_t* r = block + at;
            const size_t recordLength = r[0];
            const size_t nameLength = r[32];
            if (recordLength < 34 || at + recordLength > kSectorSize ||
                33 + nameLength > recordLength) {
                return false;
            }
            std::string name(reinterpret_cast<const char*>(r + 33), nameLength);
            const bool special = nameLength == 1 && (r[33] == 0 || r[33] == 1);
            if (!special) {
                const size_t version = name.find(';');
                if (version != std::string::npos) {
                    name.resize(version);
                }
                if (!name.empty() && name.back() == '.') {
                    name.pop_back();
                }
                out.push_back({upper(name), readLe32(r + 2), readLe32(r + 10), (r[25] & 0x02) != 0,
                               (r[25] & 0x80) != 0});
            }
            at += recordLength;
        }
    }
    return true;
}

bool readIso9660(ByteReader& image, std::vector<ImageFile>& files, std::string& volumeName) {
    uint8_t d[kSectorSize];
    for (uint64_t sector = 16; sector < 16 + kMaxDescriptors; ++sector) {
        if (!readSector(image, sector, d) ||
            std::string(reinterpret_cast<char*>(d + 1), 5) != "CD001" || d[0] == 255) {
            return false;
        }
        if (d[0] == 1) {
            break;
        }
    }
    if (readLe16(d + 128) != kSectorSize) {
        return false;
    }
    volumeName.assign(reinterpret_cast<const char*>(d + 40), 32);
    volumeName.erase(volumeName.find_last_not_of(' ') + 1);
    std::vector<IsoRecord> root;
    if (!listIso(image, readLe32(d + 156 + 2), readLe32(d + 156 + 10), root)) {
        return false;
    }
    for (const IsoRecord& folder : root) {
        if (!folder.directory || folder.name != kFolder) {
            continue;
        }
        std::vector<IsoRecord> records;
        if (!listIso(image, folder.sector, folder.length, records)) {
            return false;
        }
        bool joining = false;
        for (const IsoRecord& record : records) {
            if (record.directory) {
                joining = false;
                continue;
            }
            const Extent extent{uint64_t(record.sector) * kSectorSize, record.length};
            if (joining && !files.empty() && files.back().name == record.name) {
                files.back().extents.push_back(extent);
            } else {
                files.push_back({record.name, {extent}});
            }
            joining = record.continues;
        }
        return true;
    }
    return false;
}

// A folder holds one file of a name: of two entries the first stands.
void dropRepeatedNames(std::vector<ImageFile>& files) {
    std::vector<ImageFile> kept;
    for (ImageFile& file : files) {
        bool seen = false;
        for (const ImageFile& earlier : kept) {
            seen = seen || earlier.name == file.name;
        }
        if (!seen) {
            kept.push_back(std::move(file));
        }
    }
    files.swap(kept);
}

} // namespace

bool readVideoTsDirectory(ByteReader& image, std::vector<ImageFile>& files, std::string* volume) {
    std::string name;
    files.clear();
    bool read = readUdf(image, files, name);
    if (!read) {
        files.clear();
        name.clear();
        read = readIso9660(image, files, name);
    }
    dropRepeatedNames(files);
    if (read && volume != nullptr) {
        *volume = name;
    }
    return read;
}

std::shared_ptr<ByteReader> ImageFiles::open(const std::string& name) {
    for (const ImageFile& file : files_) {
        if (file.name == name) {
            std::vector<Piece> pieces;
            for (const Extent& extent : file.extents) {
                pieces.push_back({image_, extent});
            }
            return std::make_shared<JoinedBytes>(std::move(pieces));
        }
    }
    return nullptr;
}

} // namespace nuvaro::dvd
