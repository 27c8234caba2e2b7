#include "hls_sets.h"

#include "encodings.h"
#include "ffmpeg_media.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace mediagen {
namespace {

// One-second segments, each starting with a picture to start from.
constexpr const char* kSegmented =
    "-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -g 25 -c:a aac -b:a 128k -f hls "
    "-hls_time 1 -hls_playlist_type vod";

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
        return encodeSet(folder, dir, dir + "\\index.m3u8", dir + "\\index.m3u8", kSegmented);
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
                         std::string(kSegmented) + " -hls_key_info_file '" +
                             unixPathOf(dir + "\\key.info") + "'");
    }
    case HlsSet::Ladder: {
        const std::string dir = hls + "\\ladder";
        CreateDirectoryA(dir.c_str(), nullptr);
        const std::string loops = std::to_string(kHlsLadderSeconds / 3 - 1);
        const std::string seconds = std::to_string(kHlsLadderSeconds);
        std::string options =
            "-filter_complex '[0:v]loop=loop=" + loops +
            ":size=75:start=0,split=3[s0][s1][s2];[s0]scale=160:120[v0];[s1]scale=240:180[v1];"
            "[s2]null[v2];sine=frequency=440:sample_rate=44100:duration=" +
            seconds +
            ",asplit=3[a0][a1][a2]' -map '[v0]' -map '[a0]' -map '[v1]' -map '[a1]' -map '[v2]' "
            "-map '[a2]' -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -keyint_min 25 "
            "-sc_threshold 0 -x264-params nal-hrd=cbr";
        const char* rates[3] = {"100k", "300k", "800k"};
        for (int v = 0; v < 3; ++v) {
            const std::string n = std::to_string(v);
            options += std::string(" -b:v:") + n + " " + rates[v] + " -maxrate:v:" + n + " " +
                       rates[v] + " -bufsize:v:" + n + " " + rates[v];
        }
        options += " -c:a aac -b:a 48k -f hls -hls_time 1 -hls_playlist_type vod "
                   "-var_stream_map 'v:0,a:0 v:1,a:1 v:2,a:2' -master_pl_name master.m3u8 "
                   "-hls_segment_filename '" +
                   unixPathOf(dir) + "/v%v-%d.ts'";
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
                               "ladder\\master.m3u8"};
    const std::string playlist = folder + "\\hls\\" + playlists[int(set)];
    return exists(playlist) ? playlist : makeSet(folder, set);
}

void removeHlsSets(const std::string& folder) {
    removeTree(folder + "\\hls");
}

} // namespace mediagen
