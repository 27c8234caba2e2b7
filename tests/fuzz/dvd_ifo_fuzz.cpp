// A DVD-Video disc's information files and the start of its VOB files, read as the navigator
// reads a VIDEO_TS folder: the manager, two title sets (each with its backup copy as the same
// bytes), their titles assembled from cells and chapters, cut to the VOB data there is; then the
// rules of dvd_checks.h on what was taken. Input: parts of a 16-bit little-endian length each,
// in the order VIDEO_TS.IFO, VTS_01_0.IFO, VTS_02_0.IFO, VTS_01_1.VOB, VTS_02_1.VOB.
#include "dvd_checks.h"

#include "nuvaro/dvd/byte_reader.h"
#include "nuvaro/dvd/ifo.h"

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nuvaro::dvd;

class MemoryFiles final : public DiscFiles {
  public:
    std::map<std::string, std::vector<uint8_t>> files;
    std::shared_ptr<ByteReader> open(const std::string& name) override {
        const auto found = files.find(name);
        return found == files.end() ? nullptr : std::make_shared<MemoryBytes>(found->second);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"VIDEO_TS", "VTS_01_0", "VTS_02_0", "VTS_01_1.VOB",
                                         "VTS_02_1.VOB"};
    auto files = std::make_shared<MemoryFiles>();
    size_t at = 0;
    for (const char* name : kNames) {
        if (at + 2 > size) {
            break;
        }
        const size_t length = size_t(data[at] | data[at + 1] << 8);
        at += 2;
        const size_t taken = length < size - at ? length : size - at;
        const std::vector<uint8_t> bytes(data + at, data + at + taken);
        at += taken;
        const std::string stem = name;
        if (stem.find('.') != std::string::npos) {
            files->files[stem] = bytes;
        } else {
            files->files[stem + ".IFO"] = bytes;
            files->files[stem + ".BUP"] = bytes;
        }
    }

    VideoManager manager;
    std::string why;
    if (!parseVideoManager(files->files["VIDEO_TS.IFO"], manager, why)) {
        FUZZ_CHECK(!why.empty(), "a refused manager says why");
    }
    for (const char* set : {"VTS_01_0.IFO", "VTS_02_0.IFO"}) {
        TitleSet titleSet;
        why.clear();
        if (!parseTitleSet(files->files[set], titleSet, why)) {
            FUZZ_CHECK(!why.empty(), "a refused title set says why");
            continue;
        }
        for (const ProgramChain& chain : titleSet.chains) {
            for (int first : chain.programs) {
                FUZZ_CHECK(first >= 1 && size_t(first) <= chain.cells.size(),
                           "a program starts at a cell of its chain");
            }
        }
    }

    VideoTsDisc disc;
    why.clear();
    if (!disc.open(files, why)) {
        FUZZ_CHECK(!why.empty(), "a refused disc says why");
        return 0;
    }
    dvd_fuzz::checkDisc(disc);
    return 0;
}
