// The information files of a DVD-Video disc, as they are stored: VIDEO_TS.IFO (the video
// manager: which titles the disc has and where they are) and VTS_nn_0.IFO (a title set: its
// program chains, their cells and chapters, its video, audio and sub-picture streams). Each has a
// backup copy, the .BUP of the same name. Big-endian throughout; every table is checked against
// the file's size before it is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nuvaro::dvd {

// One entry of the manager's title table.
struct TitleEntry {
    int angles = 1;
    int chapters = 0;
    int titleSet = 0;      // 1..99
    int titleSetTitle = 0; // the title's number within its title set, 1..
};

struct VideoManager {
    int titleSets = 0;
    std::vector<TitleEntry> titles;
};

struct VideoAttributes {
    bool mpeg2 = true;
    bool pal = false;
    bool wide = false; // 16:9, else 4:3
    bool panScanPermitted = false;
    bool letterboxPermitted = false;
    bool line21First = false;
    bool line21Second = false;
    int width = 720;
    int height = 480;
    bool letterboxed = false;
    bool film = false;
};

enum class AudioCoding { Ac3, Mpeg1, Mpeg2, Lpcm, Dts, Other };

struct AudioAttributes {
    AudioCoding coding = AudioCoding::Ac3;
    int channels = 2;
    int sampleRate = 48000;
    std::string language; // two letters (ISO 639), or empty
};

struct SubpictureAttributes {
    std::string language;
};

// How long a cell or a chain plays: hours, minutes, seconds and frames as binary-coded decimal,
// the frame rate in the frames byte's top two bits.
struct PlaybackTime {
    int64_t ms = 0;
    int fps = 25;
};
PlaybackTime decodePlaybackTime(const uint8_t* bcd);

enum class CellBlock { None, AngleFirst, AngleMiddle, AngleLast };

struct CellPlayback {
    CellBlock block = CellBlock::None;
    bool stcDiscontinuity = false;
    PlaybackTime time;
    uint32_t firstSector = 0; // of the title set's title VOBs
    uint32_t lastSector = 0;  // the cell's last sector, inclusive
};

struct ProgramChain {
    PlaybackTime time;
    // Per audio and sub-picture stream of the title set: available in this chain, and which
    // stream of the packs it is (audio 0..7; sub-pictures 0..31 for 4:3, wide, letterbox and
    // pan-scan display).
    struct AudioControl {
        bool available = false;
        int stream = 0;
    };
    struct SubpictureControl {
        bool available = false;
        int fourByThree = 0;
        int wide = 0;
        int letterbox = 0;
        int panScan = 0;
    };
    AudioControl audio[8];
    SubpictureControl subpictures[32];
    uint32_t palette[16] = {}; // 0x00YYCrCb each
    std::vector<int> programs; // each program's first cell, 1-based
    std::vector<CellPlayback> cells;
};

// A chapter ("part of title"): where it starts.
struct PartOfTitle {
    int chain = 0;   // 1-based program chain
    int program = 0; // 1-based program of that chain
};

struct TitleSet {
    VideoAttributes video;
    std::vector<AudioAttributes> audio;
    std::vector<SubpictureAttributes> subpictures;
    std::vector<ProgramChain> chains;
    std::vector<std::vector<PartOfTitle>> titles; // chapters of each title of the set
    std::vector<uint32_t> vobuSectors;            // where each video object unit starts, rising
};

// False, with why, when the bytes are no such file or a table of it lies outside them.
bool parseVideoManager(const std::vector<uint8_t>& ifo, VideoManager& manager, std::string& why);
bool parseTitleSet(const std::vector<uint8_t>& ifo, TitleSet& set, std::string& why);

} // namespace nuvaro::dvd
