#include "nuvaro/dvd/video_ts.h"

#include "nuvaro/dvd/pack_filter.h"

#include <algorithm>
#include <cstdio>

namespace nuvaro::dvd {
namespace {

// Information files are small (a few hundred kilobytes on a long disc).
constexpr uint64_t kMaxIfoBytes = 16 << 20;
// Packs looked at for scrambling: from the start of the first cells of each title set.
constexpr int kCheckedCells = 4;
constexpr int kCheckedSectors = 16;

bool readWhole(DiscFiles& files, const std::string& name, std::vector<uint8_t>& bytes) {
    const std::shared_ptr<ByteReader> file = files.open(name);
    if (file == nullptr || file->size() > kMaxIfoBytes) {
        return false;
    }
    bytes.resize(size_t(file->size()));
    return file->read(0, bytes.data(), bytes.size());
}

// The information file, or its backup when the file does not read.
template <class Record, class Parse>
bool readInformation(DiscFiles& files, const std::string& stem, Record& record, Parse parse,
                     std::string& why) {
    std::vector<uint8_t> bytes;
    std::string first;
    if (readWhole(files, stem + ".IFO", bytes) && parse(bytes, record, first)) {
        return true;
    }
    std::string second;
    if (readWhole(files, stem + ".BUP", bytes) && parse(bytes, record, second)) {
        return true;
    }
    why = stem + ": " + (first.empty() ? std::string("not readable") : first);
    return false;
}

bool skippedAngle(const CellPlayback& cell) {
    return cell.block == CellBlock::AngleMiddle || cell.block == CellBlock::AngleLast;
}

// The title's cells and chapters from the set's chapter table.
bool assemble(const TitleEntry& entry, const TitleSet& set, Title& title) {
    if (size_t(entry.titleSetTitle) > set.titles.size()) {
        return false;
    }
    const std::vector<PartOfTitle>& parts = set.titles[size_t(entry.titleSetTitle - 1)];
    // Per chain placed: the cell number each of its cells has in the title (-1 not placed).
    std::map<int, std::vector<int>> placed;
    std::vector<int> chapterCells;
    for (const PartOfTitle& part : parts) {
        if (part.chain < 1 || size_t(part.chain) > set.chains.size()) {
            return false;
        }
        const ProgramChain& chain = set.chains[size_t(part.chain - 1)];
        if (part.program < 1 || size_t(part.program) > chain.programs.size()) {
            return false;
        }
        const int entryCell = chain.programs[size_t(part.program - 1)];
        auto found = placed.find(part.chain);
        if (found == placed.end()) {
            if (title.cells.empty()) {
                std::copy(std::begin(chain.palette), std::end(chain.palette), title.palette);
                title.fps = chain.time.fps;
                for (size_t i = 0; i < set.audio.size(); ++i) {
                    if (chain.audio[i].available) {
                        title.audio.push_back({set.audio[i], audioPacketId(set.audio[i].coding,
                                                                           chain.audio[i].stream)});
                    }
                }
                for (size_t i = 0; i < set.subpictures.size(); ++i) {
                    const ProgramChain::SubpictureControl& control = chain.subpictures[i];
                    if (control.available) {
                        title.subpictures.push_back(
                            {set.subpictures[i].language,
                             set.video.wide ? control.wide : control.fourByThree});
                    }
                }
            }
            // The chain plays from the first program a chapter names to its last cell; each
            // skipped cell maps to the next one that plays.
            std::vector<int> numbers(chain.cells.size() + 1, -1);
            for (size_t c = size_t(entryCell - 1); c < chain.cells.size(); ++c) {
                numbers[c] = int(title.cells.size());
                if (!skippedAngle(chain.cells[c])) {
                    const CellPlayback& cell = chain.cells[c];
                    title.cells.push_back({cell.firstSector, cell.lastSector, cell.time.ms});
                }
            }
            numbers[chain.cells.size()] = int(title.cells.size());
            found = placed.emplace(part.chain, numbers).first;
        }
        int cell = found->second[size_t(entryCell - 1)];
        if (cell < 0) {
            cell = found->second[size_t(std::find_if(found->second.begin(), found->second.end(),
                                                     [](int n) { return n >= 0; }) -
                                        found->second.begin())];
        }
        // Chapters go forward.
        if (!chapterCells.empty() && cell < chapterCells.back()) {
            cell = chapterCells.back();
        }
        chapterCells.push_back(cell);
    }
    int64_t ms = 0;
    size_t next = 0;
    for (size_t c = 0; c <= title.cells.size(); ++c) {
        while (next < chapterCells.size() && size_t(chapterCells[next]) == c) {
            title.chapterStarts.push_back(ms);
            ++next;
        }
        if (c < title.cells.size()) {
            ms += title.cells[c].ms;
        }
    }
    title.lengthMs = ms;
    title.angles = entry.angles;
    title.titleSet = entry.titleSet;
    title.video = set.video;
    return !title.cells.empty() && !title.chapterStarts.empty();
}

// Cells past the end of the VOB files are dropped, one across it is cut (its time in the same
// proportion), and so are the chapters that started in what is gone.
void cutToData(Title& title, uint64_t size) {
    for (size_t c = 0; c < title.cells.size(); ++c) {
        TitleCell& cell = title.cells[c];
        const uint64_t start = uint64_t(cell.firstSector) * kSectorSize;
        const uint64_t end = (uint64_t(cell.lastSector) + 1) * kSectorSize;
        if (end <= size) {
            continue;
        }
        const uint64_t sectors = start < size ? (size - start) / kSectorSize : 0;
        if (sectors > 0) {
            cell.ms =
                int64_t(double(cell.ms) * double(sectors * kSectorSize) / double(end - start));
            cell.lastSector = uint32_t(cell.firstSector + sectors - 1);
            ++c;
        }
        title.cells.resize(c);
        break;
    }
    title.lengthMs = 0;
    for (const TitleCell& cell : title.cells) {
        title.lengthMs += cell.ms;
    }
    while (title.chapterStarts.size() > 1 && title.chapterStarts.back() >= title.lengthMs) {
        title.chapterStarts.pop_back();
    }
}

bool scrambledSet(ByteReader& vobs, const std::vector<Title>& titles, int set) {
    uint8_t pack[kSectorSize];
    int cells = 0;
    for (const Title& title : titles) {
        for (size_t c = 0; title.titleSet == set && c < title.cells.size() && cells < kCheckedCells;
             ++c, ++cells) {
            const TitleCell& cell = title.cells[c];
            for (uint32_t s = 0; s < kCheckedSectors && cell.firstSector + s <= cell.lastSector;
                 ++s) {
                if (vobs.read((uint64_t(cell.firstSector) + s) * kSectorSize, pack, kSectorSize) &&
                    packIsScrambled(pack)) {
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

std::string setFileName(int set, int part, const char* extension) {
    char name[16];
    std::snprintf(name, sizeof name, "VTS_%02d_%d.%s", set % 100, part % 10, extension);
    return name;
}

bool VideoTsDisc::open(std::shared_ptr<DiscFiles> files, std::string& why) {
    files_ = std::move(files);
    titles_.clear();
    sets_.clear();
    VideoManager manager;
    if (!readInformation(*files_, "VIDEO_TS", manager, parseVideoManager, why)) {
        return false;
    }
    std::map<int, TitleSet> sets;
    std::map<int, bool> unreadable;
    std::vector<Title> titles;
    for (const TitleEntry& entry : manager.titles) {
        if (unreadable[entry.titleSet]) {
            continue;
        }
        auto set = sets.find(entry.titleSet);
        if (set == sets.end()) {
            TitleSet read;
            const std::string stem = setFileName(entry.titleSet, 0, "IFO");
            if (!readInformation(*files_, stem.substr(0, stem.size() - 4), read, parseTitleSet,
                                 why)) {
                unreadable[entry.titleSet] = true;
                continue;
            }
            set = sets.emplace(entry.titleSet, std::move(read)).first;
        }
        Title title;
        if (assemble(entry, set->second, title)) {
            titles.push_back(std::move(title));
        }
    }
    for (auto& [number, set] : sets) {
        std::vector<Piece> pieces;
        for (int part = 1; part <= 9; ++part) {
            std::shared_ptr<ByteReader> vob = files_->open(setFileName(number, part, "VOB"));
            if (vob == nullptr) {
                break;
            }
            pieces.push_back({vob, {0, vob->size()}});
        }
        Set joined{std::make_shared<JoinedBytes>(std::move(pieces)), set.vobuSectors};
        if (scrambledSet(*joined.vobs, titles, number)) {
            why = "the disc is scrambled (CSS)";
            return false;
        }
        sets_.emplace(number, std::move(joined));
    }
    for (Title& title : titles) {
        cutToData(title, sets_.at(title.titleSet).vobs->size());
        if (!title.cells.empty()) {
            titles_.push_back(std::move(title));
        }
    }
    if (titles_.empty()) {
        if (why.empty()) {
            why = "no title of the disc can be played";
        }
        return false;
    }
    return true;
}

std::shared_ptr<ByteReader> VideoTsDisc::titleBytes(int title) const {
    const Title& t = titles_[size_t(title)];
    const std::shared_ptr<ByteReader>& vobs = sets_.at(t.titleSet).vobs;
    std::vector<Piece> pieces;
    for (const TitleCell& cell : t.cells) {
        const uint64_t start = uint64_t(cell.firstSector) * kSectorSize;
        pieces.push_back({vobs, {start, (uint64_t(cell.lastSector) + 1) * kSectorSize - start}});
    }
    return std::make_shared<JoinedBytes>(std::move(pieces));
}

std::vector<uint64_t> VideoTsDisc::unitStarts(int title) const {
    const Title& t = titles_[size_t(title)];
    const std::vector<uint32_t>& units = sets_.at(t.titleSet).vobuSectors;
    std::vector<uint64_t> starts;
    uint64_t cellStart = 0;
    for (const TitleCell& cell : t.cells) {
        auto unit = std::lower_bound(units.begin(), units.end(), cell.firstSector);
        for (; unit != units.end() && *unit <= cell.lastSector; ++unit) {
            starts.push_back(cellStart + uint64_t(*unit - cell.firstSector) * kSectorSize);
        }
        cellStart += (uint64_t(cell.lastSector) - cell.firstSector + 1) * kSectorSize;
    }
    return starts;
}

} // namespace nuvaro::dvd
