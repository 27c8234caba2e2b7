// A resource on an HTTP server as the bytes of a clip (byte_source.h): Media Foundation's
// source reader reads it through byte streams of ours, as it reads a file.
//
// All byte streams of one open share one read-ahead store and one worker thread with one
// connection: the worker fetches what the streams are about to read (a few MB ahead of each)
// with "Range" requests, going on along the open body while the next wanted bytes lie just
// ahead and asking anew (the old connection closed) for a seek. Memory is bounded: the store
// keeps at most kStoreBytes, dropping what was used longest ago.
//
// A server that ignores Range (200 instead of 206) is read from the start: forward seeks read
// on, backward ones ask again from 0. A body that breaks off (cut short, a reset, a stall past
// the bound) is asked for again from its last byte, up to 3 times with growing pauses; then the
// data ends where it ended. A read waits for its bytes until they come, the data ends, or the
// open's ReadStop is raised (then it ends at once with the end of the data); while the open
// itself runs, every wait also ends at the open's deadline (HttpSettings' two bounds). After it,
// reads are paced to the clip's rate (openDone).
#pragma once

#include "media/source/byte_source.h"
#include "media/source/read_stop.h"
#include "net/http_client.h"

#include <memory>
#include <string>

namespace net {

constexpr size_t kStoreBytes = 12 << 20;

class HttpBytes : public standin::ByteSource {
  public:
    // The open is over (it worked or not): waits from now on are for playback, which the open's
    // deadline no longer bounds. lengthMs (0: not known) is the clip's: from then on reads go
    // about as fast as playback needs, 8 MB ahead, so that decoders that read ahead without end
    // (Wine's do) neither fetch the whole file nor keep it in memory.
    virtual void openDone(int64_t lengthMs) = 0;
    // Bytes received from the server since the open, for benchmarks and tests.
    virtual uint64_t bytesFetched() = 0;
};

// Null when the server does not answer with the resource (refused, missing, not trusted, or
// not within the bounds).
std::unique_ptr<HttpBytes> openHttpBytes(const std::string& url, const HttpSettings& settings,
                                         standin::ReadStopHandle stop);

} // namespace net
