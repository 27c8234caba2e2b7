// The disc reader on the disc of the test run, checked against lsdvd's listing of it: the
// VIDEO_TS folder and its image, information files that fall back to their backups, title sets
// spread over several VOB files, titles cut short, scrambled packs, the packs the decoder is given
// and the sub-pictures decoded from them.
#include "dvd_test_disc.h"

#include "nuvaro/dvd/disc_image.h"
#include "nuvaro/dvd/pack_filter.h"
#include "nuvaro/dvd/stream_names.h"
#include "nuvaro/dvd/sub_picture_track.h"
#include "nuvaro/dvd/video_ts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

using namespace nuvaro::dvd;
namespace fs = std::filesystem;

namespace {

std::string folderOfDisc() {
    return dvd_test::inDiscs("disc/VIDEO_TS");
}

std::vector<dvd_test::LsdvdTitle> lsdvdTitles() {
    std::string xml;
    EXPECT_TRUE(dvd_test::readText(dvd_test::inDiscs("disc.lsdvd.xml"), xml));
    return dvd_test::readLsdvdListing(xml);
}

std::shared_ptr<DiscFiles> imageFiles(const std::string& path) {
    std::shared_ptr<ByteReader> image = dvd_test::FileBytes::open(path);
    std::vector<ImageFile> files;
    if (image == nullptr || !readVideoTsDirectory(*image, files)) {
        return nullptr;
    }
    return std::make_shared<ImageFiles>(image, files);
}

// A copy of the disc's VIDEO_TS folder to change, removed again at the end.
class DiscCopy {
  public:
    DiscCopy()
        : folder_(fs::temp_directory_path() /
                  ("qarnvod-dvd-" + std::to_string(::getpid()) + "-" + std::to_string(count_++))) {
        fs::create_directories(folder_);
        for (const auto& file : fs::directory_iterator(folderOfDisc())) {
            fs::copy_file(file.path(), folder_ / file.path().filename());
        }
    }
    ~DiscCopy() { fs::remove_all(folder_); }

    std::string folder() const { return folder_.string(); }
    fs::path file(const std::string& name) const { return folder_ / name; }
    void overwrite(const std::string& name, uint64_t offset, const std::string& bytes) {
        std::fstream f(file(name), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(offset));
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    bool open(VideoTsDisc& disc, std::string& why) {
        return disc.open(std::make_shared<dvd_test::FolderFiles>(folder()), why);
    }

  private:
    static int count_;
    fs::path folder_;
};
int DiscCopy::count_ = 0;

class DvdDisc : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dvd_test::discsFolder().empty())
            << "QARNVOD_TEST_DISCS is not set: run the test through CTest (fixture dvd_discs)";
        listed_ = lsdvdTitles();
        ASSERT_EQ(listed_.size(), 2u) << "lsdvd's listing of the test disc";
    }

    static bool openFolder(VideoTsDisc& disc) {
        std::string why;
        const bool opened = disc.open(std::make_shared<dvd_test::FolderFiles>(folderOfDisc()), why);
        EXPECT_TRUE(opened) << why;
        return opened;
    }

    std::vector<dvd_test::LsdvdTitle> listed_;
};

const char* lsdvdFormat(AudioCoding coding) {
    switch (coding) {
    case AudioCoding::Ac3:
        return "ac3";
    case AudioCoding::Mpeg1:
        return "mpeg1";
    case AudioCoding::Mpeg2:
        return "mpeg2ext";
    case AudioCoding::Lpcm:
        return "lpcm";
    case AudioCoding::Dts:
        return "dts";
    case AudioCoding::Other:
        break;
    }
    return "?";
}

// What lsdvd lists of the disc, as this reader sees it.
void expectAsListed(const VideoTsDisc& disc, const std::vector<dvd_test::LsdvdTitle>& listed,
                    const std::string& from) {
    ASSERT_EQ(disc.titles().size(), listed.size()) << from;
    for (size_t t = 0; t < listed.size(); ++t) {
        const Title& title = disc.titles()[t];
        const dvd_test::LsdvdTitle& l = listed[t];
        SCOPED_TRACE(from + ", title " + std::to_string(t + 1));
        EXPECT_EQ(title.lengthMs, l.lengthMs);
        EXPECT_EQ(title.titleSet, l.titleSet);
        EXPECT_EQ(title.angles, l.angles);
        EXPECT_EQ(title.video.pal ? "PAL" : "NTSC", l.format);
        EXPECT_EQ(title.video.wide ? "16/9" : "4/3", l.aspect);
        EXPECT_EQ(title.video.width, l.width);
        EXPECT_EQ(title.video.height, l.height);
        ASSERT_EQ(title.chapterStarts.size(), l.chapterMs.size());
        int64_t start = 0;
        for (size_t c = 0; c < l.chapterMs.size(); ++c) {
            EXPECT_EQ(title.chapterStarts[c], start) << "chapter " << c + 1;
            start += l.chapterMs[c];
        }
        ASSERT_EQ(title.audio.size(), l.audio.size());
        for (size_t a = 0; a < l.audio.size(); ++a) {
            EXPECT_EQ(title.audio[a].attributes.language, l.audio[a].language) << "audio " << a;
            EXPECT_EQ(lsdvdFormat(title.audio[a].attributes.coding), l.audio[a].format);
            EXPECT_EQ(title.audio[a].attributes.channels, l.audio[a].channels);
            // lsdvd names a stream by its packets' id: the private substream, or 0xC0.. for MPEG
            EXPECT_EQ(title.audio[a].packetId & 0xFF, l.audio[a].streamId);
        }
        ASSERT_EQ(title.subpictures.size(), l.subpictures.size());
        for (size_t s = 0; s < l.subpictures.size(); ++s) {
            EXPECT_EQ(title.subpictures[s].language, l.subpictures[s].language);
            EXPECT_EQ(0x20 + title.subpictures[s].stream, l.subpictures[s].streamId);
        }
        ASSERT_EQ(l.palette.size(), 16u);
        for (size_t c = 0; c < 16; ++c) {
            EXPECT_EQ(title.palette[c], l.palette[c]) << "palette entry " << c;
        }
    }
}

TEST_F(DvdDisc, FolderAndImageReadAsLsdvdListsThem) {
    VideoTsDisc folder;
    ASSERT_TRUE(openFolder(folder));
    expectAsListed(folder, listed_, "the VIDEO_TS folder");

    std::shared_ptr<DiscFiles> files = imageFiles(dvd_test::inDiscs("disc.iso"));
    ASSERT_NE(files, nullptr) << "the image's directory";
    VideoTsDisc image;
    std::string why;
    ASSERT_TRUE(image.open(files, why)) << why;
    expectAsListed(image, listed_, "the image");
    for (int t = 0; t < 2; ++t) {
        const std::shared_ptr<ByteReader> a = folder.titleBytes(t);
        const std::shared_ptr<ByteReader> b = image.titleBytes(t);
        ASSERT_EQ(a->size(), b->size());
        std::vector<uint8_t> bytesA(size_t(a->size())), bytesB(size_t(b->size()));
        ASSERT_TRUE(a->read(0, bytesA.data(), bytesA.size()));
        ASSERT_TRUE(b->read(0, bytesB.data(), bytesB.size()));
        EXPECT_TRUE(bytesA == bytesB) << "title " << t + 1 << "'s bytes from the image";
    }
}

TEST_F(DvdDisc, NamesTheStreamsByLanguageAndCoding) {
    VideoTsDisc disc;
    ASSERT_TRUE(openFolder(disc));
    const Title& first = disc.titles()[0];
    ASSERT_EQ(first.audio.size(), 2u);
    EXPECT_EQ(audioStreamName(first.audio[0], 0), "English, AC-3 2 ch");
    EXPECT_EQ(audioStreamName(first.audio[1], 1), "German, AC-3 1 ch");
    ASSERT_EQ(first.subpictures.size(), 1u);
    EXPECT_EQ(subpictureStreamName(first.subpictures[0], 0), "English");
    ASSERT_EQ(disc.titles()[1].audio.size(), 1u);
    EXPECT_EQ(audioStreamName(disc.titles()[1].audio[0], 0), "French, MPEG 2 ch");
}

// Both file systems of the image, each on its own: the other one's descriptors wiped.
TEST_F(DvdDisc, ImageReadsThroughUdfOrIso9660) {
    std::vector<uint8_t> image;
    {
        std::shared_ptr<ByteReader> file = dvd_test::FileBytes::open(dvd_test::inDiscs("disc.iso"));
        ASSERT_NE(file, nullptr);
        image.resize(size_t(file->size()));
        ASSERT_TRUE(file->read(0, image.data(), image.size()));
    }
    const struct {
        const char* what;
        std::vector<int> wiped; // sectors
        bool reads;
    } cases[] = {
        {"as made", {}, true},
        {"without UDF (no anchor)", {256}, true},
        {"without ISO 9660 (no volume descriptors)", {16, 17}, true},
        {"with neither", {16, 17, 256}, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = image;
        for (int sector : c.wiped) {
            std::fill_n(bytes.begin() + sector * 2048, 2048, 0);
        }
        auto reader = std::make_shared<MemoryBytes>(bytes);
        std::vector<ImageFile> files;
        ASSERT_EQ(readVideoTsDirectory(*reader, files), c.reads) << c.what;
        if (!c.reads) {
            continue;
        }
        std::vector<std::string> names;
        for (const ImageFile& file : files) {
            names.push_back(file.name);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VTS_01_0.BUP",
                                                   "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_02_0.BUP",
                                                   "VTS_02_0.IFO", "VTS_02_1.VOB"}))
            << c.what;
        VideoTsDisc disc;
        std::string why;
        ASSERT_TRUE(disc.open(std::make_shared<ImageFiles>(reader, files), why)) << c.what << why;
        expectAsListed(disc, listed_, c.what);
    }
}

// A broken information file is read from its backup; without either the disc is refused.
TEST_F(DvdDisc, BrokenInformationFilesFallBackToTheirBackups) {
    const std::string garbage(64, '\x5A');
    const struct {
        const char* what;
        std::vector<std::string> broken;
        size_t titles; // 0: refused
    } cases[] = {
        {"the manager", {"VIDEO_TS.IFO"}, 2},
        {"a title set", {"VTS_02_0.IFO"}, 2},
        {"a title set and its backup", {"VTS_02_0.IFO", "VTS_02_0.BUP"}, 1},
        {"the manager and its backup", {"VIDEO_TS.IFO", "VIDEO_TS.BUP"}, 0},
        {"every title set", {"VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_0.BUP"}, 0},
    };
    for (const auto& c : cases) {
        DiscCopy copy;
        for (const std::string& name : c.broken) {
            copy.overwrite(name, 0, garbage);
        }
        VideoTsDisc disc;
        std::string why;
        ASSERT_EQ(copy.open(disc, why), c.titles > 0) << c.what << ": " << why;
        if (c.titles == 0) {
            EXPECT_FALSE(why.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(disc.titles().size(), c.titles) << c.what;
        if (c.titles == 2) {
            expectAsListed(disc, listed_, c.what);
        }
    }
}

// VOB files end at 1 GB; the next one goes on where it stops. The same title set in two files
// gives the same title bytes.
TEST_F(DvdDisc, TitleSetsGoOnInTheirNextVobFile) {
    VideoTsDisc whole;
    ASSERT_TRUE(openFolder(whole));
    DiscCopy copy;
    const fs::path first = copy.file("VTS_02_1.VOB");
    const uint64_t size = fs::file_size(first);
    const uint64_t cut = size / 2 / kSectorSize * kSectorSize;
    {
        std::ifstream in(first, std::ios::binary);
        std::vector<char> bytes(size);
        in.read(bytes.data(), std::streamsize(size));
        std::ofstream(copy.file("VTS_02_2.VOB"), std::ios::binary)
            .write(bytes.data() + cut, std::streamsize(size - cut));
    }
    fs::resize_file(first, cut);
    VideoTsDisc split;
    std::string why;
    ASSERT_TRUE(copy.open(split, why)) << why;
    expectAsListed(split, listed_, "title set 2 in two VOB files");
    const std::shared_ptr<ByteReader> a = whole.titleBytes(1);
    const std::shared_ptr<ByteReader> b = split.titleBytes(1);
    ASSERT_EQ(a->size(), b->size());
    std::vector<uint8_t> bytesA(size_t(a->size())), bytesB(size_t(b->size()));
    ASSERT_TRUE(a->read(0, bytesA.data(), bytesA.size()));
    ASSERT_TRUE(b->read(0, bytesB.data(), bytesB.size()));
    EXPECT_TRUE(bytesA == bytesB);
}

// The video object units' table out of order (the fuzzer's finding): what breaks the order is
// passed over, the units found lie in their title in order.
TEST_F(DvdDisc, UnitsOutOfOrderArePassedOver) {
    VideoTsDisc whole;
    ASSERT_TRUE(openFolder(whole));
    const std::vector<uint64_t> units = whole.unitStarts(0);
    ASSERT_GT(units.size(), 3u);
    DiscCopy copy;
    uint8_t sector[4];
    ASSERT_TRUE(
        dvd_test::FileBytes::open(copy.file("VTS_01_0.IFO").string())->read(0xE4, sector, 4));
    // The table's third entry made the first's (0).
    for (const char* file : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
        copy.overwrite(file, uint64_t(readBe32(sector)) * kSectorSize + 4 + 2 * 4,
                       std::string(4, '\0'));
    }
    VideoTsDisc disc;
    std::string why;
    ASSERT_TRUE(copy.open(disc, why)) << why;
    std::vector<uint64_t> expected = units;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(disc.unitStarts(0), expected);
}

// Title 2's cells 2 and 3 made an angle block: the second angle's cell does not play, and the
// chapter that started on it starts where playing goes on after the block.
TEST_F(DvdDisc, OnlyTheFirstAngleOfAnAngleBlockPlays) {
    DiscCopy copy;
    std::shared_ptr<ByteReader> ifo = dvd_test::FileBytes::open(copy.file("VTS_02_0.IFO").string());
    uint8_t word[4];
    ASSERT_TRUE(ifo->read(0xCC, word, 4)); // the program chain table's sector
    const uint64_t table = uint64_t(readBe32(word)) * kSectorSize;
    ASSERT_TRUE(ifo->read(table + 8 + 4, word, 4)); // its first chain
    const uint64_t chain = table + readBe32(word);
    ASSERT_TRUE(ifo->read(chain + 0xE8, word, 2)); // the chain's cells
    const uint64_t cells = chain + readBe16(word);
    for (const char* file : {"VTS_02_0.IFO", "VTS_02_0.BUP"}) {
        copy.overwrite(file, cells + 1 * 24, std::string(1, '\x50')); // first cell of a block
        copy.overwrite(file, cells + 2 * 24, std::string(1, '\xD0')); // its last cell
    }
    VideoTsDisc disc;
    std::string why;
    ASSERT_TRUE(copy.open(disc, why)) << why;
    const Title& title = disc.titles()[1];
    ASSERT_EQ(title.cells.size(), 3u);
    EXPECT_EQ(title.lengthMs, 3600);
    EXPECT_EQ(title.chapterStarts, (std::vector<int64_t>{0, 1200, 2400, 2400}));
    VideoTsDisc whole;
    ASSERT_TRUE(openFolder(whole));
    EXPECT_EQ(title.cells[1].firstSector, whole.titles()[1].cells[1].firstSector) << "angle 1";
    EXPECT_EQ(title.cells[2].firstSector, whole.titles()[1].cells[3].firstSector) << "after it";
}

// Cells that point past the end of the VOB files: the title ends where the data does.
TEST_F(DvdDisc, TitleIsCutWhereItsDataEnds) {
    DiscCopy copy;
    const fs::path vob = copy.file("VTS_02_1.VOB");
    const uint64_t size = fs::file_size(vob);
    fs::resize_file(vob, size / 2 / kSectorSize * kSectorSize);
    VideoTsDisc disc;
    std::string why;
    ASSERT_TRUE(copy.open(disc, why)) << why;
    ASSERT_EQ(disc.titles().size(), 2u);
    const Title& cut = disc.titles()[1];
    EXPECT_GT(cut.lengthMs, 1200);
    EXPECT_LT(cut.lengthMs, listed_[1].lengthMs);
    EXPECT_EQ(cut.chapterStarts.size(), size_t(cut.lengthMs > 3600   ? 4
                                               : cut.lengthMs > 2400 ? 3
                                                                     : 2));
    EXPECT_EQ(disc.titleBytes(1)->size(), size / 2 / kSectorSize * kSectorSize -
                                              uint64_t(cut.cells[0].firstSector) * kSectorSize);
    EXPECT_EQ(disc.titles()[0].lengthMs, listed_[0].lengthMs) << "the other title set is whole";
}

// Packets of the video are scrambled (CSS): the disc is refused, and a scrambled packet that
// reaches the filter is padded, not decoded.
TEST_F(DvdDisc, ScrambledDiscIsRefused) {
    DiscCopy copy;
    VideoTsDisc plain;
    ASSERT_TRUE(openFolder(plain));
    const uint64_t first = uint64_t(plain.titles()[0].cells[0].firstSector) * kSectorSize;
    std::vector<uint8_t> pack(kSectorSize);
    size_t scrambledAt = 0;
    for (uint64_t at = first; scrambledAt == 0; at += kSectorSize) {
        ASSERT_TRUE(dvd_test::FileBytes::open(copy.file("VTS_01_1.VOB").string())
                        ->read(at, pack.data(), kSectorSize));
        forEachPacket(pack.data(), [&](int id, uint8_t* packet, size_t, size_t) {
            if (id == 0xE0 && scrambledAt == 0) {
                packet[6] |= 0x10; // PES scrambling control 01
                scrambledAt = size_t(at);
            }
        });
        if (scrambledAt != 0) {
            copy.overwrite("VTS_01_1.VOB", at, std::string(pack.begin(), pack.end()));
        }
    }
    EXPECT_TRUE(packIsScrambled(pack.data()));
    VideoTsDisc disc;
    std::string why;
    EXPECT_FALSE(copy.open(disc, why));
    EXPECT_NE(why.find("scrambled"), std::string::npos) << why;

    filterPack(pack.data(), PackChoice());
    bool video = false;
    forEachPacket(pack.data(),
                  [&](int id, uint8_t*, size_t, size_t) { video = video || id == 0xE0; });
    EXPECT_FALSE(video) << "the scrambled video packet is padding now";
}

// What the source reader is given of a title: its video and the one audio stream chosen, as the
// first stream of its kind; everything else (the other audio, the sub-pictures) padding.
TEST_F(DvdDisc, FilteredPacksKeepTheVideoAndTheChosenAudio) {
    VideoTsDisc disc;
    ASSERT_TRUE(openFolder(disc));
    const struct {
        int title;
        int audio;                    // of the title's streams
        std::map<int, int> presented; // packet id -> whether it is left
    } cases[] = {
        {0, 0, {{0xE0, 1}, {0x180, 1}, {0x181, 0}, {0x120, 0}}},
        {0, 1, {{0xE0, 1}, {0x180, 1}, {0x181, 0}, {0x120, 0}}},
        {1, 0, {{0xE0, 1}, {0xC0, 1}}},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<ByteReader> title = disc.titleBytes(c.title);
        const int chosen = disc.titles()[size_t(c.title)].audio[size_t(c.audio)].packetId;
        std::map<int, int> before, after;
        std::vector<uint8_t> pack(kSectorSize);
        for (uint64_t at = 0; at < title->size(); at += kSectorSize) {
            ASSERT_TRUE(title->read(at, pack.data(), kSectorSize));
            forEachPacket(pack.data(), [&](int id, uint8_t*, size_t, size_t) { ++before[id]; });
            filterPack(pack.data(), PackChoice{true, chosen});
            forEachPacket(pack.data(), [&](int id, uint8_t*, size_t, size_t) { ++after[id]; });
        }
        for (const auto& [id, left] : c.presented) {
            SCOPED_TRACE("title " + std::to_string(c.title + 1) + ", audio " +
                         std::to_string(c.audio + 1) + ", packets " + std::to_string(id));
            EXPECT_GT(before[id], 0) << "the disc has them";
            EXPECT_EQ(after[id] > 0, left == 1);
        }
        // The chosen stream's packets are all there, under the first id of their kind.
        const int first = chosen >= 0x100 ? 0x180 : 0xC0;
        EXPECT_EQ(after[first], before[chosen]);
        EXPECT_EQ(after[0xE0], before[0xE0]) << "every video packet stays";
    }
}

// The sub-picture stream decoded from the title's packs is the image spumux was given: a white
// frame 10 pixels wide around black, from 0.2 s to 2.2 s.
TEST_F(DvdDisc, SubpicturesDecodeToTheImageAtTheirTimes) {
    VideoTsDisc disc;
    ASSERT_TRUE(openFolder(disc));
    const Title& title = disc.titles()[0];
    int64_t start = 0;
    ASSERT_TRUE(titleStartPts(*disc.titleBytes(0), start));
    const auto ptsAt = [&](int64_t ms) { return start + ms * kPtsPerSecond / 1000; };
    SubpictureTrack track(disc.titleBytes(0), disc.unitStarts(0), title.subpictures[0].stream,
                          title.palette);
    const struct {
        int64_t ms;
        bool shows;
    } times[] = {{100, false}, {300, true}, {1500, true}, {2150, true}, {2300, false}};
    for (const auto& t : times) {
        const SubpictureUnit* unit = track.at(ptsAt(t.ms));
        ASSERT_EQ(unit != nullptr, t.shows) << "at " << t.ms << " ms";
        if (unit == nullptr) {
            continue;
        }
        ASSERT_GE(unit->x, 0);
        const auto pixel = [&](int x, int y) {
            return unit->pixels[size_t(y - unit->y) * size_t(unit->width) + size_t(x - unit->x)];
        };
        ASSERT_TRUE(unit->x <= 260 && unit->x + unit->width >= 460 && unit->y <= 440 &&
                    unit->y + unit->height >= 500)
            << "area " << unit->x << "," << unit->y << " " << unit->width << "x" << unit->height;
        EXPECT_EQ(pixel(265, 470), 0xFFFFFFFFu) << "the white frame";
        EXPECT_EQ(pixel(360, 445), 0xFFFFFFFFu);
        EXPECT_EQ(pixel(360, 470) >> 24, 0xFFu) << "the black inside is opaque";
        EXPECT_LT(pixel(360, 470) & 0xFFFFFF, 0x101010u);
        if (unit->x < 259) {
            EXPECT_EQ(pixel(259, 470) >> 24, 0u) << "clear outside";
        }
    }
    // Back to the start: the track reads again from there.
    track.moveTo(ptsAt(0));
    EXPECT_EQ(track.at(ptsAt(100)), nullptr);
    track.moveTo(ptsAt(1000));
    EXPECT_NE(track.at(ptsAt(1000)), nullptr) << "showing since 0.2 s, before the seek's time";
}

} // namespace
