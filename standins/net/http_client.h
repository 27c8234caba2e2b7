// The stand-ins' HTTP client over WinHTTP, the platform's own: one GET at a time from an
// offset ("Range: bytes=N-"), redirects followed (at most 5), the reply's head checked by the
// pure rules of http_reply.h before a byte of its body is taken, HTTPS with the certificate
// checks on. Every wait is bounded (connecting, the first bytes of a reply, each later read)
// and can be ended from another thread (abort, or the open's ReadStop).
//
// Used by one thread at a time, but for abort(), which any thread may call. Small enough to
// fetch a whole resource (a playlist, a key) as well as to feed a byte stream.
#pragma once

#include "media/source/read_stop.h"
#include "net/http_reply.h"

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace net {

// What an open's network waits may take.
struct HttpSettings {
    std::string caFile;         // PEM file of roots trusted beside the system's; empty: none
    DWORD connectMs = 5000;     // resolving the name and connecting
    DWORD firstBytesMs = 10000; // from the request to the first bytes of its reply, and any
                                // later wait for the next bytes of a body
    // The bounds an open's settings may lower but never raise.
    static constexpr DWORD kMaxConnectMs = 5000;
    static constexpr DWORD kMaxFirstBytesMs = 10000;
};

enum class GetResult {
    Body,    // a body follows: read it
    PastEnd, // the offset is at or beyond the end
    Refused, // the server said no (404, 500, ...), or said something unreadable or hostile
    Failed,  // no answer: refused connection, unknown host, timeout, certificate refused
    Stopped, // aborted, or the open's stop was raised
};

class HttpClient {
  public:
    HttpClient(const HttpSettings& settings, standin::ReadStopHandle stop);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Ends the request before it (if any), then GETs url from offset. On Body, plan says what
    // follows and url() is where it came from after redirects.
    GetResult get(const std::string& url, uint64_t offset, BodyPlan& plan);
    // The same for the bytes offset..last only.
    GetResult get(const std::string& url, uint64_t offset, uint64_t last, BodyPlan& plan);
    const std::string& url() const { return url_; }
    // Up to size bytes of the body: how many; 0 at its end (the body said so: its length, or
    // the end of its chunks); -1 when it broke off (cut, reset, a stall past the bound) or was
    // stopped. Never more than the reply announced.
    int read(uint8_t* out, int size);
    // Ends the request under way.
    void close();
    // From any thread: ends the request under way (a read that waits on it fails), and only
    // that: the next get goes ahead.
    void interrupt();
    // From any thread: ends any call under way and every later one.
    void abort();
    bool stopped() const;

    // The whole body of url, at most maxBytes (more is a refusal), for small resources.
    GetResult fetchAll(const std::string& url, size_t maxBytes, std::vector<uint8_t>& body);
    // Bytes [offset, offset + length) of url ("Range: bytes=offset-last"): exactly those, or a
    // refusal (a server that ignores the range is read on to them); at most maxBytes.
    GetResult fetchRange(const std::string& url, uint64_t offset, uint64_t length, size_t maxBytes,
                         std::vector<uint8_t>& body);

  private:
    GetResult sendOne(const std::string& url, uint64_t offset, uint64_t last, ReplyHead& head);
    bool certificateTrusted(HINTERNET request, const std::wstring& host);
    void closeHandles();

    HttpSettings settings_;
    standin::ReadStopHandle stop_;
    CRITICAL_SECTION lock_; // the handles, against abort from another thread
    HINTERNET session_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
    std::wstring connectedHost_;
    INTERNET_PORT connectedPort_ = 0;
    volatile LONG aborted_ = 0;
    std::string url_;
    bool lengthKnown_ = false;
    uint64_t left_ = 0; // of the body, when its length is known
    HCERTSTORE extraRoots_ = nullptr;
};

} // namespace net
