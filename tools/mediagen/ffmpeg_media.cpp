#include "ffmpeg_media.h"

#include "avi_writer.h"
#include "coded_frame.h"

#include <windows.h>

#include <cstdio>

namespace mediagen {
namespace {

constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";
constexpr DWORD kTimeoutMs = 60000;

// The Linux path of a Windows path, through Wine's own export; empty elsewhere.
std::string unixPath(const std::string& windowsPath) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    const auto toUnix = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) {
        return std::string();
    }
    std::wstring wide(windowsPath.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, &wide[0], int(wide.size()));
    char* name = toUnix(wide.c_str());
    if (name == nullptr) {
        return std::string();
    }
    std::string path = name;
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

} // namespace

namespace {

// Runs ffmpeg with the input options and the encoding into target. Wine starts a Linux program
// without a process handle to wait on: the shell writes ffmpeg's exit status into a file once
// it is done, and that file is waited for.
bool runFfmpeg(const std::string& input, const std::string& target, const Encoding& encoding) {
    const std::string to = unixPath(target);
    const std::string marker = target + ".status";
    const std::string markerUnix = unixPath(marker);
    if (to.empty() || markerUnix.empty()) {
        return false;
    }
    DeleteFileA(marker.c_str());
    std::string command = std::string("/bin/sh -c \"") + kFfmpeg + " -v error -y " + input + " " +
                          encoding.options + " " + kFfmpegSameEveryRun + " '" + to +
                          "'; echo $? >'" + markerUnix + ".part'; mv '" + markerUnix + ".part' '" +
                          markerUnix + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    for (const DWORD start = GetTickCount(); GetTickCount() - start < kTimeoutMs; Sleep(20)) {
        if (FILE* status = std::fopen(marker.c_str(), "rb")) {
            int code = -1;
            const bool read = std::fscanf(status, "%d", &code) == 1;
            std::fclose(status);
            DeleteFileA(marker.c_str());
            return read && code == 0 &&
                   GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        }
    }
    return false;
}

} // namespace

std::string unixPathOf(const std::string& windowsPath) {
    return unixPath(windowsPath);
}

bool encodeWithFfmpeg(const std::string& source, const std::string& target,
                      const Encoding& encoding) {
    const std::string from = unixPath(source);
    return !from.empty() && runFfmpeg("-i '" + from + "'", target, encoding);
}

bool encodeTestSource(int width, int height, int seconds, const std::string& target,
                      const Encoding& encoding) {
    // Sound only still takes a picture in: a small one, which the encoding leaves out.
    const std::string size = width > 0 && height > 0
                                 ? std::to_string(width) + "x" + std::to_string(height)
                                 : std::string("64x48");
    const std::string duration = std::to_string(seconds);
    return runFfmpeg("-f lavfi -i testsrc2=size=" + size + ":rate=25:duration=" + duration +
                         " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + duration,
                     target, encoding);
}

namespace {

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string encodedName(size_t index) {
    return "encoded-" + std::to_string(index) + encodings()[index].extension;
}

} // namespace

std::string codedClipSource(const std::string& folder) {
    const std::string source = folder + "\\coded.avi";
    if (!exists(source)) {
        AviSpec spec;
        spec.width = kCodedClipWidth;
        spec.height = kCodedClipHeight;
        spec.frames = kCodedClipFrames;
        spec.fps = kCodedClipFps;
        const bool written = writeAvi(source, spec, [&](int frame, uint8_t* rows, uint32_t stride) {
            paintCodedFrame(frame, spec.width, spec.height, rows, stride);
        });
        if (!written) {
            DeleteFileA(source.c_str());
            return std::string();
        }
    }
    return source;
}

std::string encodedCodedClip(const std::string& folder, const Encoding& encoding) {
    const std::string source = codedClipSource(folder);
    if (source.empty()) {
        return std::string();
    }
    const std::string target = folder + "\\" + encodedName(size_t(&encoding - encodings().data()));
    if (!exists(target) && !encodeWithFfmpeg(source, target, encoding)) {
        return std::string();
    }
    return target;
}

std::vector<std::string> encodedCodedClipFiles() {
    std::vector<std::string> names = {"coded.avi"};
    for (size_t i = 0; i < encodings().size(); ++i) {
        names.push_back(encodedName(i));
    }
    return names;
}

} // namespace mediagen
