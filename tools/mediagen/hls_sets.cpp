#include "hls_sets.h"

#include "encodings.h"
#include "ffmpeg_media.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace mediagen {
namespace {

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ffmpeg into dir\index.m3u8 (or the output it names) with the options; its playlist.
std::string encodeSet(const std::string& folder, const std::string& dir, const std::string& output,
                      const std::string& playlist, const std::string& options) {
    const std::string source = codedClipSource(folder);
    if (source.empty()) {
        return std::string();
    }
    CreateDirectoryA(dir.c_str(), nullptr);
    const Encoding encoding{"HLS", ".m3u8", options.c_str(), true, true};
    encodeWithFfmpeg(source, output, encoding);
    return exists(playlist) ? playlist : std::string();
}

std::string makeSet(const std::string& folder, HlsSet set) {
    const std::string hls = folder + "\\hls";
    CreateDirectoryA(hls.c_str(), nullptr);
    switch (set) {
    case HlsSet::Single: {
        const std::string dir = hls + "\\single";
        return encodeSet(folder, dir, dir + "\\index.m3u8", dir + "\\index.m3u8", kHlsSegmented);
    }
    case HlsSet::Live: {
        const std::string vod = hlsSet(folder, HlsSet::Single);
        std::string text = readFile(vod);
        const size_t end = text.find("#EXT-X-ENDLIST");
        if (vod.empty() || end == std::string::npos) {
            return std::string();
        }
        text.erase(end);
        const std::string live = hls + "\\single\\live.m3u8";
        return writeFile(live, text) ? live : std::string();
    }
    case HlsSet::Aes: {
        const std::string dir = hls + "\\aes";
        CreateDirectoryA(dir.c_str(), nullptr);
        if (!writeFile(dir + "\\key.bin", kHlsKey) ||
            !writeFile(dir + "\\key.info", "key.bin\n" + unixPathOf(dir + "\\key.bin") + "\n")) {
            return std::string();
        }
        return encodeSet(folder, dir, dir + "\\index.m3u8", dir + "\\index.m3u8",
                         std::string(kHlsSegmented) + " -hls_key_info_file '" +
                             unixPathOf(dir + "\\key.info") + "'");
    }
    case HlsSet::Ranges: {
        const std::string dir = hls + "\\ranges";
        return encodeSet(folder, dir, dir + "\\index.m3u8", dir + "\\index.m3u8",
                         std::string(kHlsSegmented) + " -hls_flags single_file");
    }
    case HlsSet::Ladder: {
        const std::string dir = hls + "\\ladder";
        CreateDirectoryA(dir.c_str(), nullptr);
        const std::string options = hlsLadderOptions(kHlsLadderSeconds / 3 - 1, kHlsLadderSeconds,
                                                     unixPathOf(dir) + "/v%v-%d.ts");
        return encodeSet(folder, dir, dir + "\\v%v.m3u8", dir + "\\master.m3u8", options);
    }
    }
    return std::string();
}

void removeTree(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            const std::string path = dir + "\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                removeTree(path);
            } else {
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
}

} // namespace

std::string hlsSet(const std::string& folder, HlsSet set) {
    const char* playlists[] = {"single\\index.m3u8", "single\\live.m3u8", "aes\\index.m3u8",
                               "ladder\\master.m3u8", "ranges\\index.m3u8"};
    const std::string playlist = folder + "\\hls\\" + playlists[int(set)];
    return exists(playlist) ? playlist : makeSet(folder, set);
}

void removeHlsSets(const std::string& folder) {
    removeTree(folder + "\\hls");
}

} // namespace mediagen
