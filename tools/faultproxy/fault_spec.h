// What the fault proxy does to one request, read from the path it is asked for:
//   /fault/<faults>/<path>   the request for /<path> goes to the server, with the faults
// <faults> is a comma-separated list (an empty one, "-", passes everything through):
//   delay=MS        waits MS before the request goes on
//   throttle=B      sends the body at B bytes a second
//   stall=MS@N      sends nothing for MS when it comes to byte N of the resource, then goes on
//                   (every reply that gets there; one that starts past N does not stall)
//   outage=T:MS     from T ms after the first request with these faults, for MS ms, no reply
//                   sends anything (one under way waits; a new one waits before its body)
//   cut=N           every reply ends (the connection closed) at byte N of the resource
//   cutonce=N       the first reply of these faults ends after N bytes of its body
//   reset=N         like cutonce, with a reset instead of a close
//   norange         the Range header is dropped: the server sends the whole file (200)
//   silent          accepts and reads the request, then sends nothing at all
//   status=C        answers status C itself (403, 500, ...), with a short body
//   redirect=N      N redirects (302) to the same faults with N-1, then the file
//   redirectloop    redirects to itself without end
//   hugeheader      a head with a 1 MB header line
//   length63        Content-Length: 9223372036854775808 in place of the real one
//   badrange        a Content-Range that starts elsewhere than asked
//   longbody        64 KB more after the body than Content-Length says
//   chunked         the body in chunks, without a Content-Length
//   first=N         only the first N requests with these faults have them; later ones pass
//                   untouched (a network that gets well)
#pragma once

#include <cstdint>
#include <string>

namespace faultproxy {

struct Faults {
    int64_t first = -1; // requests that have the faults; -1: all
    int delayMs = 0;
    int64_t throttle = 0; // bytes a second; 0: as fast as it goes
    int stallMs = 0;
    int64_t stallAt = -1;
    int outageAfterMs = -1;
    int outageMs = 0;
    int64_t cutAt = -1; // offset of the resource
    int64_t cutOnceAfter = -1;
    int64_t resetAfter = -1;
    bool noRange = false;
    bool silent = false;
    int status = 0;
    int redirects = -1;
    bool redirectLoop = false;
    bool hugeHeader = false;
    bool length63 = false;
    bool badRange = false;
    bool longBody = false;
    bool chunked = false;
};

// Splits "/fault/<faults>/<path>" into the faults, their text and "/<path>"; false for a
// target of another form or a fault it does not know.
bool parseFaultTarget(const std::string& target, Faults& faults, std::string& text,
                      std::string& rest);

} // namespace faultproxy
