// What a server answers to a GET with "Range: bytes=N-", read as the byte stream needs it: the
// status line and the headers that matter, lengths, Content-Range, and what body follows.
// Pure functions with limits: a hostile server's head is refused, never trusted (huge lines,
// lengths beyond any file, a range that contradicts the request).
#pragma once

#include <cstdint>
#include <string>

namespace net {

// The largest length taken from a server: 1 TiB. Anything longer is taken for a lie.
constexpr uint64_t kMaxResourceBytes = uint64_t(1) << 40;
// Limits of a reply head: its whole size, one line, the number of header lines.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxHeadLine = 8 * 1024;
constexpr int kMaxHeadLines = 100;

// A decimal length ("1234", spaces around allowed) up to kMaxResourceBytes.
bool parseLength(const std::string& text, uint64_t& length);

struct ContentRange {
    bool satisfied = false; // "bytes first-last/total"; false for "bytes */total"
    uint64_t first = 0;
    uint64_t last = 0;
    bool totalKnown = false; // "/*" leaves it unknown
    uint64_t total = 0;
};

// "bytes 0-999/5000", "bytes 0-999/*", "bytes */5000"; false for anything else, a last byte
// before the first or at or after the total, or numbers beyond kMaxResourceBytes.
bool parseContentRange(const std::string& text, ContentRange& range);

struct ReplyHead {
    int status = 0;
    bool hasLength = false;
    uint64_t length = 0; // Content-Length
    bool hasRange = false;
    ContentRange range;
    bool chunked = false; // Transfer-Encoding ends in chunked
    std::string location;
    std::string contentType;
};

// The head of a reply: "HTTP/1.x NNN reason" and header lines, separated by CR LF or LF, up to
// an empty line or the end. False when it breaks the limits above, has no valid status line, or
// carries unreadable or disagreeing Content-Length or Content-Range headers.
bool parseReplyHead(const std::string& head, ReplyHead& reply);

enum class ReplyKind {
    Body,     // bytes follow: see BodyPlan
    Redirect, // 301, 302, 303, 307, 308 with a Location
    PastEnd,  // 416: nothing at or after the offset asked for
    Refused,  // any other status, or a body that contradicts the request
};

struct BodyPlan {
    ReplyKind kind = ReplyKind::Refused;
    uint64_t start = 0;       // offset of the body's first byte in the resource
    bool lengthKnown = false; // how many bytes the body has
    uint64_t length = 0;
    bool totalKnown = false; // the resource's size
    uint64_t total = 0;
    bool rangeIgnored = false; // 200 to a request from an offset other than 0
};

// What the reply to "Range: bytes=asked-" brings.
BodyPlan planBody(uint64_t asked, const ReplyHead& reply);

} // namespace net
