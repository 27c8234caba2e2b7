// What the library tests share: the stand-in DLLs loaded from beside the test program, a
// visible window to draw into, a message loop, and sample media written for the run.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>

namespace mediagen {
struct Encoding;
}

namespace standin_test {

// Export of an already loaded stand-in by ordinal; fails the test program when it is missing.
FARPROC exportOf(const char* library, int ordinal);

template <typename Fn> Fn ordinal(const char* library, int number) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(exportOf(library, number)));
}

// A visible frameless window of the size at the screen's top-left corner, which records the
// messages 4135 and 4136 it gets.
class TestWindow {
  public:
    TestWindow(int width, int height);
    ~TestWindow();
    HWND handle() const { return window_; }
    int titleMessages() const;
    WPARAM lastTitle() const;
    int endMessages() const;

  private:
    HWND window_;
};

// Runs the thread's message loop for a while.
void pump(DWORD ms);

// Runs the message loop until done() or the timeout; returns done().
template <typename Done> bool pumpUntil(Done done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) {
            return done();
        }
        pump(10);
    }
    return true;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb screenPixel(HWND window, int x, int y);
// A pixel of a packed 8-, 24- or 32-bit bottom-up DIB, counted from the top-left corner.
Rgb dibPixel(const void* dib, int x, int y);
// The test pattern's colour at a pixel of a frame (the mediagen drawing at 320 x 240).
Rgb patternPixel(int frame, int x, int y);

// Sample media of the run, in a temporary folder (Windows paths).
struct Media {
    static std::string folder();
    static std::string clip24();  // 320 x 240, 24-bit, 1 s with sound
    static std::string clip8();   // 320 x 240, 8-bit, 1 s with sound
    static std::string tone();    // WAV, 500 ms
    static std::string tone8();   // WAV, 500 ms, 8-bit mono at 22.05 kHz
    static std::string garbage(); // text named .avi
    static std::string disc();    // folder: 2 titles of 2 chapters of 1 s
    // mediagen's coded clip in the encoding, made by ffmpeg; empty when it could not be made.
    static std::string encoded(const mediagen::Encoding& encoding);
    // The coded clip made by ffmpeg with these output options (which may add inputs of their
    // own before them), as file `name` of the folder; empty when it could not be made.
    static std::string encodedAs(const std::string& name, const mediagen::Encoding& encoding);
};

// For readable failures; beside Rgb, so that GoogleTest's printers find it whatever was included
// first.
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

} // namespace standin_test
