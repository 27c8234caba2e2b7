#include "net/vod_entry.h"

#include "net/url.h"
#include "tamsic/request_path.h"

namespace net {
namespace {

bool startsWithDrive(const std::string& entry) {
    const char c = entry.size() >= 2 ? entry[0] : '\0';
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && entry[1] == ':';
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

bool isRequestEntry(const std::string& entry) {
    return !isHttpUrl(entry) && !startsWithDrive(entry) && entry.compare(0, 2, "\\\\") != 0 &&
           entry.find('?') != std::string::npos;
}

std::string requestUrl(const std::string& server, const std::string& utf8Entry) {
    std::string base = trimmed(server);
    if (base.empty()) {
        return std::string();
    }
    if (!isHttpUrl(base)) {
        if (base.find("://") != std::string::npos) {
            return std::string(); // another scheme
        }
        base.insert(0, "http://");
    }
    const size_t fragment = base.find_first_of("?#");
    if (fragment != std::string::npos) {
        base.erase(fragment);
    }
    if (base.back() != '/') {
        base += '/';
    }
    const size_t first = utf8Entry.find_first_not_of('/');
    const std::string url = percentEncode(
        base + (first == std::string::npos ? std::string() : utf8Entry.substr(first)));
    Url parsed;
    return parseUrl(url, parsed) ? urlText(parsed) : std::string();
}

EntryPlace placeOfEntry(const std::string& server, const std::string& utf8Entry,
                        const std::string& ansiEntry) {
    EntryPlace place;
    if (isHttpUrl(utf8Entry)) {
        Url url;
        if (parseUrl(percentEncode(utf8Entry), url)) {
            place.source = EntrySource::Url;
            place.where = urlText(url);
        }
        return place;
    }
    if (!trimmed(server).empty()) {
        const std::string url = isRequestEntry(ansiEntry) ? requestUrl(server, utf8Entry) : "";
        if (!url.empty()) {
            place.source = EntrySource::Url;
            place.where = url;
        }
        return place;
    }
    // No server: the rule of the local files, unchanged.
    std::string file;
    if (tamsic::requestPath(ansiEntry, file)) {
        place.source = EntrySource::File;
        place.where = file;
    }
    return place;
}

} // namespace net
