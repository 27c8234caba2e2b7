// Transport stream packets made by hand for the demuxer's tests: tables, PES packets split over
// packets, and whatever damage a case wants to do to them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace standin {
namespace test {

inline uint32_t tsCrc(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

struct TsWriter {
    std::vector<uint8_t> out;
    std::map<uint16_t, int> counters;

    // One packet; a payload shorter than 184 bytes is padded with adaptation-field stuffing
    // (at most 182 bytes with a flag set).
    void packet(uint16_t pid, bool start, const uint8_t* payload, size_t size,
                bool randomAccess = false, bool discontinuity = false) {
        const size_t at = out.size();
        out.resize(at + 188, 0xFF);
        uint8_t* p = &out[at];
        int& counter = counters.emplace(pid, -1).first->second;
        counter = (counter + 1) & 0x0F;
        p[0] = 0x47;
        p[1] = uint8_t((start ? 0x40 : 0) | (pid >> 8 & 0x1F));
        p[2] = uint8_t(pid);
        const bool adaptation = size < 184 || randomAccess || discontinuity;
        p[3] = uint8_t((adaptation ? 0x30 : 0x10) | counter);
        size_t headerEnd = 4;
        if (adaptation) {
            const size_t length = 183 - size; // with at least a flags byte when there is room
            p[4] = uint8_t(length);
            if (length > 0) {
                p[5] = uint8_t((discontinuity ? 0x80 : 0) | (randomAccess ? 0x40 : 0));
            }
            headerEnd = 5 + length;
        }
        for (size_t i = 0; i < size; ++i) {
            p[headerEnd + i] = payload[i];
        }
    }

    void section(uint16_t pid, uint8_t table, uint16_t id, const std::vector<uint8_t>& body,
                 bool breakCrc = false) {
        std::vector<uint8_t> s = {0, table, 0, 0, uint8_t(id >> 8), uint8_t(id), 0xC1, 0, 0};
        const size_t length = 5 + body.size() + 4;
        s[2] = uint8_t(0xB0 | (length >> 8 & 0x0F));
        s[3] = uint8_t(length);
        s.insert(s.end(), body.begin(), body.end());
        uint32_t crc = tsCrc(s.data() + 1, s.size() - 1);
        if (breakCrc) {
            crc ^= 1;
        }
        for (int shift = 24; shift >= 0; shift -= 8) {
            s.push_back(uint8_t(crc >> shift));
        }
        packet(pid, true, s.data(), s.size());
    }

    void pat(uint16_t pmtPid) {
        section(0, 0x00, 1, {0, 1, uint8_t(0xE0 | pmtPid >> 8), uint8_t(pmtPid)});
    }

    struct Stream {
        uint8_t type;
        uint16_t pid;
    };
    void pmt(uint16_t pmtPid, const std::vector<Stream>& streams, bool breakCrc = false) {
        std::vector<uint8_t> body = {0xE1, 0x00, 0xF0, 0x00}; // PCR PID 0x100, no descriptors
        for (const Stream& stream : streams) {
            body.insert(body.end(), {stream.type, uint8_t(0xE0 | stream.pid >> 8),
                                     uint8_t(stream.pid), 0xF0, 0x00});
        }
        section(pmtPid, 0x02, 1, body, breakCrc);
    }

    static void time(std::vector<uint8_t>& v, unsigned marker, int64_t t) {
        v.push_back(uint8_t(marker << 4 | (t >> 29 & 0x0E) | 1));
        v.push_back(uint8_t(t >> 22));
        v.push_back(uint8_t((t >> 14 & 0xFE) | 1));
        v.push_back(uint8_t(t >> 7));
        v.push_back(uint8_t((t << 1 & 0xFE) | 1));
    }

    // A PES with the payload, split over packets; its length field set unless `unbounded`.
    void pes(uint16_t pid, uint8_t streamId, int64_t pts, int64_t dts,
             const std::vector<uint8_t>& payload, bool randomAccess = false,
             bool unbounded = true) {
        std::vector<uint8_t> v = {0, 0, 1, streamId, 0, 0, 0x80, 0, 0};
        if (pts >= 0) {
            v[7] = dts >= 0 ? 0xC0 : 0x80;
            time(v, dts >= 0 ? 3 : 2, pts);
            if (dts >= 0) {
                time(v, 1, dts);
            }
        }
        v[8] = uint8_t(v.size() - 9);
        v.insert(v.end(), payload.begin(), payload.end());
        if (!unbounded) {
            v[4] = uint8_t((v.size() - 6) >> 8);
            v[5] = uint8_t(v.size() - 6);
        }
        for (size_t i = 0; i < v.size();) {
            const size_t room = i == 0 && randomAccess ? 182 : 184; // flags need 2 bytes
            const size_t n = v.size() - i < room ? v.size() - i : room;
            packet(pid, i == 0, v.data() + i, n, randomAccess && i == 0);
            i += n;
        }
    }
};

inline std::vector<uint8_t> bytesOf(size_t size, uint8_t seed) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) {
        v[i] = uint8_t(seed + i * 7);
    }
    return v;
}

} // namespace test
} // namespace standin
