// What the DVD-Video fuzz targets check of a disc the reader took, however hostile its bytes:
// titles that play (cells, chapters from 0 in order, lengths that are their cells' sum), title
// bytes of the cells' size whose every pack filters within its packets, video object units
// inside their title, streams the filter can keep.
#pragma once

#include "fuzz_check.h"

#include "nuvaro/dvd/pack_filter.h"
#include "nuvaro/dvd/video_ts.h"

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace dvd_fuzz {

using namespace nuvaro::dvd;

// A packet's place in its pack, as the walk finds it.
struct PacketAt {
    size_t offset;
    size_t size;
    int id;
};

inline std::vector<PacketAt> packetsOf(uint8_t* pack) {
    std::vector<PacketAt> packets;
    forEachPacket(pack, [&](int id, uint8_t* packet, size_t size, size_t) {
        packets.push_back({size_t(packet - pack), size, id});
    });
    return packets;
}

// The filter changes only stream ids: the same packets stay where they were, and of the
// streams only the video, the audio chosen (as the first of its kind) and what carries no
// stream are left.
inline void checkFilter(uint8_t* pack, const PackChoice& choice) {
    const std::vector<PacketAt> before = packetsOf(pack);
    filterPack(pack, choice);
    const std::vector<PacketAt> after = packetsOf(pack);
    const int sub = choice.audio & 0xFF;
    const int kept = choice.audio == 0      ? -1
                     : choice.audio < 0x100 ? 0xC0
                                            : 0x100 | (sub >= 0xA0   ? 0xA0
                                                       : sub >= 0x88 ? 0x88
                                                                     : 0x80);
    FUZZ_CHECK(after.size() == before.size(), "the filter keeps every packet's place");
    for (size_t i = 0; i < after.size(); ++i) {
        FUZZ_CHECK(after[i].offset == before[i].offset && after[i].size == before[i].size,
                   "the filter keeps every packet's place");
        const int id = after[i].id;
        const bool allowed = id == 0xBB || id == 0xBE || id == 0xBF ||
                             (choice.video && id >= 0xE0 && id <= 0xEF) || id == kept;
        FUZZ_CHECK(allowed, "the filter left packets of stream " + std::to_string(id));
    }
    bool left = false;
    forEachPacket(pack, [&](int id, const uint8_t* packet, size_t, size_t payload) {
        left = left || (id != 0xBE && payload > 6 && (packet[6] & 0x30) != 0);
    });
    FUZZ_CHECK(!left, "no scrambled packet is left for the decoder");
}

inline void checkDisc(const VideoTsDisc& disc) {
    FUZZ_CHECK(!disc.titles().empty(), "a disc that opened has titles");
    for (size_t t = 0; t < disc.titles().size(); ++t) {
        const Title& title = disc.titles()[t];
        const std::string which = "title " + std::to_string(t + 1);
        FUZZ_CHECK(!title.cells.empty() && !title.chapterStarts.empty(),
                   which + " has cells and chapters");
        int64_t length = 0;
        uint64_t bytes = 0;
        for (const TitleCell& cell : title.cells) {
            FUZZ_CHECK(cell.firstSector <= cell.lastSector && cell.ms >= 0,
                       which + ": a cell ends after it starts");
            length += cell.ms;
            bytes += (uint64_t(cell.lastSector) - cell.firstSector + 1) * kSectorSize;
        }
        FUZZ_CHECK(title.lengthMs == length, which + "'s length is its cells'");
        FUZZ_CHECK(title.chapterStarts[0] == 0, which + "'s first chapter starts it");
        for (size_t c = 1; c < title.chapterStarts.size(); ++c) {
            FUZZ_CHECK(title.chapterStarts[c] >= title.chapterStarts[c - 1] &&
                           title.chapterStarts[c] <= title.lengthMs,
                       which + "'s chapters go forward inside it");
        }
        for (const AudioStream& audio : title.audio) {
            FUZZ_CHECK(audio.packetId != 0 || audio.attributes.coding == AudioCoding::Other,
                       which + ": an audio stream the filter can keep");
        }
        for (const SubpictureStream& subpicture : title.subpictures) {
            FUZZ_CHECK(subpicture.stream >= 0 && subpicture.stream < 32,
                       which + ": a sub-picture stream of the 32");
        }
        const std::shared_ptr<ByteReader> cells = disc.titleBytes(int(t));
        FUZZ_CHECK(cells->size() == bytes, which + "'s bytes are its cells'");
        const std::vector<uint64_t> units = disc.unitStarts(int(t));
        for (size_t u = 0; u < units.size(); ++u) {
            FUZZ_CHECK(units[u] < bytes && (u == 0 || units[u] > units[u - 1]),
                       which + "'s units lie in it, in order");
        }
        // What the decoder is given, a few packs of it.
        const PackChoice choice{true, title.audio.empty() ? 0 : title.audio.back().packetId};
        uint8_t pack[kSectorSize];
        for (uint64_t at = 0; at < bytes && at < 64 * kSectorSize; at += kSectorSize) {
            if (cells->read(at, pack, kSectorSize)) {
                checkFilter(pack, choice);
            }
        }
    }
}

} // namespace dvd_fuzz
