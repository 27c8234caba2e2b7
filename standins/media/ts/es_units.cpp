#include "media/ts/es_units.h"

#include <vector>

namespace standin {
namespace {

// A sequence parameter set longer than this is not one an encoder writes.
constexpr size_t kMaxSpsBytes = 4096;

constexpr int kAdtsRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                22050, 16000, 12000, 11025, 8000,  7350};

// Bits of an H.264 NAL unit's payload, its emulation prevention bytes taken out; reading past
// the end sets `over`.
struct Bits {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    bool over = false;

    unsigned bit() {
        if (at >= bytes.size() * 8) {
            over = true;
            return 0;
        }
        const unsigned b = bytes[at / 8] >> (7 - at % 8) & 1;
        ++at;
        return b;
    }
    uint32_t bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            v = v << 1 | bit();
        }
        return v;
    }
    uint32_t ue() {
        int zeros = 0;
        while (bit() == 0 && !over) {
            if (++zeros > 31) {
                over = true;
                return 0;
            }
        }
        return (uint32_t(1) << zeros) - 1 + bits(zeros);
    }
    int32_t se() {
        const uint32_t v = ue();
        return (v & 1) ? int32_t((v + 1) / 2) : -int32_t(v / 2);
    }
};

// Reads a sequence parameter set's picture size; aspectAt, when given, becomes the bit of its
// aspect_ratio_idc (0: the set gives no sample aspect ratio).
bool readSps(Bits& b, int& codedWidth, int& codedHeight, int& width, int& height,
             size_t* aspectAt = nullptr) {
    const uint32_t profile = b.bits(8);
    b.bits(16); // constraints, level
    b.ue();     // id
    uint32_t chroma = 1;
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 ||
        profile == 83 || profile == 86 || profile == 118 || profile == 128 || profile == 138 ||
        profile == 139 || profile == 134 || profile == 135) {
        chroma = b.ue();
        if (chroma == 3) {
            b.bit();
        }
        b.ue(); // bit depths
        b.ue();
        b.bit();
        if (b.bit()) { // scaling matrices
            for (int i = 0; i < (chroma != 3 ? 8 : 12) && !b.over; ++i) {
                if (b.bit()) {
                    int last = 8, next = 8;
                    for (int j = 0; j < (i < 6 ? 16 : 64) && !b.over; ++j) {
                        if (next != 0) {
                            next = (last + b.se() + 256) % 256;
                        }
                        last = next == 0 ? last : next;
                    }
                }
            }
        }
    }
    b.ue(); // log2 of the largest frame number
    const uint32_t order = b.ue();
    if (order == 0) {
        b.ue();
    } else if (order == 1) {
        b.bit();
        b.se();
        b.se();
        const uint32_t cycle = b.ue();
        for (uint32_t i = 0; i < cycle && i < 256 && !b.over; ++i) {
            b.se();
        }
    }
    b.ue(); // reference frames
    b.bit();
    const uint32_t widthMbs = b.ue() + 1;
    const uint32_t heightUnits = b.ue() + 1;
    const uint32_t framesOnly = b.bit();
    if (!framesOnly) {
        b.bit();
    }
    b.bit();
    uint32_t left = 0, right = 0, top = 0, bottom = 0;
    if (b.bit()) {
        left = b.ue();
        right = b.ue();
        top = b.ue();
        bottom = b.ue();
    }
    if (b.over || chroma > 3 || widthMbs > 1024 || heightUnits > 1024) {
        return false;
    }
    codedWidth = int(widthMbs * 16);
    codedHeight = int((2 - framesOnly) * heightUnits * 16);
    const uint32_t unitX = chroma == 1 || chroma == 2 ? 2 : 1;
    const uint32_t unitY = (chroma == 1 ? 2 : 1) * (2 - framesOnly);
    if (uint64_t(left + right) * unitX >= uint64_t(codedWidth) ||
        uint64_t(top + bottom) * unitY >= uint64_t(codedHeight)) {
        return false;
    }
    width = codedWidth - int((left + right) * unitX);
    height = codedHeight - int((top + bottom) * unitY);
    if (aspectAt != nullptr) {
        // vui_parameters_present_flag, then aspect_ratio_info_present_flag.
        *aspectAt = b.bit() != 0 && b.bit() != 0 && !b.over ? b.at : 0;
    }
    return true;
}

// Bytes of a NAL unit's payload without their emulation prevention bytes.
void unescape(const uint8_t* p, size_t size, std::vector<uint8_t>& out) {
    out.clear();
    int zeros = 0;
    for (size_t j = 0; j < size; ++j) {
        if (zeros >= 2 && p[j] == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(p[j]);
        zeros = p[j] == 0 ? zeros + 1 : 0;
    }
}

// The payload again with emulation prevention bytes wherever a start code could be read.
std::vector<uint8_t> escape(const std::vector<uint8_t>& rbsp) {
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t byte : rbsp) {
        if (zeros >= 2 && byte <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

void setBits(std::vector<uint8_t>& bytes, size_t at, int count, uint32_t value) {
    for (int i = 0; i < count; ++i, ++at) {
        const uint8_t mask = uint8_t(0x80 >> (at % 8));
        if ((value >> (count - 1 - i)) & 1) {
            bytes[at / 8] |= mask;
        } else {
            bytes[at / 8] &= uint8_t(~mask);
        }
    }
}

// Where the NAL unit whose payload starts at `from` ends: at the next start code, or the end.
size_t nalEnd(const std::vector<uint8_t>& p, size_t from) {
    for (size_t j = from; j + 2 < p.size(); ++j) {
        if (p[j] == 0 && p[j + 1] == 0 && p[j + 2] <= 1) {
            return j;
        }
    }
    return p.size();
}

} // namespace

bool h264PictureSize(const uint8_t* p, size_t size, int& codedWidth, int& codedHeight, int& width,
                     int& height) {
    for (size_t i = 0; i + 3 < size; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1 || (p[i + 3] & 0x1F) != 7) {
            continue;
        }
        Bits b;
        int zeros = 0;
        for (size_t j = i + 4; j < size && b.bytes.size() < 256; ++j) {
            if (j + 2 < size && p[j] == 0 && p[j + 1] == 0 && p[j + 2] <= 1) {
                break; // the next start code
            }
            if (zeros >= 2 && p[j] == 3) {
                zeros = 0; // emulation prevention
                continue;
            }
            b.bytes.push_back(p[j]);
            zeros = p[j] == 0 ? zeros + 1 : 0;
        }
        return readSps(b, codedWidth, codedHeight, width, height);
    }
    return false;
}

bool h264SquarePixels(std::vector<uint8_t>& p) {
    bool rewritten = false;
    for (size_t i = 0; i + 3 < p.size(); ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) {
            continue;
        }
        const size_t from = i + 4;
        size_t end = nalEnd(p, from);
        if ((p[i + 3] & 0x1F) == 7 && end - from <= kMaxSpsBytes) {
            Bits b;
            unescape(p.data() + from, end - from, b.bytes);
            int codedWidth = 0, codedHeight = 0, width = 0, height = 0;
            size_t aspectAt = 0;
            bool square = true;
            if (readSps(b, codedWidth, codedHeight, width, height, &aspectAt) && aspectAt > 0) {
                b.at = aspectAt;
                const uint32_t idc = b.bits(8);
                if (idc == 255) { // Extended_SAR: 16 bits of width, 16 of height
                    const uint32_t sarWidth = b.bits(16), sarHeight = b.bits(16);
                    if (!b.over && sarWidth != sarHeight) {
                        setBits(b.bytes, aspectAt + 8, 16, 1);
                        setBits(b.bytes, aspectAt + 24, 16, 1);
                        square = false;
                    }
                } else if (idc >= 2 && idc <= 16) { // one of the table's, none of them 1:1
                    setBits(b.bytes, aspectAt, 8, 1);
                    square = false;
                }
            }
            if (!square) {
                const std::vector<uint8_t> escaped = escape(b.bytes);
                p.erase(p.begin() + long(from), p.begin() + long(end));
                p.insert(p.begin() + long(from), escaped.begin(), escaped.end());
                end = from + escaped.size();
                rewritten = true;
            }
        }
        i = end > i + 3 ? end - 1 : i + 2;
    }
    return rewritten;
}

bool readAdts(const uint8_t* p, size_t size, AdtsFrame& frame) {
    if (size < 7 || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0) {
        return false; // sync word, layer 0
    }
    frame.headerBytes = (p[1] & 1) ? 7 : 9;
    frame.objectType = (p[2] >> 6) + 1;
    frame.sampleRateIndex = p[2] >> 2 & 0x0F;
    frame.channels = (p[2] & 1) << 2 | p[3] >> 6;
    frame.frameBytes = size_t(p[3] & 3) << 11 | size_t(p[4]) << 3 | p[5] >> 5;
    const int blocks = (p[6] & 3) + 1;
    if (frame.sampleRateIndex >= 13 || frame.channels == 0 || blocks != 1 ||
        frame.frameBytes <= frame.headerBytes || frame.frameBytes > size) {
        return false;
    }
    frame.sampleRate = kAdtsRates[frame.sampleRateIndex];
    return true;
}

void audioSpecificConfig(const AdtsFrame& frame, uint8_t out[2]) {
    out[0] = uint8_t(frame.objectType << 3 | frame.sampleRateIndex >> 1);
    out[1] = uint8_t((frame.sampleRateIndex & 1) << 7 | frame.channels << 3);
}

bool h264StartsHere(const uint8_t* p, size_t size) {
    for (size_t i = 0; i + 3 < size; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            const int type = p[i + 3] & 0x1F;
            if (type == 5 || type == 7) {
                return true;
            }
            i += 2;
        }
    }
    return false;
}

} // namespace standin
