#include "media/picture/frame_painter.h"

#include "media/picture/scale_picture.h"

#include <algorithm>
#include <cstring>

namespace standin {
namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kYellow = RGB(255, 230, 0);
const COLORREF kMenuBackground = RGB(16, 24, 72);
const COLORREF kMenuText = RGB(200, 200, 220);

void fill(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
    const RECT r{x0, y0, x1, y1};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

} // namespace

FramePainter::~FramePainter() {
    release();
}

void FramePainter::release() {
    if (dc_ != nullptr) {
        SelectObject(dc_, oldBitmap_);
        SelectObject(dc_, oldFont_);
        DeleteDC(dc_);
        dc_ = nullptr;
    }
    if (bitmap_ != nullptr) {
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
        bits_ = nullptr;
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
        font_ = nullptr;
    }
    width_ = height_ = 0;
}

bool FramePainter::prepare(HDC windowDc, int width, int height) {
    if (dc_ != nullptr && width == width_ && height == height_) {
        return true;
    }
    release();
    dc_ = CreateCompatibleDC(windowDc);
    // A top-down 32-bit DIB section: the picture is scaled straight into its memory.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    // Text scales with the picture, from small windows to full screen.
    font_ = CreateFontA(-std::max(12, std::min(width / 28, height / 16)), 0, 0, 0, FW_BOLD, FALSE,
                        FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    if (dc_ == nullptr || bitmap_ == nullptr || bits_ == nullptr) {
        release();
        return false;
    }
    oldBitmap_ = SelectObject(dc_, bitmap_);
    oldFont_ = SelectObject(dc_, font_ != nullptr ? static_cast<HGDIOBJ>(font_)
                                                  : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc_, TRANSPARENT);
    width_ = width;
    height_ = height;
    return true;
}

bool FramePainter::drawableSize(HWND window, int& width, int& height) {
    RECT client{};
    if (!IsWindow(window) || !IsWindowVisible(window) || !GetClientRect(window, &client) ||
        client.right <= 0 || client.bottom <= 0) {
        return false;
    }
    width = client.right;
    height = client.bottom;
    return true;
}

bool FramePainter::paint(HWND window, const Scene& scene) {
    RECT client{};
    if (!IsWindow(window) || !IsWindowVisible(window) || !GetClientRect(window, &client) ||
        client.right <= 0 || client.bottom <= 0) {
        return false;
    }
    HDC windowDc = GetDC(window);
    if (windowDc == nullptr) {
        return false;
    }
    const bool ready = prepare(windowDc, client.right, client.bottom);
    if (ready) {
        if (scene.screen != nullptr) {
            drawScreen(*scene.screen);
        } else {
            drawPicture(scene);
        }
        const int margin = std::max(4, height_ / 60);
        // A menu screen stands alone: no subtitles or time over it.
        const bool picture = scene.screen == nullptr;
        if (picture && !scene.caption.empty()) {
            drawBoxedText(scene.caption, width_ / 2, height_ - margin * 4, Anchor::BottomCentre,
                          kYellow);
        }
        if (picture && !scene.timeText.empty()) {
            drawBoxedText(scene.timeText, width_ - margin, height_ - margin, Anchor::BottomRight,
                          kWhite);
        }
        if (!scene.notice.empty()) {
            drawBoxedText(scene.notice, width_ - margin, margin, Anchor::TopRight, kWhite);
        }
        BitBlt(windowDc, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY);
    }
    ReleaseDC(window, windowDc);
    return ready;
}

void FramePainter::drawPicture(const Scene& scene) {
    if (scene.pixels == nullptr || scene.pixelsWidth <= 0 || scene.pixelsHeight <= 0) {
        fill(dc_, 0, 0, width_, height_, RGB(0, 0, 0));
        return;
    }
    GdiFlush(); // GDI may still be drawing into the section
    if (scene.pixelsWidth == width_ && scene.pixelsHeight == height_) {
        std::memcpy(bits_, scene.pixels, size_t(width_) * size_t(height_) * 4);
        return;
    }
    const SourcePicture source{reinterpret_cast<const uint8_t*>(scene.pixels),
                               scene.pixelsWidth,
                               -scene.pixelsHeight,
                               32,
                               nullptr,
                               0};
    scalePicture(source, bits_, width_, height_, width_);
}

void FramePainter::drawScreen(const TextScreen& screen) {
    fill(dc_, 0, 0, width_, height_, kMenuBackground);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc_, &metrics);
    const int line = metrics.tmHeight + metrics.tmHeight / 3;
    const int left = width_ / 10;
    int y = height_ / 10;
    SetTextAlign(dc_, TA_LEFT | TA_TOP);
    SetTextColor(dc_, kWhite);
    TextOutA(dc_, left, y, screen.heading.c_str(), int(screen.heading.size()));
    y += line * 3 / 2;
    for (size_t i = 0; i < screen.items.size(); ++i) {
        const bool lit = int(i) == screen.highlighted;
        if (lit) {
            fill(dc_, left - metrics.tmHeight / 2, y - 2, width_ - left, y + metrics.tmHeight + 2,
                 RGB(48, 64, 160));
        }
        SetTextColor(dc_, lit ? kYellow : kMenuText);
        TextOutA(dc_, left, y, screen.items[i].c_str(), int(screen.items[i].size()));
        y += line;
    }
    if (!screen.footer.empty()) {
        SetTextColor(dc_, kMenuText);
        TextOutA(dc_, left, height_ - height_ / 10 - metrics.tmHeight, screen.footer.c_str(),
                 int(screen.footer.size()));
    }
}

// Text on a black box, so it reads on any picture.
RECT FramePainter::drawBoxedText(const std::string& text, int x, int y, Anchor anchor,
                                 COLORREF colour) {
    SIZE size{};
    GetTextExtentPoint32A(dc_, text.c_str(), int(text.size()), &size);
    const int pad = std::max(2, int(size.cy) / 6);
    const int left = anchor == Anchor::BottomCentre ? x - size.cx / 2 : x - size.cx;
    const int top = anchor == Anchor::TopRight ? y : y - size.cy;
    const RECT box{left - pad, top - pad, left + size.cx + pad, top + size.cy + pad};
    fill(dc_, box.left, box.top, box.right, box.bottom, RGB(0, 0, 0));
    SetTextAlign(dc_, TA_LEFT | TA_TOP);
    SetTextColor(dc_, colour);
    TextOutA(dc_, left, top, text.c_str(), int(text.size()));
    return box;
}

bool FramePainter::paintNotice(HWND window, const std::string& notice) {
    RECT client{};
    if (!IsWindow(window) || !IsWindowVisible(window) || !GetClientRect(window, &client) ||
        client.right <= 0 || client.bottom <= 0) {
        return false;
    }
    HDC windowDc = GetDC(window);
    if (windowDc == nullptr) {
        return false;
    }
    const bool ready = prepare(windowDc, client.right, client.bottom);
    if (ready) {
        const int margin = std::max(4, height_ / 60);
        const RECT box = drawBoxedText(notice, width_ - margin, margin, Anchor::TopRight, kWhite);
        BitBlt(windowDc, box.left, box.top, box.right - box.left, box.bottom - box.top, dc_,
               box.left, box.top, SRCCOPY);
    }
    ReleaseDC(window, windowDc);
    return ready;
}

} // namespace standin
