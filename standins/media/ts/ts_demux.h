// MPEG transport stream reading: 188-byte packets in, the first program's streams (from its
// PAT and PMT) and the elementary streams' PES packets out, each with its 90 kHz times.
//
// Bytes come in pieces of any size (a packet may span two), and how they are cut never changes
// what comes out; a lost sync byte is found again. A
// packet lost on the way (a gap in a stream's continuity counter) marks the PES it belonged to
// as damaged; a repeated packet is dropped. Every size a field claims is checked against what
// the bytes hold, and a PES grows to kMaxPesBytes at most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace standin {

constexpr size_t kTsPacketBytes = 188;
constexpr size_t kMaxPesBytes = size_t(8) << 20;
// PTS and DTS count 90 kHz ticks in 33 bits and wrap.
constexpr int64_t kPtsWrap = int64_t(1) << 33;

enum class TsCodec { H264, Aac, MpegVideo, MpegAudio, Other };

struct TsStream {
    uint16_t pid = 0;
    uint8_t type = 0; // stream_type of the PMT
    TsCodec codec = TsCodec::Other;
};

TsCodec codecOfStreamType(uint8_t type);

struct PesUnit {
    uint16_t pid = 0;
    int64_t offset = 0; // of its first packet, in the bytes fed since the last reset
    int64_t pts = -1;   // -1 when absent
    int64_t dts = -1;
    bool randomAccess = false;    // its first packet's adaptation field says so
    bool damaged = false;         // a packet of it was lost, or it was cut at kMaxPesBytes
    std::vector<uint8_t> payload; // the elementary stream's bytes, without the PES header
};

// True when the bytes begin as a transport stream: sync bytes at three packets in a row (or at
// each packet there is, for shorter bytes of at least one packet).
bool looksLikeTransportStream(const uint8_t* data, size_t size);

// ticks from `from` to `to`, the shorter way round the 33-bit wrap: [-2^32, 2^32).
int64_t ptsDelta(int64_t from, int64_t to);

// The PES header at the start of a PES: its times and where its payload starts. False when it
// is not one (or is cut short).
bool readPesHeader(const uint8_t* data, size_t size, int64_t& pts, int64_t& dts,
                   size_t& payloadStart);

// Where a PES of one stream begins, read from its first packet alone.
struct PesStart {
    int64_t offset = 0; // of the packet, from data's start
    int64_t pts = -1;
    int64_t dts = -1;
    bool randomAccess = false; // the adaptation field says so, or (H.264) the bytes show it
};

// The PES starts of `pid` in data, in order. data need not begin at a packet: the first place
// where packets follow each other is where reading begins.
void findPesStarts(const uint8_t* data, size_t size, uint16_t pid, bool h264,
                   std::vector<PesStart>& starts);

class TsDemux {
  public:
    // PES packets are collected for these PIDs only (none at first).
    void select(const std::vector<uint16_t>& pids);
    // The next bytes of the stream, in pieces of any size.
    void feed(const uint8_t* data, size_t size);
    // The end of the bytes: each PES begun becomes a unit.
    void finish();
    // Forgets the partial packet, the PES begun and the units not taken, and counts offsets from
    // `offset` on (a seek). The program's tables are kept.
    void reset(int64_t offset = 0);
    // The oldest completed unit of a selected PID; false when there is none.
    bool take(PesUnit& unit);
    size_t unitsWaiting() const { return units_.size(); }

    // The first program's streams, from its latest PMT; empty until one was read.
    const std::vector<TsStream>& streams() const { return streams_; }
    bool tablesRead() const { return pmtRead_; }
    // Packets whose sync byte was not where it belonged (skipped until found again).
    int64_t resyncs() const { return resyncs_; }

  private:
    struct Section {
        std::vector<uint8_t> bytes;
        int counter = -1;
    };
    struct Pes {
        int counter = -1;
        bool open = false;
        PesUnit unit;
        std::vector<uint8_t> raw; // header and payload as they arrive
        size_t declared = 0;      // header + payload bytes the header announced; 0: unbounded
    };

    // Reads whole packets from b while it can tell where they are; how many bytes it used.
    size_t consume(const uint8_t* b, size_t n, bool end);
    void packet(const uint8_t* p, int64_t at);
    void psi(uint16_t pid, const uint8_t* payload, size_t size, bool start, int counter);
    void section(uint16_t pid, const std::vector<uint8_t>& bytes);
    void readPat(const uint8_t* s, size_t size);
    void readPmt(const uint8_t* s, size_t size);
    void pes(uint16_t pid, int64_t at, const uint8_t* payload, size_t size, bool start, int counter,
             bool discontinuity, bool randomAccess);
    void complete(Pes& pes);
    Pes* pesOf(uint16_t pid);

    std::vector<uint16_t> selected_;
    std::vector<std::pair<uint16_t, Pes>> pes_;
    std::vector<std::pair<uint16_t, Section>> sections_;
    uint16_t pmtPid_ = 0x1FFF; // none yet
    bool pmtRead_ = false;
    std::vector<TsStream> streams_;
    std::deque<PesUnit> units_;
    std::vector<uint8_t> pending_; // bytes fed that could not be told apart yet
    int64_t offset_ = 0;           // of the first byte not read yet
    bool lost_ = true;             // a sync byte is believed when the next packet's follows it
    bool skipping_ = false;        // bytes out of step are being skipped
    int64_t resyncs_ = 0;
};

} // namespace standin
