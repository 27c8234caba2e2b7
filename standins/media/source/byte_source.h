// Where a clip's bytes come from: a file today; a server, a playlist's segments or a disc
// title's cells each add one class behind this interface, in a room of their own. The readers
// above never ask which: Media Foundation's source reader reads the container from whatever
// byte stream it is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct IMFByteStream;

namespace standin {

class ByteSource {
  public:
    virtual ~ByteSource() = default;

    // A new byte stream over the bytes, at their start, with a reference for the caller; null
    // when they cannot be reached. Each reader of a clip gets one of its own.
    virtual IMFByteStream* openStream() = 0;
    // Up to size bytes from the start into out (for telling a format by its first bytes);
    // how many were read.
    virtual size_t readHead(uint8_t* out, size_t size) = 0;
};

// A file on disk (a name of the ANSI code page). Null when it does not exist.
std::unique_ptr<ByteSource> openFileBytes(const std::string& path);

} // namespace standin
