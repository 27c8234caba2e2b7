#include "net/http_reply.h"

#include <cstring>

namespace net {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

// Digits only, at most kMaxResourceBytes; leading zeros allowed.
bool parseNumber(const std::string& digits, uint64_t& value) {
    if (digits.empty()) {
        return false;
    }
    uint64_t v = 0;
    for (char c : digits) {
        if (!isDigit(c)) {
            return false;
        }
        v = v * 10 + uint64_t(c - '0');
        if (v > kMaxResourceBytes) {
            return false;
        }
    }
    value = v;
    return true;
}

} // namespace

bool parseLength(const std::string& text, uint64_t& length) {
    return parseNumber(trimmed(text), length);
}

bool parseContentRange(const std::string& text, ContentRange& range) {
    const std::string value = trimmed(text);
    if (lowered(value.substr(0, 6)) != "bytes " && lowered(value.substr(0, 6)) != "bytes\t") {
        return false;
    }
    const std::string spec = trimmed(value.substr(6));
    const size_t slash = spec.find('/');
    if (slash == std::string::npos) {
        return false;
    }
    const std::string span = spec.substr(0, slash);
    const std::string total = spec.substr(slash + 1);
    ContentRange out;
    if (total != "*") {
        if (!parseNumber(total, out.total)) {
            return false;
        }
        out.totalKnown = true;
    }
    if (span == "*") {
        if (!out.totalKnown) {
            return false;
        }
    } else {
        const size_t dash = span.find('-');
        if (dash == std::string::npos || !parseNumber(span.substr(0, dash), out.first) ||
            !parseNumber(span.substr(dash + 1), out.last) || out.last < out.first ||
            (out.totalKnown && out.last >= out.total)) {
            return false;
        }
        out.satisfied = true;
    }
    range = out;
    return true;
}

bool parseReplyHead(const std::string& head, ReplyHead& reply) {
    if (head.size() > kMaxHeadBytes) {
        return false;
    }
    ReplyHead out;
    size_t at = 0;
    int lines = 0;
    bool statusRead = false;
    while (at < head.size()) {
        size_t end = head.find('\n', at);
        if (end == std::string::npos) {
            end = head.size();
        }
        std::string line = head.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() > kMaxHeadLine || ++lines > kMaxHeadLines + 1) {
            return false;
        }
        if (!statusRead) {
            // "HTTP/1.1 206 Partial Content"
            if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || !isDigit(line[7]) ||
                line[8] != ' ' || !isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11]) ||
                (line.size() > 12 && line[12] != ' ')) {
                return false;
            }
            out.status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
            if (out.status < 100) {
                return false;
            }
            statusRead = true;
            continue;
        }
        if (line.empty()) {
            break;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            return false;
        }
        const std::string name = lowered(line.substr(0, colon));
        if (name.find_first_of(" \t") != std::string::npos) {
            return false;
        }
        const std::string value = trimmed(line.substr(colon + 1));
        if (name == "content-length") {
            uint64_t length = 0;
            if (!parseLength(value, length) || (out.hasLength && length != out.length)) {
                return false;
            }
            out.hasLength = true;
            out.length = length;
        } else if (name == "content-range") {
            if (out.hasRange || !parseContentRange(value, out.range)) {
                return false;
            }
            out.hasRange = true;
        } else if (name == "transfer-encoding") {
            const std::string coding = lowered(value);
            out.chunked =
                coding.size() >= 7 && coding.compare(coding.size() - 7, 7, "chunked") == 0;
        } else if (name == "location") {
            out.location = value;
        } else if (name == "content-type") {
            out.contentType = value;
        }
    }
    if (!statusRead) {
        return false;
    }
    if (out.chunked) {
        out.hasLength = false; // the chunks say where the body ends, not the length
    }
    reply = out;
    return true;
}

BodyPlan planBody(uint64_t asked, const ReplyHead& reply) {
    BodyPlan plan;
    switch (reply.status) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308:
        if (!reply.location.empty()) {
            plan.kind = ReplyKind::Redirect;
        }
        return plan;
    case 416:
        if (reply.hasRange && !reply.range.satisfied && reply.range.totalKnown &&
            asked >= reply.range.total) {
            plan.kind = ReplyKind::PastEnd;
            plan.start = asked;
            plan.totalKnown = true;
            plan.total = reply.range.total;
        }
        return plan;
    case 200:
        plan.kind = ReplyKind::Body;
        plan.start = 0;
        plan.rangeIgnored = asked != 0;
        plan.lengthKnown = reply.hasLength;
        plan.length = reply.length;
        plan.totalKnown = reply.hasLength;
        plan.total = reply.length;
        return plan;
    case 206: {
        const ContentRange& range = reply.range;
        if (!reply.hasRange || !range.satisfied || range.first != asked) {
            return plan; // not the bytes asked for
        }
        const uint64_t length = range.last - range.first + 1;
        if (reply.hasLength && reply.length != length) {
            return plan;
        }
        plan.kind = ReplyKind::Body;
        plan.start = range.first;
        plan.lengthKnown = true;
        plan.length = length;
        plan.totalKnown = range.totalKnown;
        plan.total = range.total;
        return plan;
    }
    default:
        return plan;
    }
}

} // namespace net
