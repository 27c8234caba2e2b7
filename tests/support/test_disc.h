// The DVD-Video disc of the test run (tools/dvd-disc.sh makes it, a CTest fixture, once per
// tree) and what lsdvd, an independent reader, listed of it. The folder comes in
// QARNVOD_TEST_DISCS as a path of the machine the tests were built on; under Wine its Windows
// name is used.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace dvd_test {

// The folder holding disc/, disc.iso and disc.lsdvd.xml; empty without the fixture.
inline std::string discsFolder() {
    const char* folder = std::getenv("QARNVOD_TEST_DISCS");
    if (folder == nullptr) {
        return std::string();
    }
#ifdef _WIN32
    using DosName = WCHAR*(CDECL*)(const char*);
    const auto toDos = reinterpret_cast<DosName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    WCHAR* wide = toDos != nullptr ? toDos(folder) : nullptr;
    if (wide == nullptr) {
        return folder;
    }
    char name[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, name, MAX_PATH, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    return name;
#else
    return folder;
#endif
}

inline std::string inDiscs(const std::string& name) {
#ifdef _WIN32
    return discsFolder() + "\\" + name;
#else
    return discsFolder() + "/" + name;
#endif
}

inline bool readText(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    char buffer[4096];
    size_t n = 0;
    text.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return true;
}

struct LsdvdAudio {
    std::string language;
    std::string format;
    int channels = 0;
    int streamId = 0;
};

struct LsdvdSubpicture {
    std::string language;
    int streamId = 0;
};

struct LsdvdTitle {
    int64_t lengthMs = 0;
    int titleSet = 0;
    std::string format; // PAL, NTSC
    std::string aspect; // 4/3, 16/9
    int width = 0;
    int height = 0;
    int angles = 0;
    std::vector<int64_t> chapterMs;
    std::vector<LsdvdAudio> audio;
    std::vector<LsdvdSubpicture> subpictures;
    std::vector<uint32_t> palette;
};

// lsdvd -x -Ox's listing: one element a line, as lsdvd writes it.
inline std::vector<LsdvdTitle> readLsdvdListing(const std::string& xml) {
    std::vector<LsdvdTitle> titles;
    std::string within; // the element a value belongs to: track, audio, subp, chapter, cell
    std::istringstream lines(xml);
    std::string line;
    const auto ms = [](const std::string& seconds) {
        return int64_t(std::strtod(seconds.c_str(), nullptr) * 1000 + 0.5);
    };
    while (std::getline(lines, line)) {
        const size_t open = line.find('<');
        const size_t close = line.find('>', open);
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        const std::string tag = line.substr(open + 1, close - open - 1);
        const size_t end = line.find("</", close);
        if (end == std::string::npos) {
            if (tag == "track") {
                titles.emplace_back();
            }
            if (tag == "track" || tag == "audio" || tag == "subp" || tag == "chapter" ||
                tag == "cell") {
                within = tag;
            } else if (tag[0] == '/' && tag != "/track") {
                within = "track";
            }
            if (tag == "audio") {
                titles.back().audio.emplace_back();
            } else if (tag == "subp") {
                titles.back().subpictures.emplace_back();
            }
            continue;
        }
        if (titles.empty()) {
            continue;
        }
        const std::string value = line.substr(close + 1, end - close - 1);
        LsdvdTitle& title = titles.back();
        if (within == "track") {
            if (tag == "length") {
                title.lengthMs = ms(value);
            } else if (tag == "vts") {
                title.titleSet = std::atoi(value.c_str());
            } else if (tag == "format") {
                title.format = value;
            } else if (tag == "aspect") {
                title.aspect = value;
            } else if (tag == "width") {
                title.width = std::atoi(value.c_str());
            } else if (tag == "height") {
                title.height = std::atoi(value.c_str());
            } else if (tag == "angles") {
                title.angles = std::atoi(value.c_str());
            } else if (tag == "color") {
                title.palette.push_back(uint32_t(std::strtoul(value.c_str(), nullptr, 16)));
            }
        } else if (within == "chapter" && tag == "length") {
            title.chapterMs.push_back(ms(value));
        } else if (within == "audio") {
            LsdvdAudio& audio = title.audio.back();
            if (tag == "langcode") {
                audio.language = value;
            } else if (tag == "format") {
                audio.format = value;
            } else if (tag == "channels") {
                audio.channels = std::atoi(value.c_str());
            } else if (tag == "streamid") {
                audio.streamId = int(std::strtol(value.c_str(), nullptr, 16));
            }
        } else if (within == "subp") {
            LsdvdSubpicture& subpicture = title.subpictures.back();
            if (tag == "langcode") {
                subpicture.language = value;
            } else if (tag == "streamid") {
                subpicture.streamId = int(std::strtol(value.c_str(), nullptr, 16));
            }
        }
    }
    return titles;
}

} // namespace dvd_test
