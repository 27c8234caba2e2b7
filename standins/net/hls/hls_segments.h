// An HLS playlist's segments as the transport stream clip reads them (ts_segments.h), fetched
// ahead of the reads by a worker thread of their own: up to kHlsAheadSegments after the one
// being read (at least two while the network allows), within kHlsStoreBytes, decrypted as they
// arrive. A segment a read asks for that is not there yet is fetched next, and the read waits
// for it.
//
// With several variants the worker picks each segment's variant at the boundary before it, by
// the rule of hls_variants.h: every fetch measures the throughput, and the buffer is what is
// fetched after the segment being read. The clip keeps the first variant's times; another
// variant is read when the rule first picks it, and left out for good when it cannot be read
// or its segments do not line up with the first's.
//
// A segment that cannot be had, is no transport stream once decrypted, or needs a key that
// cannot be had is null: the clip passes over it. Keys are fetched once per URI.
//
// A read that waits for its segment longer than kHlsStallMs tells the open's stop, as the HTTP
// byte stream's reads do (the player shows a stall when its worker is the one waiting); once the
// stop is raised every read ends at once with nothing.
//
// Used by the thread that opened the clip; the worker is stopped (its fetch cancelled) when the
// segments go.
#pragma once

#include "media/source/read_stop.h"
#include "media/ts/ts_segments.h"
#include "net/hls/hls_fetcher.h"
#include "net/hls/hls_playlist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin {

constexpr int kHlsAheadSegments = 3;
// Fetching ahead stops while the segments kept hold this much.
constexpr size_t kHlsStoreBytes = size_t(64) << 20;
// A segment larger than this is not fetched (a 10-second segment at 50 Mbit/s is about 60 MB).
constexpr size_t kHlsMostSegmentBytes = size_t(64) << 20;
constexpr size_t kHlsMostKeyBytes = 16;
constexpr int64_t kHlsStallMs = 150;

// One variant of the open: its media playlist's address and bandwidth, and the playlist once read.
struct HlsVariantPlan {
    std::string uri;
    int64_t bandwidth = 0;
    bool loaded = false;
    HlsPlaylist playlist;
};

// What the segments did, for tests and benchmarks.
struct HlsSegmentFigures {
    int variant = 0;     // of the last segment fetched, into the plan's variants
    int switches = 0;    // variant changes from one fetched segment to the next
    int fetched = 0;     // segments fetched
    int waits = 0;       // reads that waited for a segment not fetched yet
    size_t mostHeld = 0; // bytes kept at the most
};

class HlsSegments final : public TsSegments {
  public:
    // variants[0] is loaded: its segments are the clip's. The worker starts at once. stop may
    // be null.
    HlsSegments(std::unique_ptr<HlsFetcher> fetcher, std::vector<HlsVariantPlan> variants,
                ReadStopHandle stop);
    ~HlsSegments() override;
    HlsSegments(const HlsSegments&) = delete;
    HlsSegments& operator=(const HlsSegments&) = delete;

    int count() override;
    int64_t startMs(int i) override;
    int64_t lengthMs() override;
    bool discontinuityBefore(int i) override;
    std::shared_ptr<TsBytes> segment(int i) override;

    HlsSegmentFigures figures();

  private:
    class Shared;
    std::shared_ptr<Shared> shared_;
    HlsPlaylist timeline_; // the first variant's
};

// AES-128-CBC with PKCS#7 padding through the platform's cipher (BCrypt), in place; false when
// the bytes are not whole blocks or the padding is wrong.
bool decryptAes128Cbc(const uint8_t key[16], const uint8_t iv[16], std::vector<uint8_t>& bytes);

} // namespace standin
