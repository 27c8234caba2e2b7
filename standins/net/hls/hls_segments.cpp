#include "net/hls/hls_segments.h"

#include "media/ts/ts_demux.h"
#include "net/hls/hls_variants.h"

#include <windows.h>
#include <bcrypt.h>
#include <process.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace standin {
namespace {

// Segments kept behind the one being read: the sound's reader follows the pictures'.
constexpr int kBehind = 2;
// How often a waiting read, and an idle worker, look at the open's stop.
constexpr DWORD kWaitSliceMs = 10;
constexpr DWORD kStopLookMs = 50;

int64_t nowMs() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? f.QuadPart : 1;
    }();
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return c.QuadPart * 1000 / frequency;
}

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

} // namespace

// The state the owner and the worker share. The worker holds it as long as it runs, so that an
// owner that stops waiting for it (a fetch that would not end) leaves nothing behind.
class HlsSegments::Shared {
  public:
    Shared(std::unique_ptr<HlsFetcher> fetcher, std::vector<HlsVariantPlan> variants,
           ReadStopHandle stop)
        : stop_(std::move(stop)), fetcher_(std::move(fetcher)), variants_(std::move(variants)) {
        InitializeCriticalSection(&lock_);
        InitializeConditionVariable(&changed_);
        const HlsPlaylist& first = variants_.front().playlist;
        count_ = int(first.segments.size());
        durations_.reserve(size_t(count_));
        for (const HlsSegment& s : first.segments) {
            durations_.push_back(s.durationMs);
        }
        segmentMs_ = first.targetDurationMs > 0 ? first.targetDurationMs : 1000;
        for (size_t v = 0; v < variants_.size(); ++v) {
            usable_.push_back(int(v));
        }
    }
    ~Shared() {
        if (thread_ != nullptr) {
            CloseHandle(thread_);
        }
        DeleteCriticalSection(&lock_);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    void start(const std::shared_ptr<Shared>& self) {
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCSTR>(&Shared::threadMain), &module_);
        auto* hold = new std::shared_ptr<Shared>(self);
        thread_ =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, threadMain, hold, 0, nullptr));
        if (thread_ == nullptr) {
            delete hold;
            if (module_ != nullptr) {
                FreeLibrary(module_);
                module_ = nullptr;
            }
            EnterCriticalSection(&lock_);
            quit_ = true; // no worker: every read finds nothing
            LeaveCriticalSection(&lock_);
        }
    }

    // The owner does not wait for the worker: a fetch that a server holds up may not end at
    // once when it is cancelled (WinHTTP under Wine), and the worker, which holds this state and
    // the module, ends on its own when it is back.
    void quit() {
        EnterCriticalSection(&lock_);
        quit_ = true;
        WakeAllConditionVariable(&changed_);
        LeaveCriticalSection(&lock_);
        fetcher_->cancel();
    }

    std::shared_ptr<TsBytes> segment(int i) {
        if (i < 0 || i >= count_ || stopped()) {
            return nullptr;
        }
        EnterCriticalSection(&lock_);
        // A read far from the others is a seek: the window of segments moves with it.
        if (i > readAt_ + kHlsAheadSegments + 1 || i < readAt_ - kBehind) {
            readAt_ = i;
        } else {
            readAt_ = std::max(readAt_, i);
        }
        evict();
        WakeAllConditionVariable(&changed_);
        bool told = false;
        if (store_.find(i) == store_.end() && !quit_) {
            ++figures_.waits;
            wanted_ = i;
            WakeAllConditionVariable(&changed_);
            const int64_t started = nowMs();
            int64_t toldAt = 0;
            while (!halted() && store_.find(i) == store_.end()) {
                SleepConditionVariableCS(&changed_, &lock_, kWaitSliceMs);
                const int64_t now = nowMs();
                if (stop_ && now - started >= kHlsStallMs &&
                    (!told || now - toldAt >= kHlsStallMs)) {
                    // The player's lock is taken there: not under ours.
                    LeaveCriticalSection(&lock_);
                    if (told) {
                        stop_->stillWaiting();
                    } else {
                        stop_->readWaits(true);
                    }
                    EnterCriticalSection(&lock_);
                    told = true;
                    toldAt = now;
                }
            }
            if (wanted_ == i) {
                wanted_ = -1;
            }
        }
        const auto found = store_.find(i);
        std::shared_ptr<TsBytes> bytes =
            found != store_.end() && !stopped() ? found->second.bytes : nullptr;
        LeaveCriticalSection(&lock_);
        if (told) {
            stop_->readWaits(false);
        }
        return bytes;
    }

    HlsSegmentFigures figures() {
        EnterCriticalSection(&lock_);
        const HlsSegmentFigures f = figures_;
        LeaveCriticalSection(&lock_);
        return f;
    }

  private:
    bool stopped() const { return stop_ && stop_->raised(); }
    bool halted() const { return quit_ || stopped(); } // under lock_

    struct Stored {
        std::shared_ptr<TsBytes> bytes; // null: it could not be had
        size_t size = 0;
    };

    static unsigned __stdcall threadMain(void* hold) {
        auto* self = static_cast<std::shared_ptr<Shared>*>(hold);
        HMODULE module = (*self)->module_;
        (*self)->run();
        delete self; // the last hold, when the owner has gone
        if (module != nullptr) {
            FreeLibraryAndExitThread(module, 0);
        }
        return 0;
    }

    void run() {
        EnterCriticalSection(&lock_);
        while (!halted()) {
            const int target = pickTarget();
            if (target < 0) {
                // The stop is looked at now and then: nobody wakes the worker for it.
                SleepConditionVariableCS(&changed_, &lock_, stop_ ? kStopLookMs : INFINITE);
                continue;
            }
            LeaveCriticalSection(&lock_);
            const int variant = chooseVariant();
            size_t size = 0;
            const int64_t started = nowMs();
            std::shared_ptr<TsBytes> bytes;
            try {
                bytes = fetchSegment(variant, target, size);
            } catch (...) { // out of memory: the segment is passed over
                bytes = nullptr;
                size = 0;
            }
            const int64_t took = nowMs() - started;
            EnterCriticalSection(&lock_);
            if (halted()) {
                break;
            }
            keep(target, bytes, size);
            ++figures_.fetched;
            if (figures_.fetched > 1 && variant != figures_.variant) {
                ++figures_.switches;
            }
            figures_.variant = variant;
            if (size > 0) {
                // At this boundary: the next segment's variant.
                std::vector<int64_t> bandwidths;
                for (int v : usable_) {
                    bandwidths.push_back(variants_[size_t(v)].bandwidth);
                }
                hlsNextVariant(bandwidths, hlsThroughput(int64_t(size), took), bufferedMs(),
                               segmentMs_, switch_);
            }
            WakeAllConditionVariable(&changed_);
        }
        LeaveCriticalSection(&lock_);
    }

    // Under the lock: a segment a read waits for, else the first missing one from the one being
    // read on, while the store has room.
    int pickTarget() {
        if (wanted_ >= 0 && store_.find(wanted_) == store_.end()) {
            return wanted_;
        }
        if (held_ >= kHlsStoreBytes) {
            return -1;
        }
        for (int j = readAt_; j <= readAt_ + kHlsAheadSegments && j < count_; ++j) {
            if (store_.find(j) == store_.end()) {
                return j;
            }
        }
        return -1;
    }

    // Under the lock.
    void keep(int i, std::shared_ptr<TsBytes> bytes, size_t size) {
        Stored& s = store_[i];
        held_ -= s.size;
        s.bytes = std::move(bytes);
        s.size = s.bytes != nullptr ? size : 0;
        held_ += s.size;
        figures_.mostHeld = std::max(figures_.mostHeld, held_);
        evict();
    }

    // Under the lock: what lies outside the window around the reads goes.
    void evict() {
        for (auto it = store_.begin(); it != store_.end();) {
            const int i = it->first;
            if (i != wanted_ && (i < readAt_ - kBehind || i > readAt_ + kHlsAheadSegments)) {
                held_ -= it->second.size;
                it = store_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Under the lock: media fetched after the segment being read, without a gap.
    int64_t bufferedMs() {
        int64_t ms = 0;
        for (int j = readAt_ + 1; j < count_ && store_.find(j) != store_.end(); ++j) {
            ms += durations_[size_t(j)];
        }
        return ms;
    }

    // The worker's: the variant the rule chose, read first if it is new; one that cannot be
    // read or does not line up is left out for good.
    int chooseVariant() {
        for (;;) {
            const int at = std::min(std::max(switch_.variant, 0), int(usable_.size()) - 1);
            HlsVariantPlan& plan = variants_[size_t(usable_[size_t(at)])];
            bool loaded = plan.loaded;
            try {
                loaded = loaded || loadVariant(plan);
            } catch (...) {
                loaded = false;
            }
            if (loaded || at == 0) {
                return usable_[size_t(at)];
            }
            EnterCriticalSection(&lock_);
            usable_.erase(usable_.begin() + at);
            switch_.variant = at - 1;
            switch_.heldUp = 0;
            LeaveCriticalSection(&lock_);
        }
    }

    bool loadVariant(HlsVariantPlan& plan) {
        std::vector<uint8_t> bytes;
        std::string why;
        HlsPlaylist playlist;
        if (!fetcher_->fetch(plan.uri, -1, -1, kMaxHlsPlaylistBytes, bytes) ||
            !parseHlsPlaylist(std::string(bytes.begin(), bytes.end()), playlist, why) ||
            !hlsVariantsAligned(variants_.front().playlist, playlist)) {
            return false;
        }
        plan.uri = fetcher_->location();
        plan.playlist = std::move(playlist);
        plan.loaded = true;
        return true;
    }

    // The worker's: segment i of the variant, decrypted; size is what came over the network.
    std::shared_ptr<TsBytes> fetchSegment(int variant, int i, size_t& size) {
        const HlsVariantPlan& plan = variants_[size_t(variant)];
        const HlsSegment& s = plan.playlist.segments[size_t(i)];
        std::vector<uint8_t> bytes;
        if (!fetcher_->fetch(resolveHlsUri(plan.uri, s.uri), s.offset, s.length,
                             kHlsMostSegmentBytes, bytes)) {
            return nullptr;
        }
        size = bytes.size();
        if (s.key >= 0) {
            uint8_t key[16], iv[16];
            const HlsKey& k = plan.playlist.keys[size_t(s.key)];
            hlsSegmentIv(k, s.sequence, iv);
            if (!keyOf(resolveHlsUri(plan.uri, k.uri), key) || !decryptAes128Cbc(key, iv, bytes)) {
                return nullptr;
            }
        }
        if (!looksLikeTransportStream(bytes.data(), bytes.size())) {
            return nullptr; // broken, or not what the playlist said
        }
        return std::make_shared<MemoryBytes>(std::move(bytes));
    }

    // Fetched once per URI; a key that could not be had is not asked for again.
    bool keyOf(const std::string& uri, uint8_t key[16]) {
        auto found = keys_.find(uri);
        if (found == keys_.end()) {
            std::vector<uint8_t> bytes;
            if (!fetcher_->fetch(uri, -1, -1, kHlsMostKeyBytes, bytes) || bytes.size() != 16) {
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

    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE changed_;
    ReadStopHandle stop_;
    HANDLE thread_ = nullptr;
    HMODULE module_ = nullptr;
    int count_ = 0;
    std::vector<int64_t> durations_;
    int64_t segmentMs_ = 1000;

    // Under lock_.
    bool quit_ = false;
    std::map<int, Stored> store_;
    size_t held_ = 0;
    int readAt_ = 0;
    int wanted_ = -1;
    HlsSegmentFigures figures_;
    std::vector<int> usable_; // variants the rule chooses from, the lowest up (the worker's)
    HlsSwitchState switch_;   // (the worker's)

    // The worker's.
    std::unique_ptr<HlsFetcher> fetcher_; // cancel() from the owner
    std::vector<HlsVariantPlan> variants_;
    std::map<std::string, std::vector<uint8_t>> keys_;
};

HlsSegments::HlsSegments(std::unique_ptr<HlsFetcher> fetcher, std::vector<HlsVariantPlan> variants,
                         ReadStopHandle stop)
    : timeline_(variants.front().playlist) {
    shared_ = std::make_shared<Shared>(std::move(fetcher), std::move(variants), std::move(stop));
    shared_->start(shared_);
}

HlsSegments::~HlsSegments() {
    shared_->quit();
}

int HlsSegments::count() {
    return int(timeline_.segments.size());
}

int64_t HlsSegments::startMs(int i) {
    return timeline_.segments[size_t(i)].startMs;
}

int64_t HlsSegments::lengthMs() {
    return timeline_.lengthMs;
}

bool HlsSegments::discontinuityBefore(int i) {
    return timeline_.segments[size_t(i)].discontinuity;
}

std::shared_ptr<TsBytes> HlsSegments::segment(int i) {
    return shared_->segment(i);
}

HlsSegmentFigures HlsSegments::figures() {
    return shared_->figures();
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
