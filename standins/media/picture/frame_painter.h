// Draws what the player shows into a window: the picture scaled to the client area with the
// overlays, or a text screen (the DVD menus) instead. Draws off screen first so an overlay
// never flickers over the picture.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// A list drawn on its own, without a picture.
struct TextScreen {
    std::string heading;
    std::vector<std::string> items;
    int highlighted = -1;
    std::string footer;
};

struct Scene {
    // The picture as the decoding thread converted it: 32-bit, top-down, of its own size
    // (scaled when the window has another by now); black when null.
    const uint32_t* pixels = nullptr;
    int pixelsWidth = 0;
    int pixelsHeight = 0;
    std::string timeText;               // bottom right
    std::string caption;                // bottom centre (subtitles)
    std::string notice;                 // top right, short messages
    const TextScreen* screen = nullptr; // shown instead of the picture
};

class FramePainter {
  public:
    FramePainter() = default;
    ~FramePainter();
    FramePainter(const FramePainter&) = delete;
    FramePainter& operator=(const FramePainter&) = delete;

    // False when the window cannot be drawn (gone, hidden or of no size).
    bool paint(HWND window, const Scene& scene);
    // The notice alone, where paint puts it, over whatever the window shows (for a thread
    // other than the one that paints the pictures, while that one cannot).
    bool paintNotice(HWND window, const std::string& notice);
    // The window's drawable size: false when it is gone, hidden or of no size.
    static bool drawableSize(HWND window, int& width, int& height);

  private:
    bool prepare(HDC windowDc, int width, int height);
    void drawPicture(const Scene& scene);
    void drawScreen(const TextScreen& screen);
    enum class Anchor { TopRight, BottomRight, BottomCentre };
    // The box drawn, in the off-screen picture.
    RECT drawBoxedText(const std::string& text, int x, int y, Anchor anchor, COLORREF colour);
    void release();

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    uint32_t* bits_ = nullptr; // the off-screen picture, top-down
    HGDIOBJ oldBitmap_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

} // namespace standin
