#include "nuvaro/dvd/ifo.h"

#include "nuvaro/dvd/byte_reader.h"

namespace nuvaro::dvd {
namespace {

// Bounds of the tables, as the format allows them.
constexpr int kMaxTitles = 99;
constexpr int kMaxChapters = 999;
constexpr int kMaxChains = 999;

class Table {
  public:
    explicit Table(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    bool has(uint64_t at, uint64_t size) const {
        return at <= bytes_.size() && size <= bytes_.size() - at;
    }
    uint8_t u8(size_t at) const { return bytes_[at]; }
    uint16_t u16(size_t at) const { return readBe16(bytes_.data() + at); }
    uint32_t u32(size_t at) const { return readBe32(bytes_.data() + at); }
    const uint8_t* at(size_t at) const { return bytes_.data() + at; }
    size_t size() const { return bytes_.size(); }
    // The byte offset of a table given by its sector number at `at`, when its first `size`
    // bytes are in the file.
    bool sectorTable(size_t at, size_t size, size_t& start) const {
        const uint64_t offset = uint64_t(u32(at)) * kSectorSize;
        if (u32(at) == 0 || !has(offset, size)) {
            return false;
        }
        start = size_t(offset);
        return true;
    }

  private:
    const std::vector<uint8_t>& bytes_;
};

bool fail(std::string& why, const std::string& reason) {
    why = reason;
    return false;
}

int bcd(uint8_t byte) {
    return (byte >> 4) * 10 + (byte & 0x0F);
}

std::string languageAt(const Table& t, size_t at) {
    const uint8_t a = t.u8(at), b = t.u8(at + 1);
    const auto letter = [](uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(a) || !letter(b)) {
        return std::string();
    }
    return std::string{char(a | 0x20), char(b | 0x20)};
}

VideoAttributes videoAttributes(const Table& t, size_t at) {
    const uint8_t a = t.u8(at), b = t.u8(at + 1);
    VideoAttributes video;
    video.mpeg2 = (a >> 6) == 1;
    video.pal = ((a >> 4) & 3) == 1;
    video.wide = ((a >> 2) & 3) == 3;
    video.panScanPermitted = video.wide && !(a & 0x02);
    video.letterboxPermitted = video.wide && !(a & 0x01);
    video.line21First = b & 0x80;
    video.line21Second = b & 0x40;
    video.letterboxed = b & 0x04;
    video.film = b & 0x01;
    const int line = video.pal ? 576 : 480;
    switch ((b >> 3) & 7) {
    case 1:
        video.width = 704;
        video.height = line;
        break;
    case 2:
        video.width = 352;
        video.height = line;
        break;
    case 3:
        video.width = 352;
        video.height = line / 2;
        break;
    default:
        video.width = 720;
        video.height = line;
        break;
    }
    return video;
}

AudioAttributes audioAttributes(const Table& t, size_t at) {
    AudioAttributes audio;
    const uint8_t a = t.u8(at), b = t.u8(at + 1);
    switch (a >> 5) {
    case 0:
        audio.coding = AudioCoding::Ac3;
        break;
    case 2:
        audio.coding = AudioCoding::Mpeg1;
        break;
    case 3:
        audio.coding = AudioCoding::Mpeg2;
        break;
    case 4:
        audio.coding = AudioCoding::Lpcm;
        break;
    case 6:
        audio.coding = AudioCoding::Dts;
        break;
    default:
        audio.coding = AudioCoding::Other;
        break;
    }
    audio.sampleRate = ((b >> 4) & 3) == 1 ? 96000 : 48000;
    audio.channels = (b & 7) + 1;
    if (((a >> 2) & 3) == 1) {
        audio.language = languageAt(t, at + 2);
    }
    return audio;
}

bool parseChain(const Table& t, uint64_t start, ProgramChain& chain, std::string& why) {
    if (!t.has(start, 0xEC)) {
        return fail(why, "a program chain lies outside the file");
    }
    const size_t o = size_t(start);
    const int programs = t.u8(o + 2);
    const int cells = t.u8(o + 3);
    chain.time = decodePlaybackTime(t.at(o + 4));
    for (int i = 0; i < 8; ++i) {
        const uint16_t control = t.u16(o + 0x0C + 2 * size_t(i));
        chain.audio[i].available = control & 0x8000;
        chain.audio[i].stream = (control >> 8) & 7;
    }
    for (int i = 0; i < 32; ++i) {
        const size_t at = o + 0x1C + 4 * size_t(i);
        chain.subpictures[i].available = t.u8(at) & 0x80;
        chain.subpictures[i].fourByThree = t.u8(at) & 0x1F;
        chain.subpictures[i].wide = t.u8(at + 1) & 0x1F;
        chain.subpictures[i].letterbox = t.u8(at + 2) & 0x1F;
        chain.subpictures[i].panScan = t.u8(at + 3) & 0x1F;
    }
    for (int i = 0; i < 16; ++i) {
        chain.palette[i] = t.u32(o + 0xA4 + 4 * size_t(i)) & 0xFFFFFF;
    }
    if (cells == 0) {
        return true; // a chain with nothing to play
    }
    const size_t programMap = o + t.u16(o + 0xE6);
    const size_t cellTable = o + t.u16(o + 0xE8);
    if (!t.has(programMap, size_t(programs)) || !t.has(cellTable, 24 * size_t(cells))) {
        return fail(why, "a program chain's tables lie outside the file");
    }
    for (int p = 0; p < programs; ++p) {
        const int first = t.u8(programMap + size_t(p));
        if (first < 1 || first > cells) {
            return fail(why, "a program starts at a cell the chain does not have");
        }
        chain.programs.push_back(first);
    }
    for (int c = 0; c < cells; ++c) {
        const size_t at = cellTable + 24 * size_t(c);
        CellPlayback cell;
        const uint8_t flags = t.u8(at);
        const bool angleBlock = ((flags >> 4) & 3) == 1;
        const int mode = flags >> 6;
        cell.block = !angleBlock || mode == 0 ? CellBlock::None
                     : mode == 1              ? CellBlock::AngleFirst
                     : mode == 2              ? CellBlock::AngleMiddle
                                              : CellBlock::AngleLast;
        cell.stcDiscontinuity = flags & 0x02;
        cell.time = decodePlaybackTime(t.at(at + 4));
        cell.firstSector = t.u32(at + 8);
        cell.lastSector = t.u32(at + 20);
        if (cell.lastSector < cell.firstSector) {
            return fail(why, "a cell ends before it starts");
        }
        chain.cells.push_back(cell);
    }
    return true;
}

bool parsePartsOfTitles(const Table& t, TitleSet& set, std::string& why) {
    size_t o = 0;
    if (!t.sectorTable(0xC8, 8, o)) {
        return fail(why, "no chapter table");
    }
    const int titles = t.u16(o);
    const uint64_t end = uint64_t(o) + t.u32(o + 4) + 1; // the table's last byte, inclusive
    if (titles < 1 || titles > kMaxTitles || !t.has(o, 8 + 4 * size_t(titles)) || end > t.size()) {
        return fail(why, "the chapter table is broken");
    }
    for (int i = 0; i < titles; ++i) {
        const uint64_t from = o + uint64_t(t.u32(o + 8 + 4 * size_t(i)));
        const uint64_t to = i + 1 < titles ? o + uint64_t(t.u32(o + 12 + 4 * size_t(i))) : end;
        if (from < o + 8 + 4 * uint64_t(titles) || to < from || to > end ||
            (to - from) / 4 > uint64_t(kMaxChapters)) {
            return fail(why, "a title's chapters lie outside the chapter table");
        }
        std::vector<PartOfTitle> parts;
        for (uint64_t at = from; at + 4 <= to; at += 4) {
            parts.push_back({t.u16(size_t(at)), t.u16(size_t(at) + 2)});
        }
        set.titles.push_back(parts);
    }
    return true;
}

bool parseChains(const Table& t, TitleSet& set, std::string& why) {
    size_t o = 0;
    if (!t.sectorTable(0xCC, 8, o)) {
        return fail(why, "no program chain table");
    }
    const int chains = t.u16(o);
    if (chains < 1 || chains > kMaxChains || !t.has(o + 8, 8 * size_t(chains))) {
        return fail(why, "the program chain table is broken");
    }
    for (int i = 0; i < chains; ++i) {
        ProgramChain chain;
        if (!parseChain(t, uint64_t(o) + t.u32(o + 8 + 8 * size_t(i) + 4), chain, why)) {
            return false;
        }
        set.chains.push_back(std::move(chain));
    }
    return true;
}

void parseUnitStarts(const Table& t, TitleSet& set) {
    size_t o = 0;
    if (!t.sectorTable(0xE4, 4, o)) {
        return; // optional for playing: without it sub-pictures are read from a cell's start
    }
    const uint64_t end = uint64_t(o) + t.u32(o) + 1;
    for (uint64_t at = o + 4; at + 4 <= end && at + 4 <= t.size(); at += 4) {
        // In the order of the VOB files; an entry out of that order is passed over.
        const uint32_t sector = t.u32(size_t(at));
        if (set.vobuSectors.empty() || sector > set.vobuSectors.back()) {
            set.vobuSectors.push_back(sector);
        }
    }
}

} // namespace

PlaybackTime decodePlaybackTime(const uint8_t* b) {
    PlaybackTime time;
    time.fps = (b[3] >> 6) == 3 ? 30 : 25;
    const int64_t seconds = (int64_t(bcd(b[0])) * 60 + bcd(b[1])) * 60 + bcd(b[2]);
    const int64_t frames = bcd(b[3] & 0x3F);
    // 30 stands for NTSC's 29.97 frames a second.
    time.ms = seconds * 1000 + (time.fps == 30 ? frames * 1001 / 30 : frames * 40);
    return time;
}

bool parseVideoManager(const std::vector<uint8_t>& ifo, VideoManager& manager, std::string& why) {
    manager = VideoManager();
    const Table t(ifo);
    if (!t.has(0, 0x100) ||
        std::string(reinterpret_cast<const char*>(t.at(0)), 12) != "DVDVIDEO-VMG") {
        return fail(why, "not a video manager");
    }
    manager.titleSets = t.u16(0x3E);
    size_t o = 0;
    if (manager.titleSets < 1 || manager.titleSets > kMaxTitles || !t.sectorTable(0xC4, 8, o)) {
        return fail(why, "no title table");
    }
    const int titles = t.u16(o);
    if (titles < 1 || titles > kMaxTitles || !t.has(o + 8, 12 * size_t(titles))) {
        return fail(why, "the title table is broken");
    }
    for (int i = 0; i < titles; ++i) {
        const size_t at = o + 8 + 12 * size_t(i);
        TitleEntry title;
        title.angles = t.u8(at + 1);
        title.chapters = t.u16(at + 2);
        title.titleSet = t.u8(at + 6);
        title.titleSetTitle = t.u8(at + 7);
        if (title.titleSet < 1 || title.titleSet > manager.titleSets || title.titleSetTitle < 1 ||
            title.chapters < 1 || title.chapters > kMaxChapters || title.angles < 1 ||
            title.angles > 9) {
            return fail(why, "title " + std::to_string(i + 1) + " is broken");
        }
        manager.titles.push_back(title);
    }
    return true;
}

bool parseTitleSet(const std::vector<uint8_t>& ifo, TitleSet& set, std::string& why) {
    set = TitleSet();
    const Table t(ifo);
    if (!t.has(0, 0x400) ||
        std::string(reinterpret_cast<const char*>(t.at(0)), 12) != "DVDVIDEO-VTS") {
        return fail(why, "not a title set");
    }
    set.video = videoAttributes(t, 0x200);
    const int audio = t.u16(0x202);
    const int subpictures = t.u16(0x254);
    if (audio > 8 || subpictures > 32) {
        return fail(why, "more streams than a title set can have");
    }
    for (int i = 0; i < audio; ++i) {
        set.audio.push_back(audioAttributes(t, 0x204 + 8 * size_t(i)));
    }
    for (int i = 0; i < subpictures; ++i) {
        const size_t at = 0x256 + 6 * size_t(i);
        SubpictureAttributes attributes;
        if ((t.u8(at) & 3) == 1) {
            attributes.language = languageAt(t, at + 2);
        }
        set.subpictures.push_back(attributes);
    }
    if (!parsePartsOfTitles(t, set, why) || !parseChains(t, set, why)) {
        return false;
    }
    parseUnitStarts(t, set);
    return true;
}

} // namespace nuvaro::dvd
