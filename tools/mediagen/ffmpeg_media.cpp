#include "ffmpeg_media.h"

#include "avi_writer.h"
#include "coded_frame.h"

#include <windows.h>

#include <cstdio>

namespace mediagen {
namespace {

constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";
constexpr DWORD kTimeoutMs = 60000;

} // namespace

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

// Wine starts a Linux program without a process handle to wait on: the shell writes the
// command's exit status into a file once it is done, and that file is waited for.
int runShell(const std::string& command, const std::string& scratchFolder, unsigned timeoutMs) {
    static LONG runs = 0;
    const std::string marker = scratchFolder + "\\shell-" + std::to_string(GetCurrentProcessId()) +
                               "-" + std::to_string(InterlockedIncrement(&runs)) + ".status";
    const std::string markerUnix = unixPath(marker);
    if (markerUnix.empty() || command.find('"') != std::string::npos) {
        return -1;
    }
    DeleteFileA(marker.c_str());
    std::string line = "/bin/sh -c \"" + command + "; echo $? >'" + markerUnix + ".part'; mv '" +
                       markerUnix + ".part' '" + markerUnix + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return -1;
    }
    for (const DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(10)) {
        if (FILE* status = std::fopen(marker.c_str(), "rb")) {
            int code = -1;
            const bool read = std::fscanf(status, "%d", &code) == 1;
            std::fclose(status);
            DeleteFileA(marker.c_str());
            return read ? code : -1;
        }
    }
    return -1;
}

namespace {

// Runs ffmpeg with the input options and the encoding into target.
bool runFfmpeg(const std::string& input, const std::string& target, const Encoding& encoding) {
    const std::string to = unixPath(target);
    if (to.empty()) {
        return false;
    }
    const std::string folder = target.substr(0, target.find_last_of("\\/"));
    return runShell(std::string(kFfmpeg) + " -v error -y " + input + " " + encoding.options + " " +
                        kFfmpegSameEveryRun + " '" + to + "'",
                    folder, kTimeoutMs) == 0 &&
           GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES;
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
