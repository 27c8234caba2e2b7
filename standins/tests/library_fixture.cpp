#include "library_fixture.h"

#include "avi_writer.h"
#include "ffmpeg_media.h"
#include "flawed_media.h"
#include "hls_sets.h"
#include "test_pattern.h"

#include "media/picture/dib_layout.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace standin_test {
namespace {

int titleCount = 0;
WPARAM lastTitleIndex = 0;
int endCount = 0;

LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 4135) {
        ++titleCount;
        lastTitleIndex = wParam;
        return 0;
    }
    if (message == 4136) {
        ++endCount;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string tempFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    char name[64];
    std::snprintf(name, sizeof name, "standin-tests-%lu", GetCurrentProcessId());
    const std::string folder = std::string(base) + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

bool writeText(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    std::fputs(text, f);
    return std::fclose(f) == 0;
}

mediagen::AviSpec spec(int bits, int frames, const char* label) {
    mediagen::AviSpec s;
    s.bitsPerPixel = bits;
    s.frames = frames;
    s.label = label;
    return s;
}

// Half a second of 8-bit mono: every sample value, below the centre too.
mediagen::WavFields eightBitMono() {
    mediagen::WavFields f;
    f.channels = 1;
    f.bitsPerSample = 8;
    f.sampleRate = 22050;
    f.bytesPerSecond = 22050;
    f.blockAlign = 1;
    f.dataBytes = 11025;
    return f;
}

// Written when a test first asks for it, removed when the program ends; the arithmetic tests
// need none.
class MediaFiles {
  public:
    static MediaFiles& instance() {
        static MediaFiles files;
        return files;
    }
    const std::string& folder() const { return folder_; }
    // A file of the folder to remove at the end.
    void keep(const std::string& name) { extra_.push_back(name); }

  private:
    MediaFiles() : folder_(tempFolder()) {
        const std::string disc = folder_ + "\\disc";
        bool ok = mediagen::writeTestAvi(folder_ + "\\clip24.avi", spec(24, 25, "CLIP 24")) &&
                  mediagen::writeTestAvi(folder_ + "\\clip8.avi", spec(8, 25, "CLIP 8")) &&
                  mediagen::writeToneWav(folder_ + "\\tone.wav", 500) &&
                  mediagen::writeWavWithFields(folder_ + "\\tone8.wav", eightBitMono()) &&
                  writeText(folder_ + "\\garbage.avi", "not a video\r\n");
        CreateDirectoryA(disc.c_str(), nullptr);
        for (const char* chapter : kChapters) {
            ok = ok && mediagen::writeTestAvi(disc + "\\" + chapter, spec(8, 25, chapter));
        }
        ok = ok && writeText(disc + "\\disc.txt",
                             "disc Test disc\r\n"
                             "title First\r\nchapter t1c1.avi\r\nchapter t1c2.avi\r\n"
                             "title Second\r\nchapter t2c1.avi\r\nchapter t2c2.avi\r\n"
                             "audio Main\r\naudio Other\r\naudio Third\r\n"
                             "subtitle English\r\n");
        if (!ok) {
            std::fprintf(stderr, "cannot write the sample media to %s\n", folder_.c_str());
            std::abort();
        }
    }

  private:
    ~MediaFiles() {
        mediagen::removeHlsSets(folder_);
        for (const std::string& file : extra_) {
            DeleteFileA((folder_ + "\\" + file).c_str());
        }
        for (const std::string& file : mediagen::encodedCodedClipFiles()) {
            DeleteFileA((folder_ + "\\" + file).c_str());
        }
        const char* files[] = {"clip24.avi", "clip8.avi",   "tone.wav",
                               "tone8.wav",  "garbage.avi", "disc\\disc.txt"};
        for (const char* file : files) {
            DeleteFileA((folder_ + "\\" + file).c_str());
        }
        for (const char* chapter : kChapters) {
            DeleteFileA((folder_ + "\\disc\\" + chapter).c_str());
        }
        RemoveDirectoryA((folder_ + "\\disc").c_str());
        RemoveDirectoryA(folder_.c_str());
    }

    static constexpr const char* kChapters[4] = {"t1c1.avi", "t1c2.avi", "t2c1.avi", "t2c2.avi"};
    std::string folder_;
    std::vector<std::string> extra_;
};

} // namespace

FARPROC exportOf(const char* library, int ordinal) {
    HMODULE module = LoadLibraryA(library);
    FARPROC proc = module != nullptr ? GetProcAddress(module, MAKEINTRESOURCEA(ordinal)) : nullptr;
    if (proc == nullptr) {
        std::fprintf(stderr, "%s: no ordinal %d\n", library, ordinal);
        std::abort();
    }
    return proc;
}

TestWindow::TestWindow(int width, int height) {
    static const ATOM windowClass = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = testWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = "StandinTestWindow";
        return RegisterClassA(&wc);
    }();
    (void)windowClass;
    titleCount = endCount = 0;
    lastTitleIndex = 0;
    window_ =
        CreateWindowExA(WS_EX_TOPMOST, "StandinTestWindow", "standin test", WS_POPUP | WS_VISIBLE,
                        0, 0, width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(window_);
}

TestWindow::~TestWindow() {
    DestroyWindow(window_);
}

int TestWindow::titleMessages() const {
    return titleCount;
}
WPARAM TestWindow::lastTitle() const {
    return lastTitleIndex;
}
int TestWindow::endMessages() const {
    return endCount;
}

void pump(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

Rgb screenPixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

Rgb dibPixel(const void* dib, int x, int y) {
    const auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
    const auto* bytes = static_cast<const uint8_t*>(dib);
    const uint8_t* table = bytes + h->biSize;
    const uint8_t* pixels = table + standin::dibColourTableBytes(h->biSize, h->biBitCount,
                                                                 h->biClrUsed, h->biCompression);
    const uint32_t stride = standin::dibStride(h->biWidth, h->biBitCount);
    const uint8_t* row = pixels + size_t(h->biHeight - 1 - y) * stride;
    const uint8_t* p = h->biBitCount == 8 ? table + 4 * row[x] : row + x * (h->biBitCount / 8);
    return Rgb{p[2], p[1], p[0]};
}

Rgb patternPixel(int frame, int x, int y) {
    mediagen::IndexedImage image(320, 240);
    mediagen::drawTestPattern(image, mediagen::PatternFrame{frame, 25, 25, ""});
    const mediagen::Rgb c = mediagen::testPalette()[image.at(x, y)];
    return Rgb{c.r, c.g, c.b};
}

std::string Media::folder() {
    return MediaFiles::instance().folder();
}
std::string Media::clip24() {
    return folder() + "\\clip24.avi";
}
std::string Media::clip8() {
    return folder() + "\\clip8.avi";
}
std::string Media::tone() {
    return folder() + "\\tone.wav";
}
std::string Media::tone8() {
    return folder() + "\\tone8.wav";
}
std::string Media::garbage() {
    return folder() + "\\garbage.avi";
}
std::string Media::disc() {
    return folder() + "\\disc";
}
std::string Media::encoded(const mediagen::Encoding& encoding) {
    return mediagen::encodedCodedClip(folder(), encoding);
}

std::string Media::encodedAs(const std::string& name, const mediagen::Encoding& encoding) {
    // Writes the coded clip's source beside the first encoding.
    if (encoded(mediagen::encodings().front()).empty()) {
        return std::string();
    }
    const std::string target = folder() + "\\" + name;
    MediaFiles::instance().keep(name);
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
        !mediagen::encodeWithFfmpeg(folder() + "\\coded.avi", target, encoding)) {
        return std::string();
    }
    return target;
}

} // namespace standin_test
