/*
 * Plain text work for the playlist display and the Open dialog, with no window calls and no shared
 * state. The labels are for show only, while the dialog's names become full paths that can serve
 * as entries.
 */
#include "host/playlist_view.h"

#include <cstddef>

std::string playlistPositionText(int current, int count) {
    return std::to_string(current) + " / " + std::to_string(count);
}

std::string entryLabel(const std::string& entry) {
    std::string path = entry;
    const std::size_t parameter = entry.find("&path=");
    if (parameter != std::string::npos) {
        // Skips the six characters of "&path="; the value runs to the next '&' or to the end of
        // the entry.
        const std::size_t start = parameter + 6;
        const std::size_t end = entry.find('&', start);
        path = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    const std::size_t separator = path.find_last_of("\\/");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    // An entry ending in a separator, such as "C:\media\", leaves no name, so it is shown whole.
    return name.empty() ? entry : name;
}

std::vector<std::string> openDialogFiles(const std::vector<char>& buffer) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < buffer.size() && buffer[at] != '\0') {
        std::size_t end = at;
        while (end < buffer.size() && buffer[end] != '\0') {
            ++end;
        }
        parts.emplace_back(&buffer[at], end - at);
        at = end + 1;
    }
    if (parts.size() <= 1) {
        return parts; // one file: its full path
    }
    std::string folder = parts[0];
    // A drive root such as "C:\" already ends in a separator; "C:\media" needs one added.
    if (folder.back() != '\\' && folder.back() != '/') {
        folder += '\\';
    }
    std::vector<std::string> files;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        files.push_back(folder + parts[i]);
    }
    return files;
}
