/*
 * Finds the file name in a request entry by plain text search and copies it unchanged, without
 * decoding any escapes.
 */
#include "request_path.h"

namespace tamsic {

bool requestPath(const std::string& entry, std::string& path) {
    static const std::string kKey = "&path=";
    const size_t at = entry.find(kKey);
    if (at == std::string::npos) {
        return false;
    }
    const size_t start = at + kKey.size();
    const size_t end = entry.find('&', start);
    // An end of npos means the value runs to the end of the entry.
    path = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return !path.empty();
}

} // namespace tamsic
