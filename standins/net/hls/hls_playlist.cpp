#include "net/hls/hls_playlist.h"

#include <cstring>

namespace standin {
namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// A decimal number of seconds ("10", "9.97", "6.006000") in ms, rounded to the nearest; false
// for anything else, negative numbers included.
bool readSeconds(const std::string& text, size_t from, size_t to, int64_t& ms) {
    int64_t whole = 0, fraction = 0, scale = 1;
    size_t i = from;
    bool digits = false;
    for (; i < to && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        digits = true;
        if (whole > kMaxHlsSegmentMs / 1000) {
            return false;
        }
    }
    if (i < to && text[i] == '.') {
        for (++i; i < to && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (scale < 1000000) {
                fraction = fraction * 10 + (text[i] - '0');
                scale *= 10;
            }
            digits = true;
        }
    }
    if (!digits || i != to) {
        return false;
    }
    ms = whole * 1000 + (fraction * 1000 * 2 + scale) / (2 * scale);
    return ms <= kMaxHlsSegmentMs;
}

bool readInteger(const std::string& text, int64_t& value) {
    if (text.empty() || text.size() > 18) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

// An attribute list (NAME=VALUE,...; a value may be a quoted string with commas in it): the
// value of `name`, quotes taken off. False when it is not there.
bool attribute(const std::string& list, const char* name, std::string& value) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && list[i] == ' ') {
            ++i;
        }
        const size_t equals = list.find('=', i);
        if (equals == std::string::npos) {
            return false;
        }
        const std::string key = list.substr(i, equals - i);
        size_t j = equals + 1;
        std::string v;
        if (j < list.size() && list[j] == '"') {
            const size_t close = list.find('"', j + 1);
            if (close == std::string::npos) {
                return false;
            }
            v = list.substr(j + 1, close - j - 1);
            j = close + 1;
        } else {
            const size_t comma = list.find(',', j);
            j = comma == std::string::npos ? list.size() : comma;
            v = list.substr(equals + 1, j - equals - 1);
        }
        if (key == name) {
            value = v;
            return true;
        }
        const size_t comma = list.find(',', j);
        if (comma == std::string::npos) {
            return false;
        }
        i = comma + 1;
    }
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "0x" and up to 32 hex digits, right-aligned in the 16 bytes.
bool readIv(const std::string& text, uint8_t iv[16]) {
    if (text.size() < 3 || text.size() > 34 || text[0] != '0' ||
        (text[1] != 'x' && text[1] != 'X')) {
        return false;
    }
    std::memset(iv, 0, 16);
    const size_t digits = text.size() - 2;
    for (size_t d = 0; d < digits; ++d) {
        const int value = hexDigit(text[text.size() - 1 - d]);
        if (value < 0) {
            return false;
        }
        iv[15 - d / 2] = uint8_t(iv[15 - d / 2] | value << (d % 2 ? 4 : 0));
    }
    return true;
}

bool fail(std::string& why, const std::string& reason) {
    why = reason;
    return false;
}

} // namespace

bool looksLikeHlsPlaylist(const char* text, size_t size) {
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        size -= 3;
    }
    return size >= 7 && std::memcmp(text, "#EXTM3U", 7) == 0;
}

bool namesHlsPlaylist(const std::string& uri) {
    const size_t scheme = uri.find("://");
    const bool url = scheme != std::string::npos && uri.find_first_of("/?#") > scheme;
    const std::string path = url ? uri.substr(0, uri.find_first_of("?#", scheme + 3)) : uri;
    if (path.size() < 5) {
        return false;
    }
    std::string end = path.substr(path.size() - 5);
    for (char& c : end) {
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return end == ".m3u8";
}

bool parseHlsPlaylist(const std::string& text, HlsPlaylist& playlist, std::string& why) {
    playlist = HlsPlaylist();
    if (text.size() > kMaxHlsPlaylistBytes) {
        return fail(why, "the playlist is larger than 16 MB");
    }
    if (!looksLikeHlsPlaylist(text.data(), text.size())) {
        return fail(why, "no #EXTM3U: not a playlist");
    }
    bool streamInfPending = false;
    HlsVariant variant;
    bool haveDuration = false;
    int64_t durationMs = 0;
    bool discontinuity = false;
    int64_t sequence = 0;
    int key = -1;
    int64_t rangeOffset = -1, rangeLength = -1;
    std::string lastRangeUri;
    int64_t lastRangeEnd = 0;
    bool rangeWithoutOffset = false;
    int64_t total = 0;
    bool mediaTags = false;

    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        size_t lead = 0;
        while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) {
            ++lead;
        }
        line.erase(0, lead);
        if (line.empty()) {
            continue;
        }
        if (line[0] != '#') {
            // A URI: a variant's after #EXT-X-STREAM-INF, else a segment's.
            if (streamInfPending) {
                variant.uri = line;
                playlist.variants.push_back(variant);
                streamInfPending = false;
                continue;
            }
            if (!haveDuration) {
                continue; // a URI without #EXTINF is not a segment
            }
            if (playlist.segments.size() >= kMaxHlsSegments) {
                return fail(why, "more than 200,000 segments");
            }
            HlsSegment segment;
            segment.uri = line;
            segment.startMs = total;
            segment.durationMs = durationMs;
            segment.sequence = sequence++;
            segment.discontinuity = discontinuity;
            segment.key = key;
            if (rangeLength >= 0) {
                segment.length = rangeLength;
                if (rangeWithoutOffset) {
                    if (line != lastRangeUri) {
                        return fail(why, "a byte range without an offset on another resource");
                    }
                    segment.offset = lastRangeEnd;
                } else {
                    segment.offset = rangeOffset;
                }
                lastRangeUri = line;
                lastRangeEnd = segment.offset + segment.length;
            }
            total += durationMs;
            if (total > int64_t(0x7FFFFFFF)) {
                return fail(why, "the segments last longer than the engine can count");
            }
            playlist.segments.push_back(segment);
            haveDuration = discontinuity = false;
            rangeLength = rangeOffset = -1;
            rangeWithoutOffset = false;
            continue;
        }
        if (startsWith(line, "#EXTINF:")) {
            const size_t comma = line.find(',', 8);
            if (!readSeconds(line, 8, comma == std::string::npos ? line.size() : comma,
                             durationMs)) {
                return fail(why, "a segment duration that is no number of seconds a day at most: " +
                                     line.substr(0, 80));
            }
            haveDuration = true;
            mediaTags = true;
        } else if (startsWith(line, "#EXT-X-TARGETDURATION:")) {
            int64_t seconds = 0;
            if (readInteger(line.substr(22), seconds) && seconds * 1000 <= kMaxHlsSegmentMs) {
                playlist.targetDurationMs = seconds * 1000;
            }
            mediaTags = true;
        } else if (startsWith(line, "#EXT-X-MEDIA-SEQUENCE:")) {
            int64_t value = 0;
            if (readInteger(line.substr(22), value)) {
                sequence = value;
            }
        } else if (startsWith(line, "#EXT-X-BYTERANGE:")) {
            const std::string range = line.substr(17);
            const size_t atSign = range.find('@');
            if (!readInteger(range.substr(0, atSign), rangeLength) ||
                (atSign != std::string::npos &&
                 !readInteger(range.substr(atSign + 1), rangeOffset))) {
                return fail(why, "a byte range that is no length[@offset]: " + line.substr(0, 80));
            }
            rangeWithoutOffset = atSign == std::string::npos;
        } else if (line == "#EXT-X-DISCONTINUITY") {
            discontinuity = true;
        } else if (line == "#EXT-X-ENDLIST") {
            playlist.ended = true;
        } else if (startsWith(line, "#EXT-X-KEY:")) {
            const std::string list = line.substr(11);
            std::string method, format;
            attribute(list, "METHOD", method);
            if (method == "NONE") {
                key = -1;
                continue;
            }
            if (method != "AES-128") {
                return fail(why, "segments encrypted with " +
                                     (method.empty() ? std::string("no method") : method) +
                                     ", which this engine does not decrypt");
            }
            if (attribute(list, "KEYFORMAT", format) && format != "identity") {
                return fail(why, "a key of format " + format.substr(0, 80) +
                                     ", which this engine does not know");
            }
            HlsKey k;
            std::string iv;
            if (!attribute(list, "URI", k.uri) || k.uri.empty()) {
                return fail(why, "an AES-128 key without a URI");
            }
            if (attribute(list, "IV", iv)) {
                if (!readIv(iv, k.iv)) {
                    return fail(why, "an IV that is no hexadecimal number: " + iv.substr(0, 80));
                }
                k.hasIv = true;
            }
            playlist.keys.push_back(k);
            key = int(playlist.keys.size()) - 1;
        } else if (startsWith(line, "#EXT-X-MAP:")) {
            return fail(why, "fMP4 segments (#EXT-X-MAP), which this engine does not play");
        } else if (startsWith(line, "#EXT-X-STREAM-INF:")) {
            const std::string list = line.substr(18);
            variant = HlsVariant();
            std::string value;
            int64_t number = 0;
            if (attribute(list, "BANDWIDTH", value) && readInteger(value, number)) {
                variant.bandwidth = number;
            }
            if (attribute(list, "RESOLUTION", value)) {
                const size_t x = value.find_first_of("xX");
                int64_t w = 0, h = 0;
                if (x != std::string::npos && readInteger(value.substr(0, x), w) &&
                    readInteger(value.substr(x + 1), h) && w <= 16384 && h <= 16384) {
                    variant.width = int(w);
                    variant.height = int(h);
                }
            }
            attribute(list, "CODECS", variant.codecs);
            streamInfPending = true;
            playlist.master = true;
        }
        // Every other tag (and comment) is passed over.
    }
    if (playlist.master) {
        if (mediaTags || !playlist.segments.empty()) {
            return fail(why, "a playlist that is both a master and a media playlist");
        }
        if (playlist.variants.empty()) {
            return fail(why, "a master playlist without variants");
        }
        // From the lowest bandwidth up, in the order listed among equals.
        std::vector<HlsVariant> sorted;
        for (const HlsVariant& v : playlist.variants) {
            size_t i = sorted.size();
            while (i > 0 && sorted[i - 1].bandwidth > v.bandwidth) {
                --i;
            }
            sorted.insert(sorted.begin() + long(i), v);
        }
        playlist.variants.swap(sorted);
        return true;
    }
    if (playlist.segments.empty()) {
        return fail(why, "a playlist without segments");
    }
    playlist.lengthMs = total;
    return true;
}

std::string resolveHlsUri(const std::string& base, const std::string& reference) {
    const size_t scheme = reference.find("://");
    if (scheme != std::string::npos && reference.find_first_of("/?#") > scheme) {
        return reference; // absolute URL
    }
    const bool url = startsWith(base, "http://") || startsWith(base, "https://");
    if (!url) {
        // A file path: absolute when it has a drive or starts at a root.
        if ((reference.size() >= 2 && reference[1] == ':') || startsWith(reference, "\\") ||
            startsWith(reference, "/")) {
            return reference;
        }
        const size_t slash = base.find_last_of("\\/");
        std::string path = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
        for (char c : reference) {
            path += c == '/' ? '\\' : c;
        }
        return path;
    }
    const size_t hostStart = base.find("://") + 3;
    const size_t pathStart = base.find('/', hostStart);
    const std::string origin = base.substr(0, pathStart);
    if (startsWith(reference, "//")) {
        return base.substr(0, hostStart - 2) + reference;
    }
    std::string path;
    if (startsWith(reference, "/")) {
        path = reference;
    } else {
        std::string dir = pathStart == std::string::npos ? "/" : base.substr(pathStart);
        dir = dir.substr(0, dir.find_first_of("?#"));
        dir = dir.substr(0, dir.find_last_of('/') + 1);
        path = dir + reference;
    }
    // Dot segments out of the path (not the query).
    const size_t query = path.find_first_of("?#");
    std::string rest = query == std::string::npos ? std::string() : path.substr(query);
    path = path.substr(0, query);
    std::vector<std::string> parts;
    size_t i = 1;
    while (i <= path.size()) {
        size_t next = path.find('/', i);
        if (next == std::string::npos) {
            next = path.size();
        }
        const std::string part = path.substr(i, next - i);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            if (next == path.size()) {
                parts.push_back("");
            }
        } else if (part == ".") {
            if (next == path.size()) {
                parts.push_back("");
            }
        } else {
            parts.push_back(part);
        }
        i = next + 1;
    }
    std::string out;
    for (const std::string& part : parts) {
        out += "/" + part;
    }
    return origin + (out.empty() ? "/" : out) + rest;
}

void hlsSegmentIv(const HlsKey& key, int64_t sequence, uint8_t iv[16]) {
    if (key.hasIv) {
        std::memcpy(iv, key.iv, 16);
        return;
    }
    std::memset(iv, 0, 16);
    for (int i = 0; i < 8; ++i) {
        iv[15 - i] = uint8_t(uint64_t(sequence) >> (8 * i));
    }
}

} // namespace standin
