// icongen: draws the plug-in's window icon and writes it as a Windows .ico file.
//
//   icongen <output.ico>
//
// The picture is a strip of film (a dark frame with sprocket holes above and below) whose frame
// shows a blue screen with an amber play triangle. Two images: 32 x 32 in 24-bit colour, smoothed
// by 4 x 4 supersampling, and 16 x 16 in 16 colours, point-sampled so its pixels stay crisp. Both
// have an AND mask that makes the rounded corners transparent.
//
// Everything is integer arithmetic, so the output is the same byte for byte on every machine; a
// test compares it with the icon checked in under resources/.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

// Geometry is in sixteenths of a pixel of the image being drawn.
constexpr int kSub = 16;

struct Point {
    int x, y;
};

struct RoundRect {
    int x0, y0, x1, y1, radius;
};

// A vertical gradient from `top` at y0 to `bottom` at y1.
struct Gradient {
    int y0, y1;
    Rgb top, bottom;
};

struct Layout {
    int size;
    RoundRect body;
    RoundRect holes[2][6]; // top row, bottom row
    int holeCount;
    RoundRect screen;
    Point triangle[3];
    Rgb playTop, playBottom;
    bool smooth; // 4 x 4 samples per pixel instead of one at the centre
};

constexpr Rgb kFilm{40, 42, 48};
constexpr Rgb kHole{214, 218, 224};
constexpr Rgb kScreenTop{52, 110, 190};
constexpr Rgb kScreenBottom{18, 40, 92};
constexpr Rgb kPlayTop{255, 204, 96};
constexpr Rgb kPlayBottom{240, 148, 40};
constexpr Rgb kPlayFlat{248, 178, 66}; // six pixels tall, a gradient would only split it in two

constexpr int px(int pixels) {
    return pixels * kSub;
}
constexpr int halfPx(int halves) {
    return halves * kSub / 2;
}

constexpr RoundRect hole(int x, int y, int w, int h, int radius) {
    return {px(x), px(y), px(x + w), px(y + h), radius};
}

// 32 x 32: six holes of 3 x 3 pixels at a pitch of 5, a 28 x 16 screen, an 11-pixel triangle.
constexpr Layout kLarge{
    32,
    {px(0), px(1), px(32), px(31), px(3)},
    {{hole(2, 3, 3, 3, kSub), hole(7, 3, 3, 3, kSub), hole(12, 3, 3, 3, kSub),
      hole(17, 3, 3, 3, kSub), hole(22, 3, 3, 3, kSub), hole(27, 3, 3, 3, kSub)},
     {hole(2, 26, 3, 3, kSub), hole(7, 26, 3, 3, kSub), hole(12, 26, 3, 3, kSub),
      hole(17, 26, 3, 3, kSub), hole(22, 26, 3, 3, kSub), hole(27, 26, 3, 3, kSub)}},
    6,
    {px(2), px(8), px(30), px(24), halfPx(3)},
    {{px(13), halfPx(21)}, {px(13), halfPx(43)}, {halfPx(45), px(16)}},
    kPlayTop,
    kPlayBottom,
    true,
};

// 16 x 16: five holes of 2 x 1 pixels, a 14 x 8 screen, a 6-pixel triangle.
constexpr Layout kSmall{
    16,
    {px(0), px(1), px(16), px(15), px(1)},
    {{hole(1, 2, 2, 1, 0), hole(4, 2, 2, 1, 0), hole(7, 2, 2, 1, 0), hole(10, 2, 2, 1, 0),
      hole(13, 2, 2, 1, 0)},
     {hole(1, 13, 2, 1, 0), hole(4, 13, 2, 1, 0), hole(7, 13, 2, 1, 0), hole(10, 13, 2, 1, 0),
      hole(13, 13, 2, 1, 0)}},
    5,
    {px(1), px(4), px(15), px(12), 0},
    {{px(7), px(5)}, {px(7), px(11)}, {px(11), px(8)}},
    kPlayFlat,
    kPlayFlat,
    false,
};

// The 16-colour palette: black for masked pixels, the film, the holes, four steps of the screen
// gradient and the amber; the rest is a grey ramp that the picture does not use.
constexpr Rgb kPalette[16] = {
    {0, 0, 0},       kFilm,           kHole,           kScreenTop,
    {40, 87, 157},   {29, 63, 125},   kScreenBottom,   kPlayFlat,
    {32, 32, 32},    {64, 64, 64},    {96, 96, 96},    {128, 128, 128},
    {160, 160, 160}, {192, 192, 192}, {224, 224, 224}, {255, 255, 255},
};

bool inside(const RoundRect& r, int x, int y) {
    if (x < r.x0 || x >= r.x1 || y < r.y0 || y >= r.y1)
        return false;
    // Distance into the corner square, 0 along the straight edges.
    int dx = 0, dy = 0;
    if (x < r.x0 + r.radius)
        dx = r.x0 + r.radius - x;
    else if (x >= r.x1 - r.radius)
        dx = x - (r.x1 - r.radius);
    if (y < r.y0 + r.radius)
        dy = r.y0 + r.radius - y;
    else if (y >= r.y1 - r.radius)
        dy = y - (r.y1 - r.radius);
    return dx * dx + dy * dy <= r.radius * r.radius;
}

long long edge(Point a, Point b, int x, int y) {
    return static_cast<long long>(b.x - a.x) * (y - a.y) -
           static_cast<long long>(b.y - a.y) * (x - a.x);
}

bool inside(const Point (&t)[3], int x, int y) {
    long long e0 = edge(t[0], t[1], x, y), e1 = edge(t[1], t[2], x, y), e2 = edge(t[2], t[0], x, y);
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

Rgb shade(const Gradient& g, int y) {
    int span = g.y1 - g.y0, t = y - g.y0;
    if (t < 0)
        t = 0;
    if (t > span)
        t = span;
    return {g.top.r + (g.bottom.r - g.top.r) * t / span,
            g.top.g + (g.bottom.g - g.top.g) * t / span,
            g.top.b + (g.bottom.b - g.top.b) * t / span};
}

// The colour at one sample point; false where the point is outside the icon (transparent).
bool sample(const Layout& l, int x, int y, Rgb& out) {
    if (!inside(l.body, x, y))
        return false;
    const Point* t = l.triangle;
    if (inside(l.triangle, x, y)) {
        out = shade({t[0].y, t[1].y, l.playTop, l.playBottom}, y);
        return true;
    }
    if (inside(l.screen, x, y)) {
        out = shade({l.screen.y0, l.screen.y1, kScreenTop, kScreenBottom}, y);
        return true;
    }
    for (const auto& row : l.holes)
        for (int i = 0; i < l.holeCount; ++i)
            if (inside(row[i], x, y)) {
                out = kHole;
                return true;
            }
    out = kFilm;
    return true;
}

struct Image {
    int size;
    std::vector<Rgb> colour; // row 0 at the top
    std::vector<bool> opaque;
};

Image render(const Layout& l) {
    Image img{l.size, std::vector<Rgb>(l.size * l.size), std::vector<bool>(l.size * l.size)};
    const int grid = l.smooth ? 4 : 1;
    const int step = kSub / grid;
    for (int py = 0; py < l.size; ++py)
        for (int px_ = 0; px_ < l.size; ++px_) {
            int sumR = 0, sumG = 0, sumB = 0, hits = 0;
            for (int sy = 0; sy < grid; ++sy)
                for (int sx = 0; sx < grid; ++sx) {
                    Rgb c;
                    if (sample(l, px_ * kSub + sx * step + step / 2,
                               py * kSub + sy * step + step / 2, c)) {
                        sumR += c.r;
                        sumG += c.g;
                        sumB += c.b;
                        ++hits;
                    }
                }
            // A pixel is opaque when most of it lies inside; its colour is the mean of the
            // samples inside, so the outline stays the film colour instead of fading to black.
            const int i = py * l.size + px_;
            img.opaque[i] = 2 * hits >= grid * grid;
            if (img.opaque[i])
                img.colour[i] = {(sumR + hits / 2) / hits, (sumG + hits / 2) / hits,
                                 (sumB + hits / 2) / hits};
            else
                img.colour[i] = {0, 0, 0};
        }
    return img;
}

int nearestPaletteIndex(Rgb c) {
    int best = 0;
    long best2 = -1;
    for (int i = 0; i < 16; ++i) {
        long dr = c.r - kPalette[i].r, dg = c.g - kPalette[i].g, db = c.b - kPalette[i].b;
        long d2 = dr * dr + dg * dg + db * db;
        if (best2 < 0 || d2 < best2) {
            best = i;
            best2 = d2;
        }
    }
    return best;
}

class Writer {
  public:
    void u8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void pad4(std::size_t rowStart) {
        while ((bytes.size() - rowStart) % 4)
            u8(0);
    }
    std::vector<std::uint8_t> bytes;
};

constexpr int rowBytes(int width, int bits) {
    return (width * bits + 31) / 32 * 4;
}

// One icon image as it is stored in the file: BITMAPINFOHEADER (height doubled for the two
// masks), the palette when there is one, the colour (XOR) bitmap, then the 1-bit AND mask.
// Rows run bottom-up.
std::vector<std::uint8_t> encode(const Image& img, int bits) {
    const int n = img.size;
    const int xorSize = rowBytes(n, bits) * n, andSize = rowBytes(n, 1) * n;
    Writer w;
    w.u32(40);
    w.u32(n);
    w.u32(2 * n);
    w.u16(1);
    w.u16(bits);
    w.u32(0); // BI_RGB
    w.u32(xorSize + andSize);
    w.u32(0);
    w.u32(0);
    w.u32(0);
    w.u32(0);
    if (bits == 4)
        for (const Rgb& c : kPalette) {
            w.u8(c.b);
            w.u8(c.g);
            w.u8(c.r);
            w.u8(0);
        }
    for (int y = n - 1; y >= 0; --y) {
        std::size_t start = w.bytes.size();
        for (int x = 0; x < n; ++x) {
            const Rgb& c = img.colour[y * n + x];
            if (bits == 24) {
                w.u8(c.b);
                w.u8(c.g);
                w.u8(c.r);
            } else if (x % 2 == 0) {
                int hi = nearestPaletteIndex(c);
                int lo = x + 1 < n ? nearestPaletteIndex(img.colour[y * n + x + 1]) : 0;
                w.u8(hi << 4 | lo);
            }
        }
        w.pad4(start);
    }
    for (int y = n - 1; y >= 0; --y) {
        std::size_t start = w.bytes.size();
        for (int x = 0; x < n; x += 8) {
            unsigned byte = 0;
            for (int b = 0; b < 8 && x + b < n; ++b)
                if (!img.opaque[y * n + x + b])
                    byte |= 0x80u >> b;
            w.u8(byte);
        }
        w.pad4(start);
    }
    return w.bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icongen <output.ico>\n");
        return 2;
    }
    struct Entry {
        int size, colours, bits;
        std::vector<std::uint8_t> data;
    } entries[] = {
        {32, 0, 24, encode(render(kLarge), 24)},
        {16, 16, 4, encode(render(kSmall), 4)},
    };

    // ICONDIR, then one ICONDIRENTRY per image, then the images.
    Writer w;
    w.u16(0);
    w.u16(1);
    w.u16(2);
    std::uint32_t offset = 6 + 16 * 2;
    for (const Entry& e : entries) {
        w.u8(e.size);
        w.u8(e.size);
        w.u8(e.colours);
        w.u8(0);
        w.u16(1);
        w.u16(e.bits);
        w.u32(static_cast<std::uint32_t>(e.data.size()));
        w.u32(offset);
        offset += static_cast<std::uint32_t>(e.data.size());
    }
    for (const Entry& e : entries)
        w.bytes.insert(w.bytes.end(), e.data.begin(), e.data.end());

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(w.bytes.data(), 1, w.bytes.size(), f) == w.bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
