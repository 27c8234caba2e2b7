// The limit of the machine for one clip: every frame read and drawn into a window in a tight
// loop, with no clock, no sound and no plug-in. Two ways of drawing: Video for Windows plus GDI
// as any program would, and the stand-in engine's own reading and drawing code.
#pragma once

#include <windows.h>

#include <string>

namespace bench {

struct LoopResult {
    int frames = 0;
    double seconds = 0;
    double cpuMs = 0;      // this process
    double xServerMs = -1; // the X server; negative when unknown
    double framesPerSecond() const { return seconds > 0 ? frames / seconds : 0; }
};

// AVIStreamGetFrame of each frame, then StretchDIBits onto the window's client area; no frames
// for what Video for Windows cannot decode.
LoopResult fetchAndStretch(const std::string& path, HWND window);

// The engine's path: its media source decodes the frame (Video for Windows or Media
// Foundation), a copy is kept as the engine keeps one, and its FramePainter scales it into the
// off-screen picture, draws the time and copies it out.
LoopResult fetchAndPaint(const std::string& path, HWND window);

} // namespace bench
