#include "net/url.h"

#include <cstring>

namespace net {
namespace {

bool startsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What may stand in a request line as it is: printable ASCII but for the characters that
// percentEncode escapes.
bool sendable(unsigned char c) {
    return c > 0x20 && c < 0x7F && std::strchr("<>\"\\^`{|}", c) == nullptr;
}

bool hostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == ':';
}

// "." and ".." segments of a path removed, as a browser does before it sends it.
std::string removeDotSegments(const std::string& path) {
    std::string out;
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find('/', at + 1);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string segment = path.substr(at, end - at); // with its leading '/'
        if (segment == "/.") {
            if (end == path.size()) {
                out += '/';
            }
        } else if (segment == "/..") {
            const size_t cut = out.rfind('/');
            out.erase(cut == std::string::npos ? 0 : cut);
            if (end == path.size()) {
                out += '/';
            }
        } else {
            out += segment;
        }
        at = end;
    }
    return out.empty() ? "/" : out;
}

} // namespace

bool isHttpUrl(const std::string& text) {
    return startsWithNoCase(text, "http://") || startsWithNoCase(text, "https://");
}

bool parseUrl(const std::string& text, Url& url) {
    Url out;
    size_t at = 0;
    if (startsWithNoCase(text, "http://")) {
        at = 7;
    } else if (startsWithNoCase(text, "https://")) {
        out.secure = true;
        at = 8;
    } else {
        return false;
    }
    for (unsigned char c : text) {
        if (!sendable(c) && c != '%') {
            return false;
        }
    }
    const size_t hostEnd = text.find_first_of("/?#", at);
    const std::string authority =
        text.substr(at, hostEnd == std::string::npos ? std::string::npos : hostEnd - at);
    if (authority.empty() || authority.find('@') != std::string::npos) {
        return false;
    }
    std::string portText;
    if (authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos || close == 1) {
            return false;
        }
        out.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                return false;
            }
            portText = authority.substr(close + 2);
            if (portText.empty()) {
                return false;
            }
        }
    } else {
        const size_t colon = authority.find(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) {
                return false;
            }
        }
        if (out.host.find(':') != std::string::npos) {
            return false;
        }
    }
    if (out.host.empty()) {
        return false;
    }
    for (char c : out.host) {
        if (!hostCharacter(c)) {
            return false;
        }
    }
    out.port = out.secure ? 443 : 80;
    if (!portText.empty()) {
        if (portText.size() > 5) {
            return false;
        }
        unsigned value = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + unsigned(c - '0');
        }
        if (value == 0 || value > 65535) {
            return false;
        }
        out.port = uint16_t(value);
    }
    std::string target = hostEnd == std::string::npos ? std::string() : text.substr(hostEnd);
    target = target.substr(0, target.find('#'));
    if (target.empty() || target[0] != '/') {
        target.insert(0, "/");
    }
    out.target = target;
    url = out;
    return true;
}

std::string urlText(const Url& url) {
    std::string text = url.secure ? "https://" : "http://";
    text += url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    if (url.port != (url.secure ? 443 : 80)) {
        text += ':' + std::to_string(url.port);
    }
    return text + url.target;
}

bool resolveReference(const Url& base, const std::string& reference, Url& resolved) {
    const std::string ref = reference.substr(0, reference.find('#'));
    if (isHttpUrl(ref)) {
        return parseUrl(ref, resolved);
    }
    if (ref.compare(0, 2, "//") == 0) {
        return parseUrl((base.secure ? "https:" : "http:") + ref, resolved);
    }
    if (ref.find(':') != std::string::npos &&
        ref.find(':') < ref.find_first_of("/?") /* another scheme */) {
        return false;
    }
    Url out = base;
    if (ref.empty()) {
        resolved = out;
        return true;
    }
    const std::string basePath = base.target.substr(0, base.target.find('?'));
    if (ref[0] == '?') {
        out.target = basePath + ref;
    } else {
        const size_t query = ref.find('?');
        std::string path = ref.substr(0, query);
        const std::string rest = query == std::string::npos ? std::string() : ref.substr(query);
        if (path.empty() || path[0] != '/') {
            path = basePath.substr(0, basePath.rfind('/') + 1) + path;
        }
        out.target = removeDotSegments(path) + rest;
    }
    return parseUrl(urlText(out), resolved);
}

std::string percentEncode(const std::string& utf8) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const bool escape =
            c == '%' && i + 2 < utf8.size() && isHex(utf8[i + 1]) && isHex(utf8[i + 2]);
        if ((c != '%' && sendable(c)) || escape) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace net
