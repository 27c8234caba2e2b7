// One sub-picture stream of a title, read from the title's bytes a little ahead of the picture
// (the packets of the other streams are passed over) and decoded unit by unit.
#pragma once

#include "nuvaro/dvd/byte_reader.h"
#include "nuvaro/dvd/sub_picture.h"

#include <deque>
#include <memory>
#include <vector>

namespace nuvaro::dvd {

class SubpictureTrack {
  public:
    // unitStarts: where the title's video object units start (VideoTsDisc::unitStarts), for
    // finding a time without reading everything before it.
    SubpictureTrack(std::shared_ptr<ByteReader> title, std::vector<uint64_t> unitStarts, int stream,
                    const uint32_t palette[16]);

    // The unit showing at pts (90 kHz), reading on as far as that needs; null when none shows.
    const SubpictureUnit* at(int64_t pts);
    // Reading starts again a little before pts: after a seek, or when the stream is turned on.
    void moveTo(int64_t pts);

  private:
    bool readPack();
    int64_t unitPts(size_t unit);

    std::shared_ptr<ByteReader> title_;
    std::vector<uint64_t> unitStarts_;
    int substream_;
    uint32_t palette_[16];
    uint64_t next_ = 0;    // the next pack to read
    int64_t readPts_ = -1; // the latest time stamp read
    SubpictureAssembler assembler_;
    std::deque<SubpictureUnit> units_; // in the order they start
};

// The time stamp the title's first picture shows at: the first video object unit's start.
bool titleStartPts(ByteReader& title, int64_t& pts);

} // namespace nuvaro::dvd
