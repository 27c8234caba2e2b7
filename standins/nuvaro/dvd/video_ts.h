// A DVD-Video disc as the navigator plays it: its titles in the order of the disc's title
// table, each with its cells (what plays, in order), chapters, length and streams, and the
// title's cells as one run of bytes across its title set's VOB files. The disc's own menus and
// commands are not read: titles play from their first cell to their last.
//
// - A title's cells are those of its program chains, in the order its chapters name them; of
//   an angle block only the first angle's cell plays.
// - A title whose cells reach past the end of its VOB files is cut where the data ends.
// - An information file that does not read is read from its backup (.BUP); a disc whose video
//   manager neither describes, or whose titles none can be read, is refused, as is a disc with
//   scrambled (CSS) packs.
#pragma once

#include "nuvaro/dvd/byte_reader.h"
#include "nuvaro/dvd/ifo.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nuvaro::dvd {

struct AudioStream {
    AudioAttributes attributes;
    int packetId = 0; // audioPacketId of pack_filter.h
};

struct SubpictureStream {
    std::string language;
    int stream = 0; // the packets' substream is 0x20 + stream
};

struct TitleCell {
    uint32_t firstSector = 0; // of the title set's VOB files
    uint32_t lastSector = 0;  // inclusive
    int64_t ms = 0;
};

struct Title {
    int titleSet = 0;
    int angles = 1;
    VideoAttributes video;
    int fps = 25;
    std::vector<AudioStream> audio;
    std::vector<SubpictureStream> subpictures;
    uint32_t palette[16] = {}; // 0x00YYCrCb each
    std::vector<TitleCell> cells;
    std::vector<int64_t> chapterStarts; // from the title's start; the first is 0
    int64_t lengthMs = 0;
};

class VideoTsDisc {
  public:
    // False, with why, when the disc is refused (see above).
    bool open(std::shared_ptr<DiscFiles> files, std::string& why);

    const std::vector<Title>& titles() const { return titles_; }
    // The title's cells as one run of bytes, in the order they play.
    std::shared_ptr<ByteReader> titleBytes(int title) const;
    // Where the title's video object units start in titleBytes, in order.
    std::vector<uint64_t> unitStarts(int title) const;

  private:
    struct Set {
        std::shared_ptr<ByteReader> vobs; // VTS_nn_1.VOB, _2, ... as one
        std::vector<uint32_t> vobuSectors;
    };

    std::shared_ptr<DiscFiles> files_;
    std::vector<Title> titles_;
    std::map<int, Set> sets_;
};

// The name of a title set's file: setFileName(3, 0, "IFO") is "VTS_03_0.IFO".
std::string setFileName(int set, int part, const char* extension);

} // namespace nuvaro::dvd
