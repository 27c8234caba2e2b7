// A title's packs as the navigator reads them: each pack filtered for the decoder (the rules of
// dvd_checks.h), and a sub-picture stream gathered from them, decoded unit by unit, found at
// times across the title and drawn over pictures of two layouts; the input is also decoded as
// one sub-picture unit of its own. Input: one byte choosing the sub-picture stream and the
// audio stream kept, then the packs (2048 bytes each; a last part pack is dropped).
#include "dvd_checks.h"

#include "nuvaro/dvd/sub_picture.h"
#include "nuvaro/dvd/sub_picture_track.h"

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nuvaro::dvd;

void checkUnit(const SubpictureUnit& unit) {
    FUZZ_CHECK(unit.width > 0 && unit.height > 0 &&
                   unit.pixels.size() == size_t(unit.width) * size_t(unit.height),
               "a unit has a pixel for each point of its area");
    FUZZ_CHECK(unit.endPts < 0 || unit.endPts >= unit.startPts, "a unit ends after it starts");
    // Over a 32-bit top-down picture and a 24-bit bottom-up one of other sizes.
    std::vector<uint8_t> top(97 * 4 * 61, 0x55);
    blendSubpicture(unit, 720, 576, top.data(), 97, 61, 97 * 4, 4);
    std::vector<uint8_t> bottom(size_t(100 * 3) * 37, 0x55); // rows of 300 bytes
    blendSubpicture(unit, 720, 576, bottom.data() + 300 * 36, 100, 37, -300, 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int stream = data[0] & 0x1F;
    const int audio = data[0] >> 5; // 0 none; 1..7 AC-3 0..3, MPEG 0..2
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i) {
        palette[i] = uint32_t(i * 0x10F0F);
    }

    SubpictureUnit unit;
    if (decodeSubpicture(data + 1, size - 1, 0, palette, unit)) {
        checkUnit(unit);
    }

    const size_t packs = (size - 1) / kSectorSize;
    std::vector<uint8_t> bytes(data + 1, data + 1 + packs * kSectorSize);
    const PackChoice choice{true, audio == 0   ? 0
                                  : audio <= 4 ? audioPacketId(AudioCoding::Ac3, audio - 1)
                                               : audioPacketId(AudioCoding::Mpeg1, audio - 5)};
    std::vector<uint8_t> filtered = bytes;
    for (size_t p = 0; p < packs; ++p) {
        dvd_fuzz::checkFilter(filtered.data() + p * kSectorSize, choice);
    }

    auto title = std::make_shared<MemoryBytes>(bytes);
    int64_t start = 0;
    titleStartPts(*title, start);
    std::vector<uint64_t> units;
    for (size_t p = 0; p < packs; p += 4) {
        units.push_back(p * kSectorSize);
    }
    SubpictureTrack track(title, units, stream, palette);
    for (int64_t ms : {0, 300, 1000, 2500, 8000}) {
        if (const SubpictureUnit* shown = track.at(start + ms * 90)) {
            checkUnit(*shown);
            FUZZ_CHECK(shown->startPts <= start + ms * 90, "a unit shows from its start on");
        }
    }
    track.moveTo(start + 1000 * 90);
    if (const SubpictureUnit* shown = track.at(start + 1500 * 90)) {
        checkUnit(*shown);
    }
    return 0;
}
