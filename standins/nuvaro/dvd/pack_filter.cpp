#include "nuvaro/dvd/pack_filter.h"

#include "nuvaro/dvd/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace nuvaro::dvd {
namespace {

constexpr uint8_t kPadding = 0xBE;

bool scrambled(const uint8_t* packet, size_t payload) {
    return payload > 6 && (packet[6] & 0x30) != 0;
}

// The first stream of the audio stream's kind.
int firstOfKind(int id) {
    if (id >= 0xC0 && id <= 0xDF) {
        return 0xC0;
    }
    const int sub = id & 0xFF;
    return 0x100 | (sub >= 0xA0 ? 0xA0 : sub >= 0x88 ? 0x88 : 0x80);
}

} // namespace

bool readPackHeader(const uint8_t* pack, size_t& first) {
    // An MPEG-2 pack header: 14 bytes and its stuffing.
    if (pack[0] != 0 || pack[1] != 0 || pack[2] != 1 || pack[3] != 0xBA ||
        (pack[4] & 0xC0) != 0x40) {
        return false;
    }
    first = 14 + (pack[13] & 7);
    return true;
}

int audioPacketId(AudioCoding coding, int stream) {
    stream &= 7;
    switch (coding) {
    case AudioCoding::Ac3:
        return 0x180 + stream;
    case AudioCoding::Dts:
        return 0x188 + stream;
    case AudioCoding::Lpcm:
        return 0x1A0 + stream;
    case AudioCoding::Mpeg1:
    case AudioCoding::Mpeg2:
        return 0xC0 + stream;
    case AudioCoding::Other:
        break;
    }
    return 0;
}

void filterPack(uint8_t* pack, const PackChoice& choice) {
    forEachPacket(pack, [&](int id, uint8_t* packet, size_t, size_t payload) {
        if (id == 0xBB || id == kPadding || id == 0xBF) {
            return; // the system header, padding and navigation data stay
        }
        bool keep = false;
        if (scrambled(packet, payload)) {
            keep = false;
        } else if (id >= 0xE0 && id <= 0xEF) {
            keep = choice.video;
        } else if (choice.audio != 0 && id == choice.audio) {
            keep = true;
            const int first = firstOfKind(id);
            if (first & 0x100) {
                packet[payload - 1] = uint8_t(first);
            } else {
                packet[3] = uint8_t(first);
            }
        }
        if (!keep) {
            packet[3] = kPadding;
        }
    });
}

bool FilteredPacks::loadPack(uint64_t pack) {
    if (pack == loaded_) {
        return true;
    }
    const uint64_t at = pack * kSectorSize;
    const size_t length = size_t(std::min<uint64_t>(kSectorSize, title_->size() - at));
    loaded_ = UINT64_MAX;
    if (!title_->read(at, pack_, length)) {
        return false;
    }
    if (length == kSectorSize) {
        filterPack(pack_, choice_);
    }
    loaded_ = pack;
    return true;
}

bool FilteredPacks::read(uint64_t offset, void* out, size_t size) {
    if (offset > title_->size() || size > title_->size() - offset) {
        return false;
    }
    auto* to = static_cast<uint8_t*>(out);
    while (size > 0) {
        const uint64_t pack = offset / kSectorSize;
        const size_t within = size_t(offset % kSectorSize);
        if (within == 0 && size >= kSectorSize) {
            // Whole packs straight into the caller's buffer, filtered there.
            const size_t whole = size / kSectorSize * kSectorSize;
            if (!title_->read(offset, to, whole)) {
                return false;
            }
            for (size_t p = 0; p < whole; p += kSectorSize) {
                filterPack(to + p, choice_);
            }
            to += whole;
            offset += whole;
            size -= whole;
            continue;
        }
        // Part of a pack: through the pack kept here.
        if (!loadPack(pack)) {
            return false;
        }
        const size_t part = std::min(size, kSectorSize - within);
        std::memcpy(to, pack_ + within, part);
        to += part;
        offset += part;
        size -= part;
    }
    return true;
}

bool packIsScrambled(const uint8_t* pack) {
    bool found = false;
    forEachPacket(pack, [&](int, const uint8_t* packet, size_t, size_t payload) {
        found = found || scrambled(packet, payload);
    });
    return found;
}

bool packetPts(const uint8_t* packet, size_t payload, int64_t& pts) {
    if (payload < 14 || (packet[7] & 0x80) == 0 || packet[8] < 5) {
        return false;
    }
    const uint8_t* p = packet + 9;
    pts = int64_t(p[0] >> 1 & 7) << 30 | int64_t(p[1]) << 22 | int64_t(p[2] >> 1) << 15 |
          int64_t(p[3]) << 7 | int64_t(p[4] >> 1);
    return true;
}

bool unitStartPts(const uint8_t* pack, int64_t& pts) {
    bool found = false;
    forEachPacket(pack, [&](int id, const uint8_t* packet, size_t size, size_t) {
        // Private stream 2's first packet of a navigation pack: the presentation control
        // information, whose start time is 12 bytes into it.
        if (!found && id == 0xBF && size >= 6 + 1 + 16 && packet[6] == 0x00) {
            pts = readBe32(packet + 7 + 12);
            found = true;
        }
    });
    return found;
}

} // namespace nuvaro::dvd
