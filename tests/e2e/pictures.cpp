#include "pictures.h"

#include <cstdio>
#include <cstring>
#include <ostream>

namespace e2e {
namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

ScreenGrab::ScreenGrab(const RECT& area)
    : width_(area.right - area.left), height_(area.bottom - area.top) {
    if (width_ <= 0 || height_ <= 0) {
        width_ = height_ = 0;
        return;
    }
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width_, height_, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    pixels_.assign(static_cast<const uint32_t*>(bits),
                   static_cast<const uint32_t*>(bits) + size_t(width_) * size_t(height_));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

Rgb ScreenGrab::at(int x, int y) const {
    const uint32_t p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
    return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
}

bool QuadrantReading::oneFrame() const {
    for (int q = 0; q < kQuadrants; ++q) {
        if (!ids[q].valid() || ids[q].quadrant != q || ids[q].clip != ids[0].clip ||
            ids[q].frame != ids[0].frame) {
            return false;
        }
    }
    return true;
}

std::ostream& operator<<(std::ostream& out, const QuadrantReading& reading) {
    for (int q = 0; q < kQuadrants; ++q) {
        out << "\n  centre of quadrant " << q << ": " << reading.colours[q] << " = "
            << reading.ids[q];
    }
    return out;
}

QuadrantReading readQuadrants(const ScreenGrab& grab) {
    QuadrantReading reading;
    for (int q = 0; q < kQuadrants; ++q) {
        const int x = grab.width() * (q % 2 == 0 ? 1 : 3) / 4;
        const int y = grab.height() * (q < 2 ? 1 : 3) / 4;
        reading.colours[q] = grab.width() > 0 ? grab.at(x, y) : Rgb{-1, -1, -1};
        reading.ids[q] = identifyColour(reading.colours[q]);
    }
    return reading;
}

QuadrantReading readShownFrame(const RECT& screenArea) {
    QuadrantReading reading;
    for (int attempt = 0; attempt < 3; ++attempt) {
        reading = readQuadrants(ScreenGrab(screenArea));
        if (reading.oneFrame()) {
            break;
        }
    }
    return reading;
}

Rgb BmpFile::pixel(int x, int y) const {
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    const int row = height > 0 ? height - 1 - y : y;
    const uint8_t* p = &bytes[pixelOffset + size_t(row) * stride + size_t(x) * 3];
    return {p[2], p[1], p[0]};
}

BmpFile readBmp(const std::string& path) {
    BmpFile bmp;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return bmp;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bmp.bytes.insert(bmp.bytes.end(), chunk, chunk + n);
    }
    std::fclose(f);
    bmp.actualSize = uint32_t(bmp.bytes.size());
    if (bmp.bytes.size() < 54) {
        return bmp;
    }
    const uint8_t* b = bmp.bytes.data();
    bmp.type = le16(b);
    bmp.fileSize = le32(b + 2);
    bmp.pixelOffset = le32(b + 10);
    bmp.width = int32_t(le32(b + 18));
    bmp.height = int32_t(le32(b + 22));
    bmp.bitCount = le16(b + 28);
    const uint32_t stride = (uint32_t(bmp.width) * 3 + 3) & ~3u;
    const uint32_t rows = uint32_t(bmp.height < 0 ? -bmp.height : bmp.height);
    bmp.loaded = bmp.bitCount == 24 && bmp.pixelOffset + uint64_t(stride) * rows <= bmp.actualSize;
    return bmp;
}

} // namespace e2e

namespace e2e {
namespace {

mediagen::Rgb toMediagen(const Rgb& c) {
    return {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)};
}

} // namespace

mediagen::CodedReading readCodedFrame(const ScreenGrab& grab) {
    return mediagen::readCodedFrame([&](int x, int y) { return toMediagen(grab.at(x, y)); },
                                    grab.width(), grab.height());
}

mediagen::CodedReading readCodedFrame(const BmpFile& bmp) {
    if (!bmp.loaded || bmp.bitCount != 24 || bmp.width <= 0 || bmp.height == 0) {
        return {};
    }
    return mediagen::readCodedFrame([&](int x, int y) { return toMediagen(bmp.pixel(x, y)); },
                                    bmp.width, bmp.height < 0 ? -bmp.height : bmp.height);
}

} // namespace e2e
