#include "net/hls/hls_source.h"

#include "media/ts/ts_clip.h"
#include "media/ts/ts_demux.h"
#include "media/ts/ts_segments.h"
#include "net/hls/hls_playlist.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace standin {
namespace {

// A segment larger than this is not fetched (a 10-second segment at 50 Mbit/s is about 60 MB).
constexpr size_t kMostSegmentBytes = size_t(256) << 20;
constexpr size_t kMostKeyBytes = 16;
// Segments kept after they were read, for the sound's reader that follows the pictures'.
constexpr size_t kKeptSegments = 3;

class FileFetcher final : public HlsFetcher {
  public:
    bool fetch(const std::string& uri, int64_t offset, int64_t length, size_t most,
               std::vector<uint8_t>& out) override {
        out.clear();
        HANDLE file = CreateFileA(uri.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        LARGE_INTEGER size{};
        bool done = GetFileSizeEx(file, &size) != 0;
        const int64_t from = offset < 0 ? 0 : offset;
        const int64_t count = length < 0 ? size.QuadPart - from : length;
        done = done && from <= size.QuadPart && count >= 0 && from + count <= size.QuadPart &&
               uint64_t(count) <= most;
        if (done) {
            LARGE_INTEGER at{};
            at.QuadPart = from;
            out.resize(size_t(count));
            DWORD read = 0;
            done = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                   (count == 0 || (ReadFile(file, out.data(), DWORD(count), &read, nullptr) &&
                                   read == DWORD(count)));
        }
        CloseHandle(file);
        if (!done) {
            out.clear();
        }
        return done;
    }
};

class MemoryBytes final : public TsBytes {
  public:
    explicit MemoryBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    int64_t size() override { return int64_t(bytes_.size()); }
    size_t readAt(int64_t at, uint8_t* out, size_t size) override {
        if (at < 0 || at >= int64_t(bytes_.size())) {
            return 0;
        }
        const size_t n = std::min(size, bytes_.size() - size_t(at));
        std::memcpy(out, bytes_.data() + at, n);
        return n;
    }

  private:
    std::vector<uint8_t> bytes_;
};

class PlaylistSegments final : public TsSegments {
  public:
    PlaylistSegments(std::unique_ptr<HlsFetcher> fetcher, std::string uri, HlsPlaylist playlist)
        : fetcher_(std::move(fetcher)), uri_(std::move(uri)), playlist_(std::move(playlist)) {}

    int count() override { return int(playlist_.segments.size()); }
    int64_t startMs(int i) override { return playlist_.segments[size_t(i)].startMs; }
    int64_t lengthMs() override { return playlist_.lengthMs; }
    bool discontinuityBefore(int i) override { return playlist_.segments[size_t(i)].discontinuity; }

    std::shared_ptr<TsBytes> segment(int i) override {
        if (i < 0 || i >= count()) {
            return nullptr;
        }
        for (const auto& kept : kept_) {
            if (kept.first == i) {
                return kept.second;
            }
        }
        std::shared_ptr<TsBytes> bytes = fetchSegment(i);
        kept_.insert(kept_.begin(), std::make_pair(i, bytes));
        if (kept_.size() > kKeptSegments) {
            kept_.pop_back();
        }
        return bytes;
    }

    // The first segment's key: without it nothing plays.
    bool firstKeyReachable() {
        const int key = playlist_.segments.front().key;
        uint8_t bytes[16];
        return key < 0 || keyOf(key, bytes);
    }

  private:
    bool keyOf(int index, uint8_t key[16]) {
        const std::string& uri = playlist_.keys[size_t(index)].uri;
        auto found = keys_.find(uri);
        if (found == keys_.end()) {
            // Fetched once per URI; a key that could not be had is not asked for again.
            std::vector<uint8_t> bytes;
            if (!fetcher_->fetch(resolveHlsUri(uri_, uri), -1, -1, kMostKeyBytes, bytes) ||
                bytes.size() != 16) {
                bytes.clear();
            }
            found = keys_.emplace(uri, bytes).first;
        }
        if (found->second.size() != 16) {
            return false;
        }
        std::memcpy(key, found->second.data(), 16);
        return true;
    }

    std::shared_ptr<TsBytes> fetchSegment(int i) {
        const HlsSegment& s = playlist_.segments[size_t(i)];
        std::vector<uint8_t> bytes;
        if (!fetcher_->fetch(resolveHlsUri(uri_, s.uri), s.offset, s.length, kMostSegmentBytes,
                             bytes)) {
            return nullptr;
        }
        if (s.key >= 0) {
            uint8_t key[16], iv[16];
            hlsSegmentIv(playlist_.keys[size_t(s.key)], s.sequence, iv);
            if (!keyOf(s.key, key) || !decryptAes128Cbc(key, iv, bytes)) {
                return nullptr;
            }
        }
        if (!looksLikeTransportStream(bytes.data(), bytes.size())) {
            return nullptr; // broken, or not what the playlist said
        }
        return std::make_shared<MemoryBytes>(std::move(bytes));
    }

    std::unique_ptr<HlsFetcher> fetcher_;
    std::string uri_;
    HlsPlaylist playlist_;
    std::vector<std::pair<int, std::shared_ptr<TsBytes>>> kept_; // the latest first
    std::map<std::string, std::vector<uint8_t>> keys_;
};

bool readPlaylist(HlsFetcher& fetcher, const std::string& uri, HlsPlaylist& playlist) {
    std::vector<uint8_t> bytes;
    std::string why;
    return fetcher.fetch(uri, -1, -1, kMaxHlsPlaylistBytes, bytes) &&
           parseHlsPlaylist(std::string(bytes.begin(), bytes.end()), playlist, why);
}

} // namespace

std::unique_ptr<HlsFetcher> fileFetcher() {
    return std::unique_ptr<HlsFetcher>(new FileFetcher);
}

std::unique_ptr<MediaSource> openHlsClip(const std::string& uri,
                                         std::unique_ptr<HlsFetcher> fetcher) {
    HlsPlaylist playlist;
    if (fetcher == nullptr || !readPlaylist(*fetcher, uri, playlist)) {
        return nullptr;
    }
    std::string mediaUri = uri;
    if (playlist.master) {
        // The lowest variant; a master that names masters (itself included) is refused.
        mediaUri = resolveHlsUri(uri, playlist.variants.front().uri);
        if (!readPlaylist(*fetcher, mediaUri, playlist) || playlist.master) {
            return nullptr;
        }
    }
    std::unique_ptr<PlaylistSegments> segments(
        new PlaylistSegments(std::move(fetcher), mediaUri, std::move(playlist)));
    if (!segments->firstKeyReachable()) {
        return nullptr;
    }
    return openTsClip(std::move(segments));
}

bool decryptAes128Cbc(const uint8_t key[16], const uint8_t iv[16], std::vector<uint8_t>& bytes) {
    if (bytes.empty() || bytes.size() % 16 != 0 || bytes.size() > 0x7FFFFFFF) {
        return false;
    }
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_KEY_HANDLE handle = nullptr;
    bool done = false;
    if (BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0)) &&
        BCRYPT_SUCCESS(
            BCryptSetProperty(algorithm, BCRYPT_CHAINING_MODE,
                              reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                              ULONG(sizeof(BCRYPT_CHAIN_MODE_CBC)), 0)) &&
        BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(algorithm, &handle, nullptr, 0,
                                                  const_cast<PUCHAR>(key), 16, 0))) {
        uint8_t chain[16];
        std::memcpy(chain, iv, 16);
        ULONG written = 0;
        done = BCRYPT_SUCCESS(BCryptDecrypt(handle, bytes.data(), ULONG(bytes.size()), nullptr,
                                            chain, 16, bytes.data(), ULONG(bytes.size()), &written,
                                            BCRYPT_BLOCK_PADDING));
        if (done && written <= bytes.size()) {
            bytes.resize(written);
        } else {
            done = false;
        }
    }
    if (handle != nullptr) {
        BCryptDestroyKey(handle);
    }
    if (algorithm != nullptr) {
        BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    return done;
}

} // namespace standin
