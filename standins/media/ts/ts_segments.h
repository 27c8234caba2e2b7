// Where a transport stream clip's bytes come from: one file (or one resource of a server) seen
// as a single segment, or the segments a playlist lists, one after the other. The clip reads
// each segment with random access, so that it can look for a time inside it.
//
// Used by the thread that opened the clip only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace standin {

class ByteSource;

// One run of bytes read at any offset.
class TsBytes {
  public:
    virtual ~TsBytes() = default;
    virtual int64_t size() = 0;
    // Up to size bytes from offset `at` into out; how many were read (0 past the end or on a
    // failure).
    virtual size_t readAt(int64_t at, uint8_t* out, size_t size) = 0;
};

class TsSegments {
  public:
    virtual ~TsSegments() = default;
    virtual int count() = 0;
    // Where segment i starts on the clip's timeline, and the whole length, in ms; -1 when only
    // the stream itself can tell (one file: its first and last times).
    virtual int64_t startMs(int i) = 0;
    virtual int64_t lengthMs() = 0;
    // True when segment i's times need not follow on from segment i - 1's.
    virtual bool discontinuityBefore(int i) = 0;
    // Segment i's bytes, waiting for them if they are not there yet; null when they cannot be
    // had (the segment is then skipped, its time passed over).
    virtual std::shared_ptr<TsBytes> segment(int i) = 0;
};

// A file's or a server resource's bytes as one segment. Null when they cannot be reached.
std::unique_ptr<TsSegments> tsSegmentsOf(std::unique_ptr<ByteSource> bytes);

} // namespace standin
