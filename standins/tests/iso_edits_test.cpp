// Where the edit lists of an MP4 file start its streams, from files built box by box.
#include "media/source/iso_edits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace standin {
namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        b.push_back(uint8_t(v >> shift));
    }
}

Bytes box(const char* type, const Bytes& payload) {
    Bytes b;
    put32(b, uint32_t(8 + payload.size()));
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// A header box of version 0 with the time scale at its place (mvhd and mdhd alike).
Bytes header(const char* type, uint32_t scale) {
    Bytes p(12, 0);
    put32(p, scale);
    put32(p, 0); // duration
    return box(type, p);
}

struct Edit {
    uint32_t duration;
    int32_t mediaTime;
};

Bytes track(const char* handler, uint32_t mediaScale, std::vector<Edit> edits) {
    Bytes hdlr(8, 0);
    hdlr.insert(hdlr.end(), handler, handler + 4);
    hdlr.resize(hdlr.size() + 12, 0);
    Bytes parts = box("tkhd", Bytes(84, 0));
    if (!edits.empty()) {
        Bytes elst(4, 0);
        put32(elst, uint32_t(edits.size()));
        for (const Edit& e : edits) {
            put32(elst, e.duration);
            put32(elst, uint32_t(e.mediaTime));
            put32(elst, 0x00010000); // rate 1.0
        }
        parts = join({parts, box("edts", box("elst", elst))});
    }
    return box("trak",
               join({parts, box("mdia", join({header("mdhd", mediaScale), box("hdlr", hdlr)}))}));
}

bool starts(const Bytes& file, IsoStarts& found) {
    return readIsoStarts(
        [&](uint64_t offset, uint8_t* out, size_t size) -> size_t {
            if (offset >= file.size()) {
                return 0;
            }
            const size_t n = std::min(size, size_t(file.size() - offset));
            std::memcpy(out, file.data() + offset, n);
            return n;
        },
        file.size(), found);
}

const Bytes kFileType = box("ftyp", Bytes{'i', 's', 'o', 'm', 0, 0, 2, 0});

// As ffmpeg writes them: the picture held back two frames (1024 of 12800), the sound by its
// 1024 priming samples, the movie box behind the media data.
TEST(IsoEdits, EachStreamStartsWhereItsFirstEditSays) {
    const Bytes file =
        join({kFileType, box("mdat", Bytes(100, 0)),
              box("moov", join({header("mvhd", 1000), track("vide", 12800, {{3000, 1024}}),
                                track("soun", 44100, {{3000, 1024}})}))});
    IsoStarts found;
    ASSERT_TRUE(starts(file, found));
    EXPECT_TRUE(found.video.found);
    EXPECT_EQ(found.video.originHns, 800000) << "80 ms";
    EXPECT_TRUE(found.audio.found);
    EXPECT_EQ(found.audio.originHns, 232199) << "23.2 ms";
}

TEST(IsoEdits, EmptyEditsStartAStreamLateAndTracksWithoutEditsAreNotFound) {
    // The sound 1 s late (an empty edit of 1000 movie units), a second picture track ignored.
    const Bytes file =
        join({kFileType, box("moov", join({header("mvhd", 1000), track("vide", 25, {}),
                                           track("vide", 25, {{1000, 5}}),
                                           track("soun", 48000, {{1000, -1}, {2000, 0}})}))});
    IsoStarts found;
    ASSERT_TRUE(starts(file, found));
    EXPECT_FALSE(found.video.found) << "the first picture track has no edit list";
    EXPECT_TRUE(found.audio.found);
    EXPECT_EQ(found.audio.originHns, -10000000);
}

TEST(IsoEdits, OtherFilesAndBrokenBoxesFindNothing) {
    const Bytes riff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
    Bytes cut = join({kFileType, box("moov", header("mvhd", 1000))});
    cut.resize(cut.size() - 4);
    Bytes huge = kFileType;
    put32(huge, 0xFFFFFFF0); // a movie box larger than the file
    huge.insert(huge.end(), {'m', 'o', 'o', 'v'});
    const Bytes cases[] = {riff, cut, huge, Bytes()};
    for (const Bytes& file : cases) {
        IsoStarts found;
        EXPECT_FALSE(starts(file, found)) << file.size() << " bytes";
        EXPECT_FALSE(found.video.found || found.audio.found);
    }
}

} // namespace
} // namespace standin
