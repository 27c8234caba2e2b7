// The transport stream demuxer and the elementary stream readers, on packets made by hand.
#include "media/ts/es_units.h"
#include "media/ts/ts_demux.h"
#include "ts_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

namespace standin {
namespace {

using test::bytesOf;
using test::TsWriter;

constexpr uint16_t kPmt = 0x1000;
constexpr uint16_t kVideo = 0x100;
constexpr uint16_t kAudio = 0x101;

TsWriter programWithStreams() {
    TsWriter w;
    w.pat(kPmt);
    w.pmt(kPmt, {{0x1B, kVideo}, {0x0F, kAudio}, {0x15, 0x102}});
    return w;
}

std::vector<PesUnit> demuxAll(const std::vector<uint8_t>& bytes, size_t piece,
                              TsDemux* demuxOut = nullptr) {
    TsDemux demux;
    demux.select({kVideo, kAudio});
    for (size_t i = 0; i < bytes.size(); i += piece) {
        demux.feed(bytes.data() + i, std::min(piece, bytes.size() - i));
    }
    demux.finish();
    std::vector<PesUnit> units;
    PesUnit unit;
    while (demux.take(unit)) {
        units.push_back(unit);
    }
    if (demuxOut != nullptr) {
        *demuxOut = demux;
    }
    return units;
}

TEST(TsDemux, ReadsTheProgramAndItsPesPacketsInPiecesOfAnySize) {
    TsWriter w = programWithStreams();
    const std::vector<uint8_t> frame = bytesOf(500, 3), sound = bytesOf(100, 9);
    w.pes(kVideo, 0xE0, 133200, 126000, frame, true);
    w.pes(kAudio, 0xC0, 127000, -1, sound, false, false);
    w.pes(kVideo, 0xE0, kPtsWrap - 10, -1, bytesOf(10, 1));
    for (size_t piece : {size_t(1), size_t(7), size_t(188), size_t(1000), size_t(1) << 20}) {
        TsDemux demux;
        const std::vector<PesUnit> units = demuxAll(w.out, piece, &demux);
        ASSERT_TRUE(demux.tablesRead()) << "pieces of " << piece;
        ASSERT_EQ(demux.streams().size(), 3u);
        EXPECT_EQ(demux.streams()[0].codec, TsCodec::H264);
        EXPECT_EQ(demux.streams()[1].codec, TsCodec::Aac);
        EXPECT_EQ(demux.streams()[2].codec, TsCodec::Other);
        ASSERT_EQ(units.size(), 3u) << "pieces of " << piece;
        // The audio PES announces its length, so it is complete before the video one is.
        EXPECT_EQ(units[0].pid, kAudio);
        EXPECT_EQ(units[0].payload, sound);
        EXPECT_EQ(units[0].pts, 127000);
        EXPECT_EQ(units[0].dts, -1);
        EXPECT_EQ(units[1].pid, kVideo);
        EXPECT_EQ(units[1].payload, frame);
        EXPECT_EQ(units[1].pts, 133200);
        EXPECT_EQ(units[1].dts, 126000);
        EXPECT_TRUE(units[1].randomAccess);
        EXPECT_FALSE(units[1].damaged);
        EXPECT_EQ(units[1].offset, 2 * 188) << "after the PAT and the PMT";
        EXPECT_EQ(units[2].pts, kPtsWrap - 10) << "all 33 bits";
        EXPECT_FALSE(units[2].randomAccess);
    }
}

TEST(TsDemux, LostRepeatedAndDiscontinuousPacketsOfAStream) {
    const std::vector<uint8_t> frame = bytesOf(600, 5); // four packets
    const struct {
        const char* what;
        int damage; // 0 none, 1 drop the second packet, 2 repeat it, 3 jump with the flag
        bool damaged;
        size_t payload;
    } cases[] = {{"intact", 0, false, 600},
                 {"a packet lost", 1, true, 600 - 184},
                 {"a packet repeated", 2, false, 600},
                 {"a counter jump the stream announces", 3, false, 600}};
    for (const auto& c : cases) {
        TsWriter w = programWithStreams();
        w.pes(kVideo, 0xE0, 9000, -1, frame);
        const size_t second = 3 * 188; // after the PAT, the PMT and the PES's first packet
        std::vector<uint8_t> packet(w.out.begin() + long(second),
                                    w.out.begin() + long(second + 188));
        if (c.damage == 1) {
            w.out.erase(w.out.begin() + long(second), w.out.begin() + long(second + 188));
        } else if (c.damage == 2) {
            w.out.insert(w.out.begin() + long(second + 188), packet.begin(), packet.end());
        } else if (c.damage == 3) {
            // The rest of the stream jumps by 5, announced by the discontinuity indicator.
            TsWriter tail;
            tail.counters[kVideo] = 7;
            const std::vector<uint8_t> rest(frame.begin() + 184 - 14, frame.end());
            tail.packet(kVideo, false, rest.data(), 100, false, true);
            tail.packet(kVideo, false, rest.data() + 100, 184);
            tail.packet(kVideo, false, rest.data() + 284, rest.size() - 284);
            w.out.resize(second);
            w.out.insert(w.out.end(), tail.out.begin(), tail.out.end());
            w.counters = tail.counters;
        }
        w.pes(kVideo, 0xE0, 12600, -1, bytesOf(20, 0));
        const std::vector<PesUnit> units = demuxAll(w.out, 188);
        ASSERT_EQ(units.size(), 2u) << c.what;
        EXPECT_EQ(units[0].damaged, c.damaged) << c.what;
        EXPECT_EQ(units[0].payload.size(), c.payload) << c.what;
        EXPECT_FALSE(units[1].damaged) << c.what << ": the next PES starts clean";
    }
}

TEST(TsDemux, FindsItsStepAgainAfterGarbage) {
    TsWriter w = programWithStreams();
    w.pes(kVideo, 0xE0, 9000, -1, bytesOf(300, 1));
    std::vector<uint8_t> bytes = {0x47, 1, 2, 3, 0x47, 0x47, 9}; // junk, with false sync bytes
    bytes.insert(bytes.end(), w.out.begin(), w.out.end());
    TsWriter more;
    more.counters = w.counters;
    more.pes(kVideo, 0xE0, 12600, -1, bytesOf(50, 2));
    bytes.insert(bytes.end(), 13, 0x00); // a cut between two packets
    bytes.insert(bytes.end(), more.out.begin(), more.out.end());
    for (size_t piece : {size_t(1), size_t(100), bytes.size()}) {
        TsDemux demux;
        const std::vector<PesUnit> units = demuxAll(bytes, piece, &demux);
        ASSERT_EQ(units.size(), 2u) << "pieces of " << piece;
        EXPECT_EQ(units[0].payload, bytesOf(300, 1));
        EXPECT_EQ(units[1].payload, bytesOf(50, 2));
        EXPECT_EQ(units[1].offset, int64_t(7 + 4 * 188 + 13)) << "offsets count every byte";
        EXPECT_EQ(demux.resyncs(), 2);
        EXPECT_TRUE(demux.tablesRead()) << "a sync byte in the junk is not taken for a packet";
    }
}

TEST(TsDemux, HostileFieldsAreNotBelieved) {
    const struct {
        const char* what;
        void (*make)(TsWriter&);
        size_t units;
        size_t streams;
    } cases[] = {
        {"a PMT whose CRC is wrong",
         [](TsWriter& w) {
             w.pat(kPmt);
             w.pmt(kPmt, {{0x1B, kVideo}}, true);
             w.pes(kVideo, 0xE0, 0, -1, bytesOf(10, 0));
         },
         1, 0},
        {"an adaptation field longer than its packet",
         [](TsWriter& w) {
             w.out = programWithStreams().out;
             w.counters = programWithStreams().counters;
             w.pes(kVideo, 0xE0, 0, -1, bytesOf(100, 0));
             w.out[2 * 188 + 3] = 0x30;
             w.out[2 * 188 + 4] = 200;
         },
         0, 3},
        {"a PES header longer than the PES",
         [](TsWriter& w) {
             w = programWithStreams();
             w.pes(kVideo, 0xE0, 0, -1, bytesOf(2, 0), false, false);
             w.out[2 * 188 + 4 + 1 + (188 - 4 - 1 - 16) + 8] = 0xF0;
         },
         0, 3},
        {"a PES cut short of its announced length",
         [](TsWriter& w) {
             w = programWithStreams();
             w.pes(kAudio, 0xC0, 0, -1, bytesOf(400, 0), false, false);
             w.out.resize(w.out.size() - 188);
         },
         1, 3},
    };
    for (const auto& c : cases) {
        TsWriter w;
        c.make(w);
        TsDemux demux;
        const std::vector<PesUnit> units = demuxAll(w.out, 188, &demux);
        EXPECT_EQ(units.size(), c.units) << c.what;
        EXPECT_EQ(demux.streams().size(), c.streams) << c.what;
        for (const PesUnit& unit : units) {
            EXPECT_LE(unit.payload.size(), 400u) << c.what;
            if (std::string(c.what).find("cut short") != std::string::npos) {
                EXPECT_TRUE(unit.damaged) << c.what;
            }
        }
    }
}

TEST(TsDemux, APesGrowsToItsBoundAtMost) {
    TsWriter w = programWithStreams();
    w.pes(kVideo, 0xE0, 0, -1, std::vector<uint8_t>(kMaxPesBytes + 1000, 0x55));
    const std::vector<PesUnit> units = demuxAll(w.out, 1 << 16);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_TRUE(units[0].damaged);
    EXPECT_LE(units[0].payload.size(), kMaxPesBytes);
}

TEST(TsDemux, PesStartsTellTimesAndPlacesToStartFrom) {
    TsWriter w = programWithStreams();
    const std::vector<uint8_t> idr = {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 1, 0x65, 0x88};
    const std::vector<uint8_t> plain = {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 1, 0x41, 0x9A};
    w.pes(kVideo, 0xE0, 1000, 900, idr);
    w.pes(kAudio, 0xC0, 950, -1, bytesOf(30, 0), false, false);
    w.pes(kVideo, 0xE0, 4600, 4500, plain);
    w.pes(kVideo, 0xE0, 8200, -1, plain, true);
    std::vector<uint8_t> bytes(5, 0x11); // not at a packet
    bytes.insert(bytes.end(), w.out.begin(), w.out.end());
    std::vector<PesStart> starts;
    findPesStarts(bytes.data(), bytes.size(), kVideo, true, starts);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].offset, 5 + 2 * 188);
    EXPECT_EQ(starts[0].pts, 1000);
    EXPECT_EQ(starts[0].dts, 900);
    EXPECT_TRUE(starts[0].randomAccess) << "an IDR slice";
    EXPECT_FALSE(starts[1].randomAccess);
    EXPECT_TRUE(starts[2].randomAccess) << "the adaptation field's flag";
    findPesStarts(bytes.data(), bytes.size(), kAudio, false, starts);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].pts, 950);
}

TEST(TsTimes, DifferencesGoTheShortWayRoundTheWrap) {
    const struct {
        int64_t from, to, delta;
    } cases[] = {{0, 90000, 90000},
                 {90000, 0, -90000},
                 {kPtsWrap - 900, 900, 1800},
                 {900, kPtsWrap - 900, -1800},
                 {0, kPtsWrap / 2 - 1, kPtsWrap / 2 - 1},
                 {0, kPtsWrap / 2, -kPtsWrap / 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(ptsDelta(c.from, c.to), c.delta) << c.from << " to " << c.to;
    }
}

TEST(Adts, HeadersAndTheDecoderSetupMadeFromThem) {
    // AAC LC, 44.1 kHz, mono, 16-byte frame without CRC; then variants of it.
    const std::vector<uint8_t> lc = {0xFF, 0xF1, 0x50, 0x40, 0x02, 0x1F, 0xFC};
    std::vector<uint8_t> frame = lc;
    frame.resize(16, 0);
    AdtsFrame f;
    ASSERT_TRUE(readAdts(frame.data(), frame.size(), f));
    EXPECT_EQ(f.objectType, 2);
    EXPECT_EQ(f.sampleRate, 44100);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.headerBytes, 7u);
    EXPECT_EQ(f.frameBytes, 16u);
    uint8_t config[2];
    audioSpecificConfig(f, config);
    EXPECT_EQ(config[0], 0x12);
    EXPECT_EQ(config[1], 0x08);

    const struct {
        const char* what;
        size_t at;
        uint8_t value;
        size_t size;
        bool read;
    } cases[] = {{"cut short", 0, 0xFF, 15, false},
                 {"no sync word", 1, 0x71, 16, false},
                 {"two raw data blocks", 6, 0xFD, 16, false},
                 {"rate index 13", 2, 0x74, 16, false},
                 {"channels in a program config element", 3, 0x00, 16, false},
                 {"with a CRC", 1, 0xF0, 16, true}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = frame;
        bytes[c.at] = c.value;
        EXPECT_EQ(readAdts(bytes.data(), c.size, f), c.read) << c.what;
    }
    EXPECT_EQ(f.headerBytes, 9u);
}

TEST(H264, TheSequenceParameterSetGivesTheSizeShown) {
    // x264's for 640 x 360 (coded as 640 x 368, 8 rows cropped), with an emulation prevention
    // byte in it; then the same cut short.
    const std::vector<uint8_t> sps = {
        0,    0,    0,    1,    0x09, 0xF0, 0,    0,    0,    1,    0x67, 0x64, 0x00, 0x1E,
        0xAC, 0xD9, 0x40, 0xA0, 0x2F, 0xF9, 0x70, 0x11, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00,
        0x00, 0x03, 0x00, 0x32, 0x0F, 0x16, 0x2D, 0x96, 0,    0,    0,    1,    0x68, 0xEF};
    int codedWidth = 0, codedHeight = 0, width = 0, height = 0;
    ASSERT_TRUE(h264PictureSize(sps.data(), sps.size(), codedWidth, codedHeight, width, height));
    EXPECT_EQ(codedWidth, 640);
    EXPECT_EQ(codedHeight, 368);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    EXPECT_FALSE(h264PictureSize(sps.data(), 16, codedWidth, codedHeight, width, height));
    EXPECT_FALSE(h264PictureSize(sps.data(), 6, codedWidth, codedHeight, width, height))
        << "no parameter set";
}

TEST(H264, SampleAspectRatiosRewrittenToSquarePixels) {
    auto annexB = [](std::vector<uint8_t> sps) {
        std::vector<uint8_t> bytes = {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1};
        bytes.insert(bytes.end(), sps.begin(), sps.end());
        bytes.insert(bytes.end(), {0, 0, 0, 1, 0x68, 0xEF, 0, 0, 1, 0x65, 0x88, 0x84});
        return bytes;
    };
    // x264's sets for 320 x 240 at 3:2 (an extended ratio: 16 bits each way) and 720 x 576 at
    // 16:11 (the table's entry 4), each with emulation prevention bytes.
    const struct {
        const char* what;
        std::vector<uint8_t> sps;
        int width, height;
        bool rewritten;
    } cases[] = {
        {"3:2, extended",
         {0x67, 0x64, 0x00, 0x0D, 0xAC, 0xD9, 0x41, 0x41, 0xFB, 0x0F, 0x10, 0x00, 0x00,
          0x03, 0x00, 0x10, 0x00, 0x00, 0x03, 0x03, 0x20, 0xF1, 0x42, 0x99, 0x60},
         320,
         240,
         true},
        {"16:11, from the table",
         {0x67, 0x64, 0x00, 0x1E, 0xAC, 0xD9, 0x40, 0xB4, 0x12, 0x6C, 0x10, 0x40, 0x00,
          0x00, 0x03, 0x00, 0x40, 0x00, 0x00, 0x0C, 0x83, 0xC5, 0x8B, 0x65, 0x80},
         720,
         576,
         true},
        {"no ratio given",
         {0x67, 0x64, 0x00, 0x1E, 0xAC, 0xD9, 0x40, 0xA0, 0x2F, 0xF9, 0x70, 0x11, 0x00,
          0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x32, 0x0F, 0x16, 0x2D, 0x96},
         640,
         360,
         false},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> original = annexB(c.sps);
        std::vector<uint8_t> bytes = original;
        EXPECT_EQ(h264SquarePixels(bytes), c.rewritten) << c.what;
        int codedWidth = 0, codedHeight = 0, width = 0, height = 0;
        ASSERT_TRUE(
            h264PictureSize(bytes.data(), bytes.size(), codedWidth, codedHeight, width, height))
            << c.what;
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
        EXPECT_FALSE(h264SquarePixels(bytes)) << c.what << ": square after the first rewrite";
        if (!c.rewritten) {
            EXPECT_EQ(bytes, original) << c.what;
        }
        // The units after the set are as they were.
        EXPECT_TRUE(std::equal(original.end() - 12, original.end(), bytes.end() - 12)) << c.what;
    }
    // Cut short, or nothing but start codes: nothing read, nothing written.
    std::vector<uint8_t> cut = annexB(cases[0].sps);
    cut.resize(16);
    const std::vector<uint8_t> cutBefore = cut;
    EXPECT_FALSE(h264SquarePixels(cut));
    EXPECT_EQ(cut, cutBefore);
    std::vector<uint8_t> codes = {0, 0, 1, 0, 0, 1, 0x67, 0, 0, 1};
    EXPECT_FALSE(h264SquarePixels(codes));
}

} // namespace
} // namespace standin
