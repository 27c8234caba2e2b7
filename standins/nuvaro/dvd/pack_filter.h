// The packs of a title as Media Foundation's source reader is given them. Measured under Wine
// (GStreamer's program stream demuxer behind the reader): a program stream with a sub-picture
// stream does not open at all, and of several audio streams each one the reader offers plays
// the first. So the reader sees the video and the one audio stream chosen, as the first of its
// kind; every other packet becomes padding, which demuxers skip. A scrambled packet (CSS) is
// padded too: it would decode as noise.
#pragma once

#include "nuvaro/dvd/byte_reader.h"
#include "nuvaro/dvd/ifo.h"

#include <cstdint>
#include <memory>

namespace nuvaro::dvd {

// Which packets of a pack to keep.
struct PackChoice {
    bool video = true;
    // The audio stream kept (audioPacketId), or 0 for none.
    int audio = 0;
};

// The packets of an audio stream: private stream 1's substream (0x100 | 0x80..) for AC-3, DTS
// and LPCM, the stream id (0xC0..) for MPEG audio.
int audioPacketId(AudioCoding coding, int stream);

// Rewrites one 2048-byte pack as the choice says.
void filterPack(uint8_t* pack, const PackChoice& choice);

// A title's bytes with every whole pack filtered as the choice says. Not for use by several
// threads at once (each reader has its own); the title's bytes may be.
class FilteredPacks final : public ByteReader {
  public:
    FilteredPacks(std::shared_ptr<ByteReader> title, const PackChoice& choice)
        : title_(std::move(title)), choice_(choice) {}

    uint64_t size() const override { return title_->size(); }
    bool read(uint64_t offset, void* out, size_t size) override;

  private:
    bool loadPack(uint64_t pack);

    std::shared_ptr<ByteReader> title_;
    PackChoice choice_;
    uint64_t loaded_ = UINT64_MAX; // the pack in pack_
    uint8_t pack_[kSectorSize];
};

// True when a packet of the pack is scrambled.
bool packIsScrambled(const uint8_t* pack);

// Calls use(id, packet, size, payloadOffset) for each packet of a 2048-byte pack (changeable
// through packet when pack is): id is the
// stream id, or 0x100 | substream for private stream 1; packet points at its start code, size
// counts from there, payloadOffset is where its data begins after the packet header (for
// private stream 1: after the substream byte). Stops at the first packet that does not fit.
template <class Byte, class Use> void forEachPacket(Byte* pack, Use use);

// The packet's presentation time stamp (90 kHz), when its header has one.
bool packetPts(const uint8_t* packet, size_t payload, int64_t& pts);

// The start time of a video object unit, from the navigation pack that begins it.
bool unitStartPts(const uint8_t* pack, int64_t& pts);

// ---- inline ----

bool readPackHeader(const uint8_t* pack, size_t& first);

template <class Byte, class Use> void forEachPacket(Byte* pack, Use use) {
    size_t at = 0;
    if (!readPackHeader(pack, at)) {
        return;
    }
    while (at + 6 <= 2048 && pack[at] == 0 && pack[at + 1] == 0 && pack[at + 2] == 1) {
        Byte* packet = pack + at;
        const int streamId = packet[3];
        const size_t size = 6 + size_t(packet[4] << 8 | packet[5]);
        if (streamId < 0xBB || at + size > 2048) {
            return;
        }
        int id = streamId;
        size_t payload = 6;
        const bool hasHeader = streamId == 0xBD || (streamId >= 0xC0 && streamId <= 0xEF);
        if (hasHeader) {
            // An MPEG-2 packet header: flags, its length, then the data.
            if (size < 9 || (packet[6] & 0xC0) != 0x80 || 9 + size_t(packet[8]) > size) {
                return;
            }
            payload = 9 + size_t(packet[8]);
            if (streamId == 0xBD) {
                if (payload >= size) {
                    return;
                }
                id = 0x100 | packet[payload];
                ++payload;
            }
        }
        use(id, packet, size, payload);
        at += size;
    }
}

} // namespace nuvaro::dvd
