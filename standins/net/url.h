// URLs as the stand-ins speak them to a server: split into their parts, references (a
// redirect's Location) resolved against the URL they came from, and text made safe to send.
// Pure functions: no Windows service, tested natively.
#pragma once

#include <cstdint>
#include <string>

namespace net {

struct Url {
    bool secure = false; // https
    std::string host;    // as written, without brackets or port
    uint16_t port = 0;   // 80 or 443 when the URL names none
    std::string target;  // path and query, starting with '/'; no fragment
};

// True for an "http://" or "https://" text (either case).
bool isHttpUrl(const std::string& text);

// Splits an absolute http or https URL; false for anything else (another scheme, no host, a
// port outside 1..65535, user information, bytes a request line cannot carry).
bool parseUrl(const std::string& text, Url& url);

// The URL again, with the port only when it is not the scheme's own.
std::string urlText(const Url& url);

// A reference (absolute, "//host/...", "/path" or "relative/path", with or without a query)
// resolved against the URL it was found at; false when the result is no http or https URL.
bool resolveReference(const Url& base, const std::string& reference, Url& resolved);

// Percent-encodes the bytes a URL cannot carry as they are (spaces, controls, bytes of 0x80
// and above, and "<>\"\\^`{|}"). A '%' that starts an escape ("%2F") stays, so text already
// encoded is left alone; any other '%' becomes "%25".
std::string percentEncode(const std::string& utf8);

} // namespace net
