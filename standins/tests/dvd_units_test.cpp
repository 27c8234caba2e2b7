// The disc reader's parts on bytes made here: sub-pictures coded by a small encoder, a unit
// gathered from its packets, the packs the decoder is given read at any offset, a disc image's
// directory, where a path leads, and the streams' names.
#include "nuvaro/dvd/disc_image.h"
#include "nuvaro/dvd/disc_location.h"
#include "nuvaro/dvd/pack_filter.h"
#include "nuvaro/dvd/stream_names.h"
#include "nuvaro/dvd/sub_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace nuvaro::dvd;

namespace {

// Run-length codes of one line: (run, colour) pairs, run 0 filling the line.
class LineCoder {
  public:
    void run(int length, int colour) {
        const int code = length << 2 | colour;
        const int nibbles = length >= 64 || length == 0 ? 4
                            : length >= 16              ? 3
                            : length >= 4               ? 2
                                                        : 1;
        for (int n = nibbles - 1; n >= 0; --n) {
            nibble(code >> (4 * n) & 0xF);
        }
    }
    void endLine() {
        if (half_) {
            nibble(0);
        }
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    void nibble(int value) {
        if (!half_) {
            bytes_.push_back(uint8_t(value << 4));
        } else {
            bytes_.back() |= uint8_t(value);
        }
        half_ = !half_;
    }
    std::vector<uint8_t> bytes_;
    bool half_ = false;
};

struct UnitSpec {
    int x = 100, y = 200;
    std::vector<std::vector<std::pair<int, int>>> lines; // runs of each line, top to bottom
    int width = 0;
    uint16_t startDelay = 0;
    int stopDelay = 50; // -1: no stop
    bool start = true;
};

// A unit as spumux lays one out: both fields' data, then one control sequence that sets the
// colours, contrast, area and fields and starts, and a second that stops.
std::vector<uint8_t> encodeUnit(const UnitSpec& spec) {
    LineCoder fields[2];
    for (size_t line = 0; line < spec.lines.size(); ++line) {
        for (const auto& run : spec.lines[line]) {
            fields[line % 2].run(run.first, run.second);
        }
        fields[line % 2].endLine();
    }
    std::vector<uint8_t> unit(4, 0);
    const size_t top = unit.size();
    unit.insert(unit.end(), fields[0].bytes().begin(), fields[0].bytes().end());
    const size_t bottom = unit.size();
    unit.insert(unit.end(), fields[1].bytes().begin(), fields[1].bytes().end());
    const size_t first = unit.size();
    const int x1 = spec.x + spec.width - 1, y1 = spec.y + int(spec.lines.size()) - 1;
    std::vector<uint8_t> control = {uint8_t(spec.startDelay >> 8),
                                    uint8_t(spec.startDelay),
                                    0,
                                    0, // next: patched below
                                    0x03,
                                    0x32,
                                    0x10, // colours 3 2 1 0
                                    0x04,
                                    0xFF,
                                    0xF0, // background clear
                                    0x05,
                                    uint8_t(spec.x >> 4),
                                    uint8_t((spec.x & 0xF) << 4 | x1 >> 8),
                                    uint8_t(x1),
                                    uint8_t(spec.y >> 4),
                                    uint8_t((spec.y & 0xF) << 4 | y1 >> 8),
                                    uint8_t(y1),
                                    0x06,
                                    uint8_t(top >> 8),
                                    uint8_t(top),
                                    uint8_t(bottom >> 8),
                                    uint8_t(bottom)};
    if (spec.start) {
        control.push_back(0x01);
    }
    control.push_back(0xFF);
    size_t second = first + control.size();
    if (spec.stopDelay < 0) {
        second = first;
    }
    control[2] = uint8_t(second >> 8);
    control[3] = uint8_t(second);
    if (spec.stopDelay >= 0) {
        control.insert(control.end(), {uint8_t(spec.stopDelay >> 8), uint8_t(spec.stopDelay),
                                       uint8_t(second >> 8), uint8_t(second), 0x02, 0xFF});
    }
    unit.insert(unit.end(), control.begin(), control.end());
    unit[0] = uint8_t(unit.size() >> 8);
    unit[1] = uint8_t(unit.size());
    unit[2] = uint8_t(first >> 8);
    unit[3] = uint8_t(first);
    return unit;
}

// Palette entries 0..3: black, white, red, blue (0x00YYCrCb).
const uint32_t kPalette[16] = {0x108080, 0xEB8080, 0x51F05A, 0x296EF0};

TEST(Subpicture, DecodesRunsOfEveryCodeLength) {
    UnitSpec spec;
    spec.width = 300;
    // 4-, 8-, 12- and 16-bit codes, and a line filled by the code of run 0.
    spec.lines = {{{3, 1}, {15, 2}, {63, 3}, {219, 1}},
                  {{1, 2}, {4, 3}, {16, 1}, {0, 2}},
                  {{255, 3}, {45, 0}},
                  {{0, 1}}};
    const std::vector<uint8_t> bytes = encodeUnit(spec);
    SubpictureUnit unit;
    ASSERT_TRUE(decodeSubpicture(bytes.data(), bytes.size(), 9000, kPalette, unit));
    EXPECT_EQ(unit.x, 100);
    EXPECT_EQ(unit.y, 200);
    EXPECT_EQ(unit.width, 300);
    EXPECT_EQ(unit.height, 4);
    EXPECT_EQ(unit.startPts, 9000);
    EXPECT_EQ(unit.endPts, 9000 + 50 * 1024);
    const uint32_t colour[4] = {
        0x00000000u | paletteRgb(kPalette[0]), 0xFF000000u | paletteRgb(kPalette[1]),
        0xFF000000u | paletteRgb(kPalette[2]), 0xFF000000u | paletteRgb(kPalette[3])};
    for (size_t line = 0; line < spec.lines.size(); ++line) {
        int x = 0;
        for (const auto& run : spec.lines[line]) {
            const int end = run.first == 0 ? spec.width : x + run.first;
            for (; x < end; ++x) {
                ASSERT_EQ(unit.pixels[line * 300 + size_t(x)], colour[run.second])
                    << "line " << line << " pixel " << x;
            }
        }
    }
    EXPECT_EQ(paletteRgb(kPalette[1]), 0xFFFFFFu) << "studio white";
    EXPECT_EQ(paletteRgb(kPalette[0]), 0x000000u) << "studio black";
}

TEST(Subpicture, RefusesUnitsThatDoNotShow) {
    UnitSpec good;
    good.width = 8;
    good.lines = {{{8, 1}}, {{8, 1}}};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    UnitSpec noStart = good;
    noStart.start = false;
    cases.push_back({"no start command", encodeUnit(noStart)});
    UnitSpec stoppedEarly = good; // the fuzzer's finding: a stop before the start
    stoppedEarly.startDelay = 40;
    stoppedEarly.stopDelay = 10;
    cases.push_back({"stopped before it starts", encodeUnit(stoppedEarly)});
    UnitSpec clear = good;
    clear.lines = {{{8, 0}}, {{8, 0}}};
    cases.push_back({"only the clear background", encodeUnit(clear)});
    std::vector<uint8_t> cut = encodeUnit(good);
    cut.resize(cut.size() - 3);
    cases.push_back({"cut short", cut});
    std::vector<uint8_t> unknown = encodeUnit(good);
    unknown[readBe16(unknown.data() + 2) + 4] = 0x09;
    cases.push_back({"an unknown command", unknown});
    std::vector<uint8_t> runsOut = encodeUnit(good);
    runsOut[readBe16(runsOut.data() + 2) + 18] = 0xFF; // the top field's data past the end
    cases.push_back({"field data outside the unit", runsOut});
    for (const Case& c : cases) {
        SubpictureUnit unit;
        EXPECT_FALSE(decodeSubpicture(c.bytes.data(), c.bytes.size(), 0, kPalette, unit)) << c.what;
    }
    const std::vector<uint8_t> bytes = encodeUnit(good);
    SubpictureUnit unit;
    EXPECT_TRUE(decodeSubpicture(bytes.data(), bytes.size(), 0, kPalette, unit)) << "as made";
}

TEST(Subpicture, AssemblerGathersAUnitFromItsPackets) {
    UnitSpec spec;
    spec.width = 64;
    spec.lines = {{{64, 1}}, {{64, 2}}};
    const std::vector<uint8_t> bytes = encodeUnit(spec);
    SubpictureAssembler assembler;
    EXPECT_FALSE(assembler.add(bytes.data() + 3, 5, false, 0)) << "no unit starts unstamped";
    const size_t third = bytes.size() / 3;
    EXPECT_FALSE(assembler.add(bytes.data(), third, true, 1234));
    EXPECT_FALSE(assembler.add(bytes.data() + third, third, false, 0));
    ASSERT_TRUE(assembler.add(bytes.data() + 2 * third, bytes.size() - 2 * third, false, 0));
    EXPECT_EQ(assembler.unit(), bytes);
    EXPECT_EQ(assembler.unitPts(), 1234);
    // A stamped packet in the middle of a unit starts the next one.
    EXPECT_FALSE(assembler.add(bytes.data(), third, true, 1));
    EXPECT_FALSE(assembler.add(bytes.data(), third, true, 2));
    EXPECT_FALSE(assembler.add(bytes.data() + third, third, false, 0));
    ASSERT_TRUE(assembler.add(bytes.data() + 2 * third, bytes.size() - 2 * third, false, 0));
    EXPECT_EQ(assembler.unitPts(), 2);
}

TEST(Subpicture, BlendsOverPicturesOfAnySizeAndLayout) {
    SubpictureUnit unit;
    unit.x = 360;
    unit.y = 288;
    unit.width = 360;
    unit.height = 288;
    unit.pixels.assign(size_t(360 * 288), 0xFFFF0000u); // opaque red: the bottom-right quarter
    std::vector<uint8_t> top(size_t(40 * 30 * 4), 0);
    blendSubpicture(unit, 720, 576, top.data(), 40, 30, 40 * 4, 4);
    const auto at = [&](int x, int y) { return top.data() + (size_t(y) * 40 + size_t(x)) * 4; };
    EXPECT_EQ(at(30, 20)[2], 255) << "red over the bottom-right quarter";
    EXPECT_EQ(at(10, 20)[2], 0) << "nothing left of it";
    EXPECT_EQ(at(30, 5)[2], 0) << "nothing above it";
    // A bottom-up 24-bit picture: its top row is the last in memory.
    std::vector<uint8_t> bottomUp(size_t(20 * 3 * 10), 0);
    blendSubpicture(unit, 720, 576, bottomUp.data() + 60 * 9, 20, 10, -60, 3);
    EXPECT_EQ(bottomUp[size_t(0 * 60 + 15 * 3 + 2)], 255) << "the bottom row, in memory first";
    EXPECT_EQ(bottomUp[size_t(9 * 60 + 15 * 3 + 2)], 0) << "the top row";
    // Half contrast mixes half and half.
    unit.pixels.assign(unit.pixels.size(), 0x88FFFFFFu);
    std::vector<uint8_t> grey(size_t(4 * 4 * 4), 0);
    blendSubpicture(unit, 720, 576, grey.data(), 4, 4, 16, 4);
    EXPECT_NEAR(grey[(3 * 4 + 3) * 4], 136, 1);
}

// A pack as the disc has them: a pack header, then packets of the ids given, each of
// payload bytes.
std::vector<uint8_t> makePack(const std::vector<int>& ids, size_t payload = 100) {
    std::vector<uint8_t> pack = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
    for (int id : ids) {
        const bool priv = id >= 0x100;
        const bool header = priv || id >= 0xC0;
        std::vector<uint8_t> packet = {0, 0, 1, uint8_t(priv ? 0xBD : id), 0, 0};
        if (header) {
            packet.insert(packet.end(), {0x81, 0x80, 5, 0x21, 0, 1, 0, 1}); // a time stamp
        }
        if (priv) {
            packet.push_back(uint8_t(id));
        }
        packet.resize(packet.size() + payload, uint8_t(id));
        packet[4] = uint8_t((packet.size() - 6) >> 8);
        packet[5] = uint8_t(packet.size() - 6);
        pack.insert(pack.end(), packet.begin(), packet.end());
    }
    std::vector<uint8_t> padding = {0, 0, 1, 0xBE, 0, 0};
    const size_t rest = kSectorSize - pack.size() - 6;
    padding[4] = uint8_t(rest >> 8);
    padding[5] = uint8_t(rest);
    padding.resize(6 + rest, 0xFF);
    pack.insert(pack.end(), padding.begin(), padding.end());
    return pack;
}

std::vector<int> idsOf(std::vector<uint8_t> pack) {
    std::vector<int> ids;
    forEachPacket(pack.data(), [&](int id, uint8_t*, size_t, size_t) { ids.push_back(id); });
    return ids;
}

TEST(PackFilter, KeepsTheVideoAndTheChosenAudioAsTheFirstOfItsKind) {
    const std::vector<int> all = {0xE0, 0x180, 0x181, 0x189, 0x1A2, 0xC1, 0x120, 0x13F};
    const struct {
        const char* what;
        PackChoice choice;
        std::vector<int> left; // besides the padding
    } cases[] = {
        {"AC-3 2", {true, audioPacketId(AudioCoding::Ac3, 1)}, {0xE0, 0x180}},
        {"DTS 2", {true, audioPacketId(AudioCoding::Dts, 1)}, {0xE0, 0x188}},
        {"LPCM 3", {true, audioPacketId(AudioCoding::Lpcm, 2)}, {0xE0, 0x1A0}},
        {"MPEG 2", {true, audioPacketId(AudioCoding::Mpeg1, 1)}, {0xE0, 0xC0}},
        {"no audio", {true, 0}, {0xE0}},
        {"no video", {false, audioPacketId(AudioCoding::Ac3, 0)}, {0x180}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> pack = makePack(all);
        filterPack(pack.data(), c.choice);
        std::vector<int> left;
        for (int id : idsOf(pack)) {
            if (id != 0xBE) {
                left.push_back(id);
            }
        }
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(idsOf(pack).size(), all.size() + 1) << c.what << ": every packet in its place";
    }
}

TEST(PackFilter, ReadsAtAnyOffsetAsWholePacksFiltered) {
    std::vector<uint8_t> bytes;
    for (int p = 0; p < 6; ++p) {
        const std::vector<uint8_t> pack = makePack({0xE0, 0x181, 0x120}, size_t(50 + p));
        bytes.insert(bytes.end(), pack.begin(), pack.end());
    }
    std::vector<uint8_t> whole = bytes;
    const PackChoice choice{true, 0x181};
    for (size_t p = 0; p < 6; ++p) {
        filterPack(whole.data() + p * kSectorSize, choice);
    }
    FilteredPacks packs(std::make_shared<MemoryBytes>(bytes), choice);
    const struct {
        uint64_t offset;
        size_t size;
    } reads[] = {{0, 6 * kSectorSize}, {5, 20},      {2040, 4100},
                 {4096, 2048},         {6000, 6288}, {12287, 1}};
    for (const auto& r : reads) {
        std::vector<uint8_t> got(r.size);
        ASSERT_TRUE(packs.read(r.offset, got.data(), got.size())) << r.offset;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + ptrdiff_t(r.offset)))
            << r.size << " bytes at " << r.offset;
    }
    uint8_t byte = 0;
    EXPECT_FALSE(packs.read(6 * kSectorSize, &byte, 1)) << "past the end";
}

TEST(PackFilter, JoinedBytesReadAcrossTheirPieces) {
    auto a = std::make_shared<MemoryBytes>(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    auto b = std::make_shared<MemoryBytes>(std::vector<uint8_t>{10, 11, 12});
    JoinedBytes joined({{a, {2, 3}}, {b, {0, 3}}, {a, {0, 0}}, {a, {8, 2}}});
    ASSERT_EQ(joined.size(), 8u);
    uint8_t out[8] = {};
    ASSERT_TRUE(joined.read(0, out, 8));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8),
              (std::vector<uint8_t>{2, 3, 4, 10, 11, 12, 8, 9}));
    ASSERT_TRUE(joined.read(4, out, 3));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{11, 12, 8}));
    EXPECT_FALSE(joined.read(6, out, 3));
}

// An ISO 9660 image of a VIDEO_TS folder whose directory names one file twice.
std::vector<uint8_t> isoWithRepeatedName() {
    std::vector<uint8_t> image(30 * kSectorSize, 0);
    const auto record = [&](size_t at, uint32_t extent, uint32_t length, bool folder,
                            const std::string& name) {
        uint8_t* r = image.data() + at;
        r[0] = uint8_t(33 + name.size() + (name.size() % 2 == 0));
        for (int i = 0; i < 4; ++i) {
            r[2 + i] = uint8_t(extent >> (8 * i));
            r[10 + i] = uint8_t(length >> (8 * i));
        }
        r[25] = folder ? 2 : 0;
        r[32] = uint8_t(name.size());
        std::memcpy(r + 33, name.data(), name.size());
        return at + r[0];
    };
    uint8_t* pvd = image.data() + 16 * kSectorSize;
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    pvd[128] = 0x00;
    pvd[129] = 0x08; // 2048-byte blocks
    std::memcpy(pvd + 40, "REPEATED                        ", 32);
    record(16 * kSectorSize + 156, 20, 2048, true, std::string(1, '\0'));
    uint8_t* end = image.data() + 17 * kSectorSize;
    end[0] = 255;
    std::memcpy(end + 1, "CD001", 5);
    size_t at = record(20 * kSectorSize, 20, 2048, true, std::string(1, '\0'));
    at = record(at, 20, 2048, true, std::string(1, '\1'));
    record(at, 21, 2048, true, "VIDEO_TS");
    at = record(21 * kSectorSize, 21, 2048, true, std::string(1, '\0'));
    at = record(at, 20, 2048, true, std::string(1, '\1'));
    at = record(at, 22, 100, false, "VIDEO_TS.IFO;1");
    record(at, 23, 200, false, "video_ts.ifo;1");
    return image;
}

TEST(DiscImage, AFileNamedTwiceIsTheFirst) {
    MemoryBytes image(isoWithRepeatedName());
    std::vector<ImageFile> files;
    std::string volume;
    ASSERT_TRUE(readVideoTsDirectory(image, files, &volume));
    EXPECT_EQ(volume, "REPEATED");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "VIDEO_TS.IFO");
    ASSERT_EQ(files[0].extents.size(), 1u);
    EXPECT_EQ(files[0].extents[0].offset, 22u * kSectorSize);
    EXPECT_EQ(files[0].extents[0].length, 100u);
}

TEST(DiscLocation, FindsTheDiscFromEveryPathAUserGives) {
    const std::set<std::string> folders = {"C:\\d", "C:\\d\\VIDEO_TS", "C:\\t", "C:\\e", "C:\\v"};
    const std::set<std::string> files = {"C:\\d\\VIDEO_TS\\VIDEO_TS.IFO", "C:\\t\\disc.txt",
                                         "C:\\v\\VIDEO_TS.BUP", "C:\\i\\film.iso",
                                         "C:\\e\\readme.txt"};
    const auto exists = [&](const std::string& path, bool folder) {
        return folder ? folders.count(path) > 0 : files.count(path) > 0;
    };
    const struct {
        const char* path;
        DiscKind kind;
        const char* where;
    } cases[] = {
        {"C:\\d", DiscKind::VideoTs, "C:\\d\\VIDEO_TS"},
        {"C:\\d\\", DiscKind::VideoTs, "C:\\d\\VIDEO_TS"},
        {"C:\\d\\VIDEO_TS", DiscKind::VideoTs, "C:\\d\\VIDEO_TS"},
        {"C:\\d\\VIDEO_TS\\VIDEO_TS.IFO", DiscKind::VideoTs, "C:\\d\\VIDEO_TS"},
        {"C:\\v", DiscKind::VideoTs, "C:\\v"}, // only the backup is left
        {"C:\\t", DiscKind::DiscText, "C:\\t"},
        {"C:\\t\\disc.txt", DiscKind::DiscText, "C:\\t"},
        {"C:\\i\\film.iso", DiscKind::Image, "C:\\i\\film.iso"},
        {"C:\\e\\readme.txt", DiscKind::Image, "C:\\e\\readme.txt"}, // tried as an image
        {"C:\\e", DiscKind::None, ""},
        {"C:\\missing", DiscKind::None, ""},
        {"", DiscKind::None, ""},
    };
    for (const auto& c : cases) {
        const DiscLocation found = locateDisc(c.path, exists);
        EXPECT_EQ(found.kind, c.kind) << c.path;
        EXPECT_EQ(found.path, c.where) << c.path;
    }
}

TEST(StreamNames, LanguageCodingAndChannelsOrTheStreamsNumber) {
    const struct {
        AudioCoding coding;
        int channels;
        const char* language;
        int index;
        const char* name;
    } audio[] = {
        {AudioCoding::Ac3, 6, "en", 0, "English, AC-3 6 ch"},
        {AudioCoding::Mpeg2, 2, "ja", 1, "Japanese, MPEG-2 2 ch"},
        {AudioCoding::Lpcm, 2, "", 2, "Audio 3, LPCM 2 ch"},
        {AudioCoding::Dts, 6, "qq", 0, "qq, DTS 6 ch"},
    };
    for (const auto& c : audio) {
        AudioStream stream;
        stream.attributes.coding = c.coding;
        stream.attributes.channels = c.channels;
        stream.attributes.language = c.language;
        EXPECT_EQ(audioStreamName(stream, c.index), c.name);
    }
    EXPECT_EQ(subpictureStreamName({"de", 0}, 0), "German");
    EXPECT_EQ(subpictureStreamName({"", 3}, 1), "Subtitle 2");
}

} // namespace
