// HLS playlists (.m3u8) read into what the stand-in engine plays: a media playlist's segments
// with their times, byte ranges, discontinuities and keys, or a master playlist's variants.
//
// Tags the reader does not know are passed over, as the format asks. What it refuses, it says
// why: a text that is no playlist, no segments or no variants, a negative or absurd duration,
// more than kMaxHlsSegments segments or a text over kMaxHlsPlaylistBytes, a key without a URI,
// segments that need fMP4 (#EXT-X-MAP), and keys it cannot use (SAMPLE-AES, key formats other
// than "identity") are refused at the open rather than played as noise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

constexpr size_t kMaxHlsPlaylistBytes = size_t(16) << 20;
constexpr size_t kMaxHlsSegments = 200000;
// A segment longer than a day is not believed.
constexpr int64_t kMaxHlsSegmentMs = int64_t(24) * 3600 * 1000;

struct HlsKey {
    std::string uri; // of the 16-byte AES-128 key
    bool hasIv = false;
    uint8_t iv[16] = {};
};

struct HlsSegment {
    std::string uri;     // as the playlist writes it
    int64_t startMs = 0; // sum of the durations before it
    int64_t durationMs = 0;
    int64_t offset = -1; // #EXT-X-BYTERANGE; -1: the whole resource
    int64_t length = -1;
    int64_t sequence = 0; // media sequence number
    bool discontinuity = false;
    int key = -1; // into keys; -1: in the clear
};

struct HlsVariant {
    std::string uri;
    int64_t bandwidth = 0;     // bits per second
    int width = 0, height = 0; // 0 when not given
    std::string codecs;
};

struct HlsPlaylist {
    bool master = false;
    // A media playlist:
    std::vector<HlsSegment> segments;
    std::vector<HlsKey> keys;
    int64_t targetDurationMs = 0;
    int64_t lengthMs = 0;
    bool ended = false; // #EXT-X-ENDLIST: nothing more will be listed
    // A master playlist, its variants from the lowest bandwidth up:
    std::vector<HlsVariant> variants;
};

// Reads the text; false with the reason in `why` when it is refused.
bool parseHlsPlaylist(const std::string& text, HlsPlaylist& playlist, std::string& why);

// The reference read against the playlist's own address: a URL (http://, https://), or a file
// path (a relative reference's '/' become '\' there). An absolute reference stays as it is.
std::string resolveHlsUri(const std::string& base, const std::string& reference);

// True when the text starts as a playlist (#EXTM3U, after a UTF-8 byte order mark).
bool looksLikeHlsPlaylist(const char* text, size_t size);

// True when a URL's path (its query and fragment aside) or a file's name ends in ".m3u8", in
// any case: an entry a server is asked for as a playlist.
bool namesHlsPlaylist(const std::string& uri);

// The 16-byte IV of a segment: the key's own, or its media sequence number, big-endian.
void hlsSegmentIv(const HlsKey& key, int64_t sequence, uint8_t iv[16]);

} // namespace standin
