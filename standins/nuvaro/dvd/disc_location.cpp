#include "nuvaro/dvd/disc_location.h"

#include <cctype>

namespace nuvaro::dvd {
namespace {

bool isSlash(char c) {
    return c == '\\' || c == '/';
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && isSlash(path.back()) && !(path.size() == 3 && path[1] == ':')) {
        path.pop_back();
    }
    return path;
}

std::string join(const std::string& folder, const char* name) {
    return folder.empty() || isSlash(folder.back()) ? folder + name : folder + "\\" + name;
}

// The last part of a path, upper case.
std::string leafName(const std::string& path) {
    size_t start = path.size();
    while (start > 0 && !isSlash(path[start - 1])) {
        --start;
    }
    std::string leaf = path.substr(start);
    for (char& c : leaf) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return leaf;
}

std::string parentOf(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && !isSlash(path[end - 1])) {
        --end;
    }
    return withoutTrailingSlashes(path.substr(0, end));
}

} // namespace

DiscLocation locateDisc(const std::string& given,
                        const std::function<bool(const std::string&, bool folder)>& exists) {
    const std::string path = withoutTrailingSlashes(given);
    if (path.empty()) {
        return {};
    }
    if (exists(path, true)) {
        if (exists(join(path, "disc.txt"), false)) {
            return {DiscKind::DiscText, path};
        }
        if (exists(join(path, "VIDEO_TS.IFO"), false) ||
            exists(join(path, "VIDEO_TS.BUP"), false)) {
            return {DiscKind::VideoTs, path};
        }
        const std::string inner = join(path, "VIDEO_TS");
        if (exists(inner, true)) {
            return {DiscKind::VideoTs, inner};
        }
        return {};
    }
    if (!exists(path, false)) {
        return {};
    }
    const std::string leaf = leafName(path);
    if (leaf == "DISC.TXT") {
        return {DiscKind::DiscText, parentOf(path)};
    }
    if (leaf == "VIDEO_TS.IFO" || leaf == "VIDEO_TS.BUP") {
        return {DiscKind::VideoTs, parentOf(path)};
    }
    return {DiscKind::Image, path};
}

} // namespace nuvaro::dvd
