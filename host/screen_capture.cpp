/*
 * Copies a rectangle of the screen into a 24-bit bitmap in memory, then writes it to disk as file
 * header, info header and pixel rows. The small structs own the GDI objects and the file, so each
 * return in saveScreenArea also cleans up. Their order of declaration matters, as C++ destroys
 * locals last to first.
 */
#include "host/screen_capture.h"

#include <cstdint>
#include <cstring>

namespace {

// Releases what a capture acquired, in reverse order, on every way out.
struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ~ScreenDc() { ReleaseDC(nullptr, dc); }
};

struct MemoryDc {
    HDC dc;
    explicit MemoryDc(HDC compatibleWith) : dc(CreateCompatibleDC(compatibleWith)) {}
    ~MemoryDc() { DeleteDC(dc); }
};

// GDI won't delete a bitmap that is still selected into a device context, so this puts the
// previous one back before OwnedBitmap's destructor runs.
struct SelectedBitmap {
    HDC dc;
    HGDIOBJ previous;
    SelectedBitmap(HDC into, HBITMAP bitmap) : dc(into), previous(SelectObject(into, bitmap)) {}
    ~SelectedBitmap() { SelectObject(dc, previous); }
};

struct OwnedBitmap {
    HBITMAP bitmap;
    explicit OwnedBitmap(HBITMAP b) : bitmap(b) {}
    ~OwnedBitmap() { DeleteObject(bitmap); }
};

struct OwnedFile {
    HANDLE file;
    explicit OwnedFile(const char* path)
        : file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr)) {}
    ~OwnedFile() {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
    bool write(const void* data, DWORD size) {
        DWORD written = 0;
        return WriteFile(file, data, size, &written, nullptr) && written == size;
    }
};

// An area of (-8, -8, 500, 400) on a 1920 by 1080 screen becomes (0, 0, 500, 400). One wholly
// outside comes back empty, which saveScreenArea turns into false.
RECT clippedToScreen(RECT area) {
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT clipped;
    if (!IntersectRect(&clipped, &area, &screen)) {
        SetRectEmpty(&clipped);
    }
    return clipped;
}

} // namespace

bool saveScreenArea(RECT area, const char* path) {
    const RECT r = clippedToScreen(area);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (width <= 0 || height <= 0) {
        return false;
    }

    BITMAPINFOHEADER info;
    std::memset(&info, 0, sizeof info);
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height; // bottom-up, as BMP files store rows
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 + 3 = 18, rounded
    // down to 16.
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    info.biSizeImage = rowBytes * static_cast<DWORD>(height);

    ScreenDc screen;
    MemoryDc memory(screen.dc);
    void* pixels = nullptr;
    OwnedBitmap bitmap(CreateDIBSection(screen.dc, reinterpret_cast<BITMAPINFO*>(&info),
                                        DIB_RGB_COLORS, &pixels, nullptr, 0));
    if (screen.dc == nullptr || memory.dc == nullptr || bitmap.bitmap == nullptr) {
        return false;
    }
    {
        SelectedBitmap selected(memory.dc, bitmap.bitmap);
        if (!BitBlt(memory.dc, 0, 0, width, height, screen.dc, r.left, r.top,
                    SRCCOPY | CAPTUREBLT)) {
            return false;
        }
    }
    // GDI may batch its drawing, so the copy must be finished before the pixels are read straight
    // from memory.
    GdiFlush();

    BITMAPFILEHEADER file;
    std::memset(&file, 0, sizeof file);
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;

    OwnedFile out(path);
    return out.file != INVALID_HANDLE_VALUE && out.write(&file, sizeof file) &&
           out.write(&info, sizeof info) && out.write(pixels, info.biSizeImage);
}
