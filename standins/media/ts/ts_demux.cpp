#include "media/ts/ts_demux.h"

#include "media/ts/es_units.h"

#include <algorithm>
#include <cstring>

namespace standin {
namespace {

constexpr uint8_t kSync = 0x47;
constexpr uint16_t kPatPid = 0;
constexpr uint16_t kNullPid = 0x1FFF;
// A PSI section is at most 1021 bytes after its 3-byte header.
constexpr size_t kMaxSection = 1024;

uint32_t crc32Mpeg(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// A 33-bit time in the 5-byte form of a PES header, its marker bits checked.
bool readTime(const uint8_t* p, int64_t& time) {
    if ((p[0] & 1) == 0 || (p[2] & 1) == 0 || (p[4] & 1) == 0) {
        return false;
    }
    time = int64_t(p[0] >> 1 & 7) << 30 | int64_t(p[1]) << 22 | int64_t(p[2] >> 1) << 15 |
           int64_t(p[3]) << 7 | int64_t(p[4] >> 1);
    return true;
}

} // namespace

TsCodec codecOfStreamType(uint8_t type) {
    switch (type) {
    case 0x1B:
        return TsCodec::H264;
    case 0x0F:
        return TsCodec::Aac; // ADTS
    case 0x01:
    case 0x02:
        return TsCodec::MpegVideo;
    case 0x03:
    case 0x04:
        return TsCodec::MpegAudio;
    default:
        return TsCodec::Other;
    }
}

bool looksLikeTransportStream(const uint8_t* data, size_t size) {
    if (size < kTsPacketBytes) {
        return false;
    }
    for (size_t i = 0; i < 3 && i * kTsPacketBytes < size; ++i) {
        if (data[i * kTsPacketBytes] != kSync) {
            return false;
        }
    }
    return true;
}

int64_t ptsDelta(int64_t from, int64_t to) {
    int64_t d = (to - from) % kPtsWrap;
    if (d < 0) {
        d += kPtsWrap;
    }
    return d >= kPtsWrap / 2 ? d - kPtsWrap : d;
}

bool readPesHeader(const uint8_t* data, size_t size, int64_t& pts, int64_t& dts,
                   size_t& payloadStart) {
    pts = dts = -1;
    if (size < 6 || data[0] != 0 || data[1] != 0 || data[2] != 1) {
        return false;
    }
    const uint8_t id = data[3];
    // Streams without the optional header: program stream map, padding, private 2, ECM, EMM,
    // directory, DSM-CC, H.222.1 type E.
    if (id == 0xBC || id == 0xBE || id == 0xBF || id == 0xF0 || id == 0xF1 || id == 0xFF ||
        id == 0xF2 || id == 0xF8) {
        payloadStart = 6;
        return true;
    }
    if (size < 9 || (data[6] & 0xC0) != 0x80) {
        return false;
    }
    const size_t headerEnd = 9 + size_t(data[8]);
    if (headerEnd > size) {
        return false;
    }
    const unsigned flags = data[7] >> 6;
    if (flags == 2 || flags == 3) {
        if (headerEnd < 14 || !readTime(data + 9, pts)) {
            pts = -1;
        }
    }
    if (flags == 3) {
        if (headerEnd < 19 || !readTime(data + 14, dts)) {
            dts = -1;
        }
    }
    payloadStart = headerEnd;
    return true;
}

void findPesStarts(const uint8_t* data, size_t size, uint16_t pid, bool h264,
                   std::vector<PesStart>& starts) {
    starts.clear();
    size_t i = 0;
    while (i + kTsPacketBytes <= size) {
        const uint8_t* p = data + i;
        const bool inStep =
            p[0] == kSync && (i + 2 * kTsPacketBytes > size || p[kTsPacketBytes] == kSync);
        if (!inStep) {
            ++i;
            continue;
        }
        i += kTsPacketBytes;
        const uint16_t packetPid = uint16_t((p[1] & 0x1F) << 8 | p[2]);
        const unsigned control = p[3] >> 4 & 3;
        if (packetPid != pid || (p[1] & 0xC0) != 0x40 || (control & 1) == 0) {
            continue; // another stream, no PES start, broken, or no payload
        }
        size_t headerEnd = 4;
        bool randomAccess = false;
        if (control & 2) {
            if (5 + size_t(p[4]) >= kTsPacketBytes) {
                continue;
            }
            randomAccess = p[4] > 0 && (p[5] & 0x40) != 0;
            headerEnd = 5 + size_t(p[4]);
        }
        PesStart start;
        size_t payloadStart = 0;
        if (!readPesHeader(p + headerEnd, kTsPacketBytes - headerEnd, start.pts, start.dts,
                           payloadStart)) {
            continue;
        }
        start.offset = int64_t(i - kTsPacketBytes);
        const size_t at = headerEnd + payloadStart;
        start.randomAccess = randomAccess || (h264 && h264StartsHere(p + at, kTsPacketBytes - at));
        starts.push_back(start);
    }
}

void TsDemux::select(const std::vector<uint16_t>& pids) {
    selected_ = pids;
    pes_.clear();
}

void TsDemux::reset(int64_t offset) {
    pending_.clear();
    lost_ = true;
    skipping_ = false;
    offset_ = offset;
    units_.clear();
    for (auto& entry : pes_) {
        entry.second = Pes();
    }
    for (auto& entry : sections_) {
        entry.second = Section();
    }
}

size_t TsDemux::consume(const uint8_t* b, size_t n, bool end) {
    size_t i = 0;
    while (i < n) {
        bool inStep = b[i] == kSync;
        if (inStep) {
            if (n - i < kTsPacketBytes) {
                break; // the rest of the packet comes with the next bytes
            }
            // After bytes out of step, a sync byte counts when the next packet's follows it.
            if (lost_) {
                if (n - i > kTsPacketBytes) {
                    inStep = b[i + kTsPacketBytes] == kSync;
                } else if (!end) {
                    break;
                }
            }
        }
        if (!inStep) {
            if (!skipping_) {
                ++resyncs_;
            }
            lost_ = skipping_ = true;
            ++i;
            continue;
        }
        lost_ = skipping_ = false;
        packet(b + i, offset_ + int64_t(i));
        i += kTsPacketBytes;
    }
    offset_ += int64_t(i);
    return i;
}

void TsDemux::feed(const uint8_t* data, size_t size) {
    // What waits from before is read together with the first bytes that follow it: two packets
    // and a byte are as far as any decision looks ahead.
    constexpr size_t kLookAhead = 2 * kTsPacketBytes + 1;
    if (!pending_.empty()) {
        const size_t before = pending_.size();
        const size_t added = std::min(size, kLookAhead);
        pending_.insert(pending_.end(), data, data + added);
        const size_t used = consume(pending_.data(), pending_.size(), false);
        if (added == size) {
            pending_.erase(pending_.begin(), pending_.begin() + long(used));
            return;
        }
        // With a look-ahead's worth added, reading got past what waited: on from there.
        const size_t skip = used > before ? used - before : 0;
        pending_.clear();
        data += skip;
        size -= skip;
    }
    const size_t used = consume(data, size, false);
    pending_.assign(data + used, data + size);
}

void TsDemux::finish() {
    consume(pending_.data(), pending_.size(), true);
    pending_.clear();
    for (auto& entry : pes_) {
        complete(entry.second);
    }
}

bool TsDemux::take(PesUnit& unit) {
    if (units_.empty()) {
        return false;
    }
    unit = std::move(units_.front());
    units_.pop_front();
    return true;
}

void TsDemux::packet(const uint8_t* p, int64_t at) {
    if (p[1] & 0x80) {
        return; // transport error indicator: the packet is known to be broken
    }
    const bool start = (p[1] & 0x40) != 0;
    const uint16_t pid = uint16_t((p[1] & 0x1F) << 8 | p[2]);
    const unsigned control = p[3] >> 4 & 3;
    const int counter = p[3] & 0x0F;
    if (pid == kNullPid || control == 0 || (p[3] & 0xC0) != 0) {
        return; // padding, reserved, or scrambled
    }
    size_t headerEnd = 4;
    bool discontinuity = false, randomAccess = false;
    if (control & 2) {
        const size_t length = p[4];
        if (5 + length > kTsPacketBytes || (control == 3 && 5 + length == kTsPacketBytes)) {
            return; // an adaptation field that claims more than the packet has
        }
        if (length > 0) {
            discontinuity = (p[5] & 0x80) != 0;
            randomAccess = (p[5] & 0x40) != 0;
        }
        headerEnd = 5 + length;
    }
    const uint8_t* payload = p + headerEnd;
    const size_t size = (control & 1) ? kTsPacketBytes - headerEnd : 0;
    if (pid == kPatPid || pid == pmtPid_) {
        if (size > 0) {
            psi(pid, payload, size, start, counter);
        }
        return;
    }
    if (std::find(selected_.begin(), selected_.end(), pid) != selected_.end()) {
        pes(pid, at, payload, size, start, (control & 1) ? counter : -1, discontinuity,
            randomAccess);
    }
}

void TsDemux::psi(uint16_t pid, const uint8_t* payload, size_t size, bool start, int counter) {
    auto found =
        std::find_if(sections_.begin(), sections_.end(),
                     [pid](const std::pair<uint16_t, Section>& e) { return e.first == pid; });
    if (found == sections_.end()) {
        sections_.emplace_back(pid, Section());
        found = sections_.end() - 1;
    }
    Section& s = found->second;
    const bool inStep = s.counter >= 0 && counter == ((s.counter + 1) & 0x0F);
    if (s.counter >= 0 && counter == s.counter) {
        return; // a repeated packet
    }
    s.counter = counter;
    size_t i = 0;
    if (start) {
        const size_t pointer = payload[0];
        i = 1;
        // The end of the section begun before, then the new one.
        if (inStep && !s.bytes.empty() && pointer <= size - 1) {
            s.bytes.insert(s.bytes.end(), payload + 1, payload + 1 + pointer);
            section(pid, s.bytes);
        }
        s.bytes.clear();
        if (pointer > size - 1) {
            return;
        }
        i += pointer;
    } else if (!inStep || s.bytes.empty()) {
        s.bytes.clear();
        return;
    }
    s.bytes.insert(s.bytes.end(), payload + i, payload + size);
    // Several sections may follow each other in one packet; stuffing (0xFF) ends them.
    while (s.bytes.size() >= 3 && s.bytes[0] != 0xFF) {
        const size_t length = 3 + (size_t(s.bytes[1] & 0x0F) << 8 | s.bytes[2]);
        if (length > kMaxSection) {
            s.bytes.clear();
            return;
        }
        if (s.bytes.size() < length) {
            return; // the rest comes in the next packet
        }
        std::vector<uint8_t> one(s.bytes.begin(), s.bytes.begin() + long(length));
        s.bytes.erase(s.bytes.begin(), s.bytes.begin() + long(length));
        section(pid, one);
    }
    if (!s.bytes.empty() && s.bytes[0] == 0xFF) {
        s.bytes.clear();
    }
}

void TsDemux::section(uint16_t pid, const std::vector<uint8_t>& bytes) {
    // table id, length, 5 bytes of syntax, the body, 4 bytes of CRC.
    if (bytes.size() < 12 || (bytes[1] & 0x80) == 0 ||
        bytes.size() != 3 + (size_t(bytes[1] & 0x0F) << 8 | bytes[2]) ||
        crc32Mpeg(bytes.data(), bytes.size()) != 0 || (bytes[5] & 1) == 0) {
        return; // not a complete, intact, current section
    }
    if (bytes[6] != 0 || bytes[7] != 0) {
        return; // one of several sections: tables this small never need them
    }
    const uint8_t* body = bytes.data() + 8;
    const size_t size = bytes.size() - 12;
    if (pid == kPatPid && bytes[0] == 0x00) {
        readPat(body, size);
    } else if (pid == pmtPid_ && bytes[0] == 0x02) {
        readPmt(body, size);
    }
}

void TsDemux::readPat(const uint8_t* s, size_t size) {
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint16_t program = uint16_t(s[i] << 8 | s[i + 1]);
        const uint16_t pid = uint16_t((s[i + 2] & 0x1F) << 8 | s[i + 3]);
        if (program != 0) { // 0 names the network information table
            if (pid != pmtPid_ && pid != kPatPid && pid != kNullPid) {
                pmtPid_ = pid;
                pmtRead_ = false;
            }
            return;
        }
    }
}

void TsDemux::readPmt(const uint8_t* s, size_t size) {
    if (size < 4) {
        return;
    }
    const size_t infoLength = size_t(s[2] & 0x0F) << 8 | s[3];
    size_t i = 4 + infoLength;
    std::vector<TsStream> streams;
    while (i + 5 <= size) {
        TsStream stream;
        stream.type = s[i];
        stream.pid = uint16_t((s[i + 1] & 0x1F) << 8 | s[i + 2]);
        stream.codec = codecOfStreamType(stream.type);
        const size_t esInfo = size_t(s[i + 3] & 0x0F) << 8 | s[i + 4];
        i += 5 + esInfo;
        if (i > size) {
            break; // descriptors past the section's end: the stream is not believed
        }
        if (stream.pid != kPatPid && stream.pid != pmtPid_ && stream.pid != kNullPid) {
            streams.push_back(stream);
        }
    }
    streams_ = streams;
    pmtRead_ = true;
}

TsDemux::Pes* TsDemux::pesOf(uint16_t pid) {
    for (auto& entry : pes_) {
        if (entry.first == pid) {
            return &entry.second;
        }
    }
    pes_.emplace_back(pid, Pes());
    return &pes_.back().second;
}

void TsDemux::pes(uint16_t pid, int64_t at, const uint8_t* payload, size_t size, bool start,
                  int counter, bool discontinuity, bool randomAccess) {
    Pes& pes = *pesOf(pid);
    if (counter >= 0) {
        if (pes.counter >= 0 && counter == pes.counter && !start) {
            return; // a repeated packet
        }
        if (pes.counter >= 0 && counter != ((pes.counter + 1) & 0x0F) && !discontinuity) {
            pes.unit.damaged = true; // a packet was lost
        }
        pes.counter = counter;
    }
    if (start) {
        complete(pes);
        pes.open = true;
        pes.unit = PesUnit();
        pes.unit.pid = pid;
        pes.unit.offset = at;
        pes.unit.randomAccess = randomAccess;
        pes.raw.clear();
        pes.declared = 0;
        if (size >= 6 && payload[0] == 0 && payload[1] == 0 && payload[2] == 1) {
            const size_t length = size_t(payload[4]) << 8 | payload[5];
            pes.declared = length == 0 ? 0 : 6 + length;
        }
    }
    if (!pes.open) {
        return; // the middle of a PES whose start we never saw
    }
    const size_t room = kMaxPesBytes - std::min(pes.raw.size(), kMaxPesBytes);
    if (size > room) {
        pes.unit.damaged = true;
    }
    pes.raw.insert(pes.raw.end(), payload, payload + std::min(size, room));
    if (pes.declared != 0 && pes.raw.size() >= pes.declared) {
        pes.raw.resize(pes.declared);
        complete(pes);
    }
}

void TsDemux::complete(Pes& pes) {
    if (!pes.open) {
        return;
    }
    pes.open = false;
    size_t payloadStart = 0;
    if (!readPesHeader(pes.raw.data(), pes.raw.size(), pes.unit.pts, pes.unit.dts, payloadStart)) {
        pes.raw.clear();
        return; // not a PES: nothing to hand on
    }
    if (pes.declared != 0 && pes.raw.size() < pes.declared) {
        pes.unit.damaged = true; // shorter than announced
    }
    pes.raw.erase(pes.raw.begin(), pes.raw.begin() + long(payloadStart));
    pes.unit.payload.swap(pes.raw);
    pes.raw.clear();
    units_.push_back(std::move(pes.unit));
    pes.unit = PesUnit();
}

} // namespace standin
