#include "nuvaro/dvd/sub_picture.h"

#include "nuvaro/dvd/byte_reader.h"

#include <algorithm>

namespace nuvaro::dvd {
namespace {

// The most a unit may cover: a DVD's sub-pictures lie on a 720 x 576 frame.
constexpr int kMaxSide = 1024;
constexpr int kMaxSequences = 64;
// Control sequence delays count in units of 1024 ticks of the 90 kHz clock.
constexpr int64_t kDelayTicks = 1024;

int clampByte(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Nibbles of one field's run-length data, bounded by the unit.
class Nibbles {
  public:
    Nibbles(const uint8_t* data, size_t size, size_t start)
        : data_(data), size_(size), at_(start * 2) {}

    bool next(int& value) {
        if (at_ / 2 >= size_) {
            return false;
        }
        const uint8_t byte = data_[at_ / 2];
        value = (at_ & 1) ? byte & 0x0F : byte >> 4;
        ++at_;
        return true;
    }
    void alignToByte() { at_ = (at_ + 1) & ~size_t(1); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_; // in nibbles
};

// One line of a field: runs of a colour code, a run of length 0 filling the line.
bool decodeLine(Nibbles& in, uint8_t* codes, int width) {
    for (int x = 0; x < width;) {
        int code = 0, n = 0;
        if (!in.next(code)) {
            return false;
        }
        // 4, 8, 12 or 16 bits: the more leading zero bits, the longer the run.
        for (int bits = 4; bits < 16 && code < (1 << (bits / 2)); bits += 4) {
            if (!in.next(n)) {
                return false;
            }
            code = code << 4 | n;
        }
        const int colour = code & 3;
        int run = code >> 2;
        if (run == 0 || run > width - x) {
            run = width - x;
        }
        std::fill(codes + x, codes + x + run, uint8_t(colour));
        x += run;
    }
    in.alignToByte();
    return true;
}

} // namespace

uint32_t paletteRgb(uint32_t entry) {
    const int y = int(entry >> 16 & 0xFF) - 16;
    const int cr = int(entry >> 8 & 0xFF) - 128;
    const int cb = int(entry & 0xFF) - 128;
    // BT.601 studio range, in fixed point (1.0 = 1024).
    const int r = clampByte((1192 * y + 1634 * cr + 512) >> 10);
    const int g = clampByte((1192 * y - 833 * cr - 401 * cb + 512) >> 10);
    const int b = clampByte((1192 * y + 2066 * cb + 512) >> 10);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

bool decodeSubpicture(const uint8_t* data, size_t size, int64_t pts, const uint32_t palette[16],
                      SubpictureUnit& unit) {
    unit = SubpictureUnit();
    if (size < 4 || readBe16(data) > size) {
        return false;
    }
    size = readBe16(data);
    int colours[4] = {0, 1, 2, 3};
    int contrast[4] = {0, 15, 15, 15};
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    size_t fields[2] = {0, 0};
    bool started = false;
    size_t sequence = readBe16(data + 2);
    for (int n = 0; n < kMaxSequences; ++n) {
        if (sequence + 4 > size) {
            return false;
        }
        const int64_t at = pts + int64_t(readBe16(data + sequence)) * kDelayTicks;
        const size_t following = readBe16(data + sequence + 2);
        size_t i = sequence + 4;
        bool ended = false;
        while (!ended) {
            if (i >= size) {
                return false;
            }
            const uint8_t command = data[i++];
            const size_t arguments[] = {0, 0, 0, 2, 2, 6, 4};
            if (command < 7 && i + arguments[command] > size) {
                return false;
            }
            switch (command) {
            case 0x00: // forced start
            case 0x01: // start
                if (!started) {
                    unit.startPts = at;
                    unit.forced = command == 0x00;
                    started = true;
                }
                break;
            case 0x02: // stop
                if (started && unit.endPts < 0) {
                    unit.endPts = at;
                }
                break;
            case 0x03: // palette entries of emphasis 2, emphasis 1, pattern, background
                if (!started) {
                    colours[3] = data[i] >> 4;
                    colours[2] = data[i] & 0x0F;
                    colours[1] = data[i + 1] >> 4;
                    colours[0] = data[i + 1] & 0x0F;
                }
                break;
            case 0x04: // their contrast, 0 clear to 15 opaque
                if (!started) {
                    contrast[3] = data[i] >> 4;
                    contrast[2] = data[i] & 0x0F;
                    contrast[1] = data[i + 1] >> 4;
                    contrast[0] = data[i + 1] & 0x0F;
                }
                break;
            case 0x05: // the display area, corners inclusive
                x0 = data[i] << 4 | data[i + 1] >> 4;
                x1 = (data[i + 1] & 0x0F) << 8 | data[i + 2];
                y0 = data[i + 3] << 4 | data[i + 4] >> 4;
                y1 = (data[i + 4] & 0x0F) << 8 | data[i + 5];
                break;
            case 0x06: // where the top and bottom fields' data begin
                fields[0] = readBe16(data + i);
                fields[1] = readBe16(data + i + 2);
                break;
            case 0x07: // colour and contrast changes within the area: not drawn
                if (i + 2 > size || readBe16(data + i) < 2) {
                    return false;
                }
                i += readBe16(data + i) - 2;
                break;
            case 0xFF:
                ended = true;
                break;
            default:
                return false;
            }
            if (command < 7) {
                i += arguments[command];
            }
        }
        if (following == sequence) {
            break;
        }
        sequence = following;
    }
    // A unit stopped before it starts never shows.
    if (!started || (unit.endPts >= 0 && unit.endPts < unit.startPts) || x0 < 0 || x1 < x0 ||
        y1 < y0 || fields[0] == 0 || fields[1] == 0 || x1 - x0 >= kMaxSide || y1 - y0 >= kMaxSide) {
        return false;
    }
    unit.x = x0;
    unit.y = y0;
    unit.width = x1 - x0 + 1;
    unit.height = y1 - y0 + 1;
    uint32_t argb[4];
    for (int c = 0; c < 4; ++c) {
        argb[c] = uint32_t(contrast[c] * 17) << 24 | paletteRgb(palette[colours[c]]);
    }
    Nibbles top(data, size, fields[0]);
    Nibbles bottom(data, size, fields[1]);
    std::vector<uint8_t> codes(size_t(unit.width));
    unit.pixels.resize(size_t(unit.width) * size_t(unit.height));
    bool visible = false;
    for (int line = 0; line < unit.height; ++line) {
        // The fields interlace: even lines from the top one, odd lines from the bottom one.
        if (!decodeLine(line % 2 == 0 ? top : bottom, codes.data(), unit.width)) {
            return false;
        }
        uint32_t* row = unit.pixels.data() + size_t(line) * size_t(unit.width);
        for (int x = 0; x < unit.width; ++x) {
            row[x] = argb[codes[size_t(x)]];
            visible = visible || (row[x] >> 24) != 0;
        }
    }
    return visible;
}

bool SubpictureAssembler::add(const uint8_t* data, size_t size, bool hasPts, int64_t pts) {
    if (hasPts || expected_ == 0) {
        // A time stamp starts a unit; without one a unit can only start when none is open.
        unit_.clear();
        expected_ = 0;
        if (!hasPts || size < 2) {
            return false;
        }
        pts_ = pts;
        expected_ = readBe16(data);
        if (expected_ < 4) {
            expected_ = 0;
            return false;
        }
    }
    unit_.insert(unit_.end(), data, data + std::min(size, expected_ - unit_.size()));
    if (unit_.size() < expected_) {
        return false;
    }
    expected_ = 0;
    return true;
}

void SubpictureAssembler::reset() {
    unit_.clear();
    expected_ = 0;
}

void blendSubpicture(const SubpictureUnit& unit, int frameWidth, int frameHeight, uint8_t* topRow,
                     int width, int height, ptrdiff_t rowStep, int pixelBytes) {
    if (frameWidth <= 0 || frameHeight <= 0 || width <= 0 || height <= 0 || unit.pixels.empty() ||
        pixelBytes < 3) {
        return;
    }
    // Each target pixel whose centre falls into the area takes the unit's pixel there.
    const int64_t left = int64_t(unit.x) * width / frameWidth;
    const int64_t right = int64_t(unit.x + unit.width) * width / frameWidth;
    const int64_t top = int64_t(unit.y) * height / frameHeight;
    const int64_t bottom = int64_t(unit.y + unit.height) * height / frameHeight;
    for (int64_t ty = std::max<int64_t>(top, 0); ty < std::min<int64_t>(bottom, height); ++ty) {
        const int64_t sy = (ty * frameHeight + frameHeight / 2) / height - unit.y;
        if (sy < 0 || sy >= unit.height) {
            continue;
        }
        const uint32_t* from = unit.pixels.data() + size_t(sy) * size_t(unit.width);
        uint8_t* row = topRow + ptrdiff_t(ty) * rowStep;
        for (int64_t tx = std::max<int64_t>(left, 0); tx < std::min<int64_t>(right, width); ++tx) {
            const int64_t sx = (tx * frameWidth + frameWidth / 2) / width - unit.x;
            if (sx < 0 || sx >= unit.width) {
                continue;
            }
            const uint32_t over = from[sx];
            const uint32_t alpha = over >> 24;
            uint8_t* to = row + size_t(tx) * size_t(pixelBytes);
            for (int c = 0; alpha != 0 && c < 3; ++c) {
                const uint32_t a = over >> (8 * c) & 0xFF;
                to[c] = uint8_t((a * alpha + to[c] * (255 - alpha) + 127) / 255);
            }
        }
    }
}

} // namespace nuvaro::dvd
