// Where an HLS playlist, its segments and its keys come from: files beside the playlist, or a
// server (hls_http_fetcher.h). One fetch at a time, from one thread at a time; cancel() from any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin {

class HlsFetcher {
  public:
    virtual ~HlsFetcher() = default;
    // The resource whole (length -1) or bytes [offset, offset + length) of it; false when it
    // cannot be had, is larger than `most` bytes, or the fetcher was cancelled.
    virtual bool fetch(const std::string& uri, int64_t offset, int64_t length, size_t most,
                       std::vector<uint8_t>& out) = 0;
    // Where the last fetch that worked got its bytes (after a server's redirects): what the
    // references of a playlist it fetched are read against.
    virtual std::string location() const = 0;
    // From any thread: ends the fetch under way and fails every later one.
    virtual void cancel() = 0;
    // From any thread: the open is over and it worked; from now on fetches are for playback,
    // which the open's deadline (a server's fetcher has one) no longer bounds.
    virtual void openDone() {}
};

// Files on disk, named by path.
std::unique_ptr<HlsFetcher> fileFetcher();

} // namespace standin
