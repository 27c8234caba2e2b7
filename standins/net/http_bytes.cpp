#include "net/http_bytes.h"

#include <windows.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <process.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace net {
namespace {

constexpr uint64_t kBlock = 64 * 1024;
// How far ahead of each stream's reads the worker fetches.
constexpr uint64_t kReadAhead = 3 << 20;
// A wanted block up to this far ahead of the open body is read on to, not asked for anew.
constexpr uint64_t kReadOnGap = 512 * 1024;
// Each request asks for a part ("Range: bytes=N-M"), so that a body given up for another place
// (a seek, a decoder that looks here and there) leaves little sent for nothing: 256 KB at a new
// place, twice as much each time a request goes on where the last one ended, up to 2 MB. The
// next part follows on the same connection.
constexpr uint64_t kFirstRequestBytes = 256 * 1024;
constexpr uint64_t kMostRequestBytes = 2 << 20;
constexpr int kRetries = 3;
constexpr DWORD kRetryPauseMs[kRetries] = {250, 750, 1500};
// How often a waiting read looks at the open's stop and deadline.
constexpr DWORD kWaitSliceMs = 10;
// A read that waits longer than this during playback is a stall the player shows.
constexpr uint64_t kStallMs = 150;
// A read that waits this long for a block the open body does not reach ends that body, so that
// the worker asks for the block (the body may be stalled, with the worker waiting on it).
constexpr uint64_t kSwitchMs = 100;
// After the open, each reader reads at most 1.1 times the clip's bytes per second, 8 MB ahead
// of where it started (or last jumped to: a seek): as fast as playback needs, with room for a
// stretch of more than the average rate.
constexpr uint64_t kPaceTenths = 11;
constexpr uint64_t kPaceLeadBytes = 8 << 20;
constexpr uint64_t kNone = ~uint64_t(0);

uint64_t nowMs() {
    return GetTickCount64();
}

struct Block {
    std::vector<uint8_t> bytes; // kBlock, fewer for the last block
    uint64_t lastUse = 0;
};

struct Reader {
    bool active = false;
    uint64_t position = 0; // where it reads next
    bool waiting = false;
    uint64_t waitingFor = 0;
    uint64_t paceFrom = 0; // where its pace started (the open's end, or its last jump)
    uint64_t paceSince = 0;
};

class Locked {
  public:
    explicit Locked(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~Locked() { LeaveCriticalSection(&cs_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    CRITICAL_SECTION& cs_;
};

// The shared part of one open: the store, the readers, and the worker that fills the store.
// Its users (the HttpBytes and each byte stream) keep it going; when the last one goes, the
// worker is told to quit and lets go of it.
class Resource {
  public:
    Resource(const std::string& url, const HttpSettings& settings, standin::ReadStopHandle stop)
        : url_(url), settings_(settings), stop_(stop), client_(settings, stop) {
        InitializeCriticalSection(&lock_);
        InitializeConditionVariable(&changed_);
    }
    ~Resource() { DeleteCriticalSection(&lock_); }
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Starts the worker with a hold on self and waits for the server's first answer; false
    // when it is no body (or does not come within the open's bounds).
    static bool start(const std::shared_ptr<Resource>& self);
    void addUser();
    void dropUser();
    int newReader();
    void dropReader(int reader);
    // size bytes from offset into out, fewer only where the data ends (or the open stops);
    // the number.
    size_t read(int reader, uint64_t offset, uint8_t* out, size_t size);
    bool length(uint64_t& bytes);
    uint64_t fetched();
    void openDone(int64_t lengthMs);

  private:
    uint64_t paceWait(Reader& reader, uint64_t at);
    struct Start {
        std::shared_ptr<Resource> resource;
        HMODULE module;
    };
    enum class Step { Fetch, Quit };
    static unsigned __stdcall workerMain(void* start);
    void work();
    Step nextStep(uint64_t& target, bool& readOn);
    void took(const uint8_t* bytes, int n);
    bool halted(); // under lock_
    bool pickTarget(uint64_t& target);
    bool startBody(uint64_t offset);
    void storePending();
    void evict();
    void brokeOff();

    const std::string url_;
    HttpSettings settings_;
    standin::ReadStopHandle stop_;
    HttpClient client_; // the worker's, but for abort

    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE changed_;
    int users_ = 1;
    bool quit_ = false;
    uint64_t openDeadline_ = 0;       // 0 once the open is done
    uint64_t paceBytesPerSecond_ = 0; // 0: no pace (the open, or a clip of unknown length)
    bool answered_ = false;           // the first request came back
    bool opened_ = false;             // ... with a body
    std::map<uint64_t, Block> store_;
    size_t storeBytes_ = 0;
    uint64_t useCounter_ = 0;
    std::vector<Reader> readers_;
    bool lengthKnown_ = false;
    uint64_t length_ = 0;
    bool rangesHonoured_ = true;
    bool ended_ = false;       // given up: what is not in the store will not come
    bool switchAsked_ = false; // a read ended the open body to have its block asked for
    uint64_t fetched_ = 0;

    // The worker's own.
    bool bodyOpen_ = false;
    uint64_t pendingStart_ = 0; // the block the open body is filling
    std::vector<uint8_t> pending_;
    int failures_ = 0;
    uint64_t requestBytes_ = 0; // of the last request
    uint64_t requestEnd_ = 0;   // where it ends
};

bool Resource::start(const std::shared_ptr<Resource>& self) {
    Resource& r = *self;
    r.openDeadline_ = nowMs() + r.settings_.connectMs + r.settings_.firstBytesMs;
    Start* start = new (std::nothrow) Start{self, nullptr};
    if (start == nullptr) {
        return false;
    }
    // The worker holds this module, so that an unload cannot take its code away.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(&Resource::workerMain), &start->module);
    HANDLE thread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, workerMain, start, 0, nullptr));
    if (thread == nullptr) {
        if (start->module != nullptr) {
            FreeLibrary(start->module);
        }
        delete start;
        return false;
    }
    CloseHandle(thread);
    Locked l(r.lock_);
    while (!r.answered_ && !r.stop_->raised() && nowMs() < r.openDeadline_) {
        SleepConditionVariableCS(&r.changed_, &r.lock_, kWaitSliceMs);
    }
    return r.opened_ && !r.stop_->raised();
}

unsigned __stdcall Resource::workerMain(void* argument) {
    Start* start = static_cast<Start*>(argument);
    const HMODULE module = start->module;
    start->resource->work();
    delete start; // may be the last hold on the resource
    if (module != nullptr) {
        FreeLibraryAndExitThread(module, 0);
    }
    return 0;
}

void Resource::addUser() {
    Locked l(lock_);
    ++users_;
}

void Resource::dropUser() {
    bool last = false;
    {
        Locked l(lock_);
        last = --users_ == 0;
        if (last) {
            quit_ = true;
            WakeAllConditionVariable(&changed_);
        }
    }
    if (last) {
        client_.abort(); // a worker waiting on the server ends now
    }
}

int Resource::newReader() {
    Locked l(lock_);
    readers_.push_back(Reader());
    readers_.back().active = true;
    return int(readers_.size() - 1);
}

void Resource::dropReader(int reader) {
    Locked l(lock_);
    readers_[size_t(reader)] = Reader();
    WakeAllConditionVariable(&changed_);
}

bool Resource::length(uint64_t& bytes) {
    Locked l(lock_);
    bytes = length_;
    return lengthKnown_;
}

void Resource::openDone(int64_t lengthMs) {
    Locked l(lock_);
    openDeadline_ = 0;
    if (lengthKnown_ && lengthMs > 0) {
        paceBytesPerSecond_ = length_ * 100 / uint64_t(lengthMs) * kPaceTenths;
    }
    for (Reader& r : readers_) {
        r.paceFrom = r.position;
        r.paceSince = nowMs();
    }
}

// Under lock_: how long a read at `at` must wait for the pace (0: it may go now). A read before
// where the pace started, or far beyond it, is a seek: the pace starts again there.
uint64_t Resource::paceWait(Reader& reader, uint64_t at) {
    if (paceBytesPerSecond_ == 0) {
        return 0;
    }
    const uint64_t now = nowMs();
    if (reader.paceSince == 0) {
        reader.paceFrom = at;
        reader.paceSince = now;
    }
    const uint64_t allowed =
        reader.paceFrom + kPaceLeadBytes + paceBytesPerSecond_ * (now - reader.paceSince) / 1000;
    if (at < reader.paceFrom || at > allowed + kPaceLeadBytes * 4) {
        reader.paceFrom = at;
        reader.paceSince = now;
        return 0;
    }
    return at <= allowed ? 0 : (at - allowed) * 1000 / paceBytesPerSecond_ + 1;
}

uint64_t Resource::fetched() {
    Locked l(lock_);
    return fetched_;
}

bool Resource::halted() {
    return quit_ || stop_->raised();
}

size_t Resource::read(int reader, uint64_t offset, uint8_t* out, size_t size) {
    bool stopNow = false;
    size_t copied = 0;
    uint64_t started = nowMs();
    bool stallTold = false;
    uint64_t toldAt = 0;
    {
        Locked l(lock_);
        while (copied < size) {
            const uint64_t at = offset + copied;
            if ((lengthKnown_ && at >= length_) || halted()) {
                break;
            }
            const uint64_t pace = paceWait(readers_[size_t(reader)], at);
            if (pace > 0) {
                // Not a stall: the reader is ahead of playback.
                SleepConditionVariableCS(&changed_, &lock_,
                                         DWORD(pace < kWaitSliceMs * 5 ? pace : kWaitSliceMs * 5));
                if (halted()) {
                    break;
                }
                started = nowMs();
                continue;
            }
            const uint8_t* from = nullptr;
            size_t there = 0;
            auto found = store_.find(at / kBlock);
            if (found != store_.end() && at % kBlock < found->second.bytes.size()) {
                found->second.lastUse = ++useCounter_;
                from = found->second.bytes.data() + at % kBlock;
                there = found->second.bytes.size() - size_t(at % kBlock);
            } else if (at >= pendingStart_ && at < pendingStart_ + pending_.size()) {
                // Still coming in: what is there already (a slow server's bytes as they come).
                from = pending_.data() + (at - pendingStart_);
                there = pending_.size() - size_t(at - pendingStart_);
            }
            if (from != nullptr) {
                const size_t n = there < size - copied ? there : size - copied;
                std::memcpy(out + copied, from, n);
                copied += n;
                continue;
            }
            if (ended_ || (openDeadline_ != 0 && nowMs() >= openDeadline_)) {
                break;
            }
            Reader& me = readers_[size_t(reader)]; // the table may grow while we wait
            me.waiting = true;
            me.waitingFor = at;
            me.position = at;
            WakeAllConditionVariable(&changed_);
            const uint64_t bodyAt = pendingStart_ + pending_.size();
            if (bodyOpen_ && !switchAsked_ && nowMs() - started >= kSwitchMs &&
                (at < pendingStart_ || at > bodyAt + kReadOnGap)) {
                switchAsked_ = true;
                LeaveCriticalSection(&lock_);
                client_.interrupt();
                EnterCriticalSection(&lock_);
                continue;
            }
            if (openDeadline_ == 0 && nowMs() - started >= kStallMs &&
                (!stallTold || nowMs() - toldAt >= kStallMs)) {
                // The player's lock is taken there: not under ours.
                LeaveCriticalSection(&lock_);
                if (stallTold) {
                    stop_->stillWaiting();
                } else {
                    stop_->readWaits(true);
                }
                EnterCriticalSection(&lock_);
                stallTold = true;
                toldAt = nowMs();
                continue;
            }
            SleepConditionVariableCS(&changed_, &lock_, kWaitSliceMs);
        }
        Reader& me = readers_[size_t(reader)];
        me.waiting = false;
        me.position = offset + copied;
        WakeAllConditionVariable(&changed_);
        stopNow = stop_->raised();
    }
    if (stallTold) {
        stop_->readWaits(false);
    }
    if (stopNow) {
        client_.abort(); // the worker need not wait for the server any longer either
    }
    return copied;
}

// The next block to fetch: one a reader waits for, else the first missing one within the
// read-ahead of a reader. Of several, the one the open body reaches by reading on (the block it
// is filling first: a block left half done would be asked for again and again when two readers
// want places far apart), else the lowest.
bool Resource::pickTarget(uint64_t& target) {
    const uint64_t bodyAt = pendingStart_ + pending_.size();
    auto reachable = [&](uint64_t start) {
        return bodyOpen_ && start >= pendingStart_ && start <= bodyAt + kReadOnGap;
    };
    auto better = [&](uint64_t candidate, uint64_t best) {
        if (best == kNone || reachable(candidate) != reachable(best)) {
            return best == kNone || reachable(candidate);
        }
        return candidate < best;
    };
    auto missing = [&](uint64_t block) { return store_.find(block) == store_.end(); };
    uint64_t best = kNone;
    for (const Reader& r : readers_) {
        const uint64_t start = r.waitingFor / kBlock * kBlock;
        // A reader that wants nothing ahead (the head's) may still wait for what it reads.
        if (r.waiting && missing(start / kBlock) && better(start, best)) {
            best = start;
        }
    }
    if (best == kNone) {
        for (const Reader& r : readers_) {
            if (!r.active) {
                continue;
            }
            uint64_t end = r.position + kReadAhead;
            if (lengthKnown_ && end > length_) {
                end = length_;
            }
            for (uint64_t block = r.position / kBlock; block * kBlock < end; ++block) {
                if (missing(block)) {
                    if (better(block * kBlock, best)) {
                        best = block * kBlock;
                    }
                    break;
                }
            }
        }
    }
    target = best;
    return best != kNone;
}

// Drops the blocks used longest ago, those outside every reader's reach first, down to the
// store's size.
void Resource::evict() {
    while (storeBytes_ > kStoreBytes && !store_.empty()) {
        auto victim = store_.end();
        bool victimWanted = true;
        for (auto it = store_.begin(); it != store_.end(); ++it) {
            const uint64_t start = it->first * kBlock;
            bool wanted = false;
            for (const Reader& r : readers_) {
                wanted = wanted || (r.active && start + kBlock > r.position &&
                                    start < r.position + kReadAhead);
            }
            if (victim == store_.end() || (victimWanted && !wanted) ||
                (wanted == victimWanted && it->second.lastUse < victim->second.lastUse)) {
                victim = it;
                victimWanted = wanted;
            }
        }
        storeBytes_ -= victim->second.bytes.size();
        store_.erase(victim);
    }
}

// The pending block into the store (under lock_): whole, or the last one of the resource.
void Resource::storePending() {
    const uint64_t index = pendingStart_ / kBlock;
    if (!pending_.empty() && store_.find(index) == store_.end()) {
        Block& block = store_[index];
        block.bytes = pending_;
        block.lastUse = ++useCounter_;
        storeBytes_ += block.bytes.size();
        evict();
    }
    pendingStart_ += kBlock;
    pending_.clear();
    WakeAllConditionVariable(&changed_);
}

// Asks for the resource from offset (a block's start, or within the pending block); false
// when no body comes.
bool Resource::startBody(uint64_t offset) {
    BodyPlan plan;
    requestBytes_ = offset == requestEnd_ && requestBytes_ != 0
                        ? std::min(requestBytes_ * 2, kMostRequestBytes)
                        : kFirstRequestBytes;
    requestEnd_ = offset + requestBytes_;
    const GetResult result = client_.get(url_, offset, requestEnd_ - 1, plan);
    Locked l(lock_);
    if (!answered_) {
        answered_ = true;
        opened_ = result == GetResult::Body;
        WakeAllConditionVariable(&changed_);
    }
    if (result == GetResult::PastEnd) {
        lengthKnown_ = true;
        length_ = plan.total;
        bodyOpen_ = false;
        WakeAllConditionVariable(&changed_);
        return false;
    }
    if (result != GetResult::Body) {
        bodyOpen_ = false;
        return false;
    }
    if (plan.totalKnown) {
        if (lengthKnown_ && plan.total != length_) {
            // The resource changed under us: what we have is of another file.
            bodyOpen_ = false;
            return false;
        }
        lengthKnown_ = true;
        length_ = plan.total;
    }
    if (plan.rangeIgnored) {
        rangesHonoured_ = false;
    }
    bodyOpen_ = true;
    pendingStart_ = plan.start / kBlock * kBlock;
    if (plan.start == offset && offset > pendingStart_ &&
        pending_.size() == size_t(offset - pendingStart_)) {
        return true; // a resumed block goes on where it broke off
    }
    pending_.clear();
    pendingStart_ = plan.start; // a block's start: a new body starts on one
    return true;
}

// The body broke off or never came: tried again from its last byte after a pause, up to
// kRetries times in a row; then the data ends where it ended.
void Resource::brokeOff() {
    client_.close();
    {
        Locked l(lock_);
        bodyOpen_ = false;
        if (halted() || !answered_) {
            return;
        }
        if (failures_ >= kRetries) {
            ended_ = true;
            WakeAllConditionVariable(&changed_);
            return;
        }
    }
    stop_->sleep(kRetryPauseMs[failures_++]);
}

// Under lock_: the next thing for the worker to do. Fetch: target is where the bytes wanted
// next start, and readOn says whether the open body gets there.
Resource::Step Resource::nextStep(uint64_t& target, bool& readOn) {
    for (;;) {
        if (halted()) {
            return Step::Quit;
        }
        if (!ended_ && pickTarget(target)) {
            break;
        }
        SleepConditionVariableCS(&changed_, &lock_, 1000);
    }
    const uint64_t bodyAt = pendingStart_ + pending_.size();
    readOn =
        bodyOpen_ && target >= pendingStart_ && (target <= bodyAt + kReadOnGap || !rangesHonoured_);
    if (readOn) {
        return Step::Fetch;
    }
    if (target == pendingStart_ && !pending_.empty()) {
        target = bodyAt; // a block that broke off goes on from its last byte
    } else {
        pending_.clear();
        if (!rangesHonoured_) {
            target = 0; // backward, on a server that only sends from the start
        }
    }
    return Step::Fetch;
}

// Under lock_: n bytes of the body arrived, or (n == 0) it ended as it said it would.
void Resource::took(const uint8_t* bytes, int n) {
    if (n > 0) {
        pending_.insert(pending_.end(), bytes, bytes + n);
        fetched_ += uint64_t(n);
        failures_ = 0;
        const uint64_t end = pendingStart_ + pending_.size();
        if (pending_.size() == kBlock || (lengthKnown_ && end >= length_)) {
            storePending();
        }
        WakeAllConditionVariable(&changed_);
        return;
    }
    const uint64_t end = pendingStart_ + pending_.size();
    if (!lengthKnown_) {
        // A body of unknown length (chunked, or a 200 without one) ends the resource.
        lengthKnown_ = true;
        length_ = end;
    }
    if (end >= length_) {
        storePending();
    }
    bodyOpen_ = false; // a range that ended short of the end: the next target asks again
    WakeAllConditionVariable(&changed_);
}

void Resource::work() {
    std::vector<uint8_t> chunk(kBlock);
    if (!startBody(0)) {
        return; // the open hears of it
    }
    for (;;) {
        uint64_t target = 0;
        bool readOn = false;
        size_t room = 0;
        {
            Locked l(lock_);
            if (nextStep(target, readOn) == Step::Quit) {
                break;
            }
        }
        if (!readOn && !startBody(target)) {
            bool pastEnd = false;
            {
                Locked l(lock_);
                pastEnd = lengthKnown_ && target >= length_;
            }
            if (!pastEnd) {
                brokeOff();
            }
            continue;
        }
        {
            Locked l(lock_);
            room = size_t(kBlock - pending_.size());
        }
        const int n = client_.read(chunk.data(), int(room));
        if (n < 0) {
            bool switched = false;
            {
                Locked l(lock_);
                switched = switchAsked_;
                switchAsked_ = false;
                if (switched) {
                    bodyOpen_ = false; // no failure of the server's: another block is due first
                }
            }
            if (!switched) {
                brokeOff();
            }
            continue;
        }
        Locked l(lock_);
        took(chunk.data(), n);
        if (n == 0) {
            client_.close();
        }
    }
    client_.close();
}

// One stream over the resource: its own position, its own place among the readers.
class HttpByteStream final : public IMFByteStream {
  public:
    explicit HttpByteStream(std::shared_ptr<Resource> resource)
        : resource_(std::move(resource)), reader_(resource_->newReader()) {
        InitializeCriticalSection(&lock_);
        resource_->addUser();
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IMFByteStream) {
            *object = static_cast<IMFByteStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return ULONG(left);
    }

    STDMETHODIMP GetCapabilities(DWORD* capabilities) override {
        if (capabilities == nullptr) {
            return E_POINTER;
        }
        *capabilities = MFBYTESTREAM_IS_READABLE | MFBYTESTREAM_IS_SEEKABLE;
        return S_OK;
    }
    STDMETHODIMP GetLength(QWORD* length) override {
        if (length == nullptr) {
            return E_POINTER;
        }
        uint64_t bytes = 0;
        *length = resource_->length(bytes) ? bytes : ~QWORD(0); // -1: not known
        return S_OK;
    }
    STDMETHODIMP SetLength(QWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetCurrentPosition(QWORD* position) override {
        if (position == nullptr) {
            return E_POINTER;
        }
        EnterCriticalSection(&lock_);
        *position = position_;
        LeaveCriticalSection(&lock_);
        return S_OK;
    }
    STDMETHODIMP SetCurrentPosition(QWORD position) override {
        EnterCriticalSection(&lock_);
        position_ = position;
        LeaveCriticalSection(&lock_);
        return S_OK;
    }
    STDMETHODIMP IsEndOfStream(BOOL* end) override {
        if (end == nullptr) {
            return E_POINTER;
        }
        uint64_t bytes = 0;
        const bool known = resource_->length(bytes);
        EnterCriticalSection(&lock_);
        *end = known && position_ >= bytes;
        LeaveCriticalSection(&lock_);
        return S_OK;
    }
    STDMETHODIMP Read(BYTE* buffer, ULONG size, ULONG* read) override {
        if (buffer == nullptr || read == nullptr) {
            return E_POINTER;
        }
        EnterCriticalSection(&lock_);
        const uint64_t from = position_;
        LeaveCriticalSection(&lock_);
        const size_t n = closed_ ? 0 : resource_->read(reader_, from, buffer, size);
        EnterCriticalSection(&lock_);
        position_ = from + n;
        LeaveCriticalSection(&lock_);
        *read = ULONG(n);
        return S_OK;
    }
    STDMETHODIMP BeginRead(BYTE* buffer, ULONG size, IMFAsyncCallback* callback,
                           IUnknown* state) override;
    STDMETHODIMP EndRead(IMFAsyncResult* result, ULONG* read) override;
    STDMETHODIMP Write(const BYTE*, ULONG, ULONG*) override { return E_ACCESSDENIED; }
    STDMETHODIMP BeginWrite(const BYTE*, ULONG, IMFAsyncCallback*, IUnknown*) override {
        return E_ACCESSDENIED;
    }
    STDMETHODIMP EndWrite(IMFAsyncResult*, ULONG*) override { return E_ACCESSDENIED; }
    STDMETHODIMP Seek(MFBYTESTREAM_SEEK_ORIGIN origin, LONGLONG offset, DWORD,
                      QWORD* position) override {
        EnterCriticalSection(&lock_);
        const LONGLONG base = origin == msoCurrent ? LONGLONG(position_) : 0;
        const bool valid = base + offset >= 0;
        if (valid) {
            position_ = QWORD(base + offset);
        }
        if (position != nullptr) {
            *position = position_;
        }
        LeaveCriticalSection(&lock_);
        return valid ? S_OK : E_INVALIDARG;
    }
    STDMETHODIMP Flush() override { return S_OK; }
    STDMETHODIMP Close() override {
        closed_ = true;
        return S_OK;
    }

    // The end of an asynchronous read (run on a work queue).
    void finishRead(IMFAsyncResult* result, BYTE* buffer, ULONG size) {
        ULONG n = 0;
        const HRESULT hr = Read(buffer, size, &n);
        EnterCriticalSection(&lock_);
        asyncReads_[result] = n;
        LeaveCriticalSection(&lock_);
        result->SetStatus(hr);
        MFInvokeCallback(result);
    }

  private:
    ~HttpByteStream() {
        resource_->dropReader(reader_);
        resource_->dropUser();
        DeleteCriticalSection(&lock_);
    }

    volatile LONG references_ = 1;
    std::shared_ptr<Resource> resource_;
    const int reader_;
    CRITICAL_SECTION lock_;
    QWORD position_ = 0;
    volatile bool closed_ = false;
    std::map<IMFAsyncResult*, ULONG> asyncReads_;
};

// A read handed to a work queue by BeginRead.
class AsyncRead final : public IMFAsyncCallback {
  public:
    AsyncRead(HttpByteStream* stream, BYTE* buffer, ULONG size, IMFAsyncResult* result)
        : stream_(stream), buffer_(buffer), size_(size), result_(result) {
        stream_->AddRef();
        result_->AddRef();
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IMFAsyncCallback) {
            *object = static_cast<IMFAsyncCallback*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return ULONG(left);
    }
    STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(IMFAsyncResult*) override {
        stream_->finishRead(result_, buffer_, size_);
        return S_OK;
    }

  private:
    ~AsyncRead() {
        result_->Release();
        stream_->Release();
    }
    volatile LONG references_ = 1;
    HttpByteStream* stream_;
    BYTE* buffer_;
    ULONG size_;
    IMFAsyncResult* result_;
};

STDMETHODIMP HttpByteStream::BeginRead(BYTE* buffer, ULONG size, IMFAsyncCallback* callback,
                                       IUnknown* state) {
    if (buffer == nullptr || callback == nullptr) {
        return E_POINTER;
    }
    IMFAsyncResult* result = nullptr;
    HRESULT hr = MFCreateAsyncResult(nullptr, callback, state, &result);
    if (FAILED(hr)) {
        return hr;
    }
    AsyncRead* job = new (std::nothrow) AsyncRead(this, buffer, size, result);
    hr = job == nullptr ? E_OUTOFMEMORY
                        : MFPutWorkItem(MFASYNC_CALLBACK_QUEUE_STANDARD, job, nullptr);
    if (job != nullptr) {
        job->Release();
    }
    result->Release();
    return hr;
}

STDMETHODIMP HttpByteStream::EndRead(IMFAsyncResult* result, ULONG* read) {
    if (result == nullptr || read == nullptr) {
        return E_POINTER;
    }
    EnterCriticalSection(&lock_);
    auto found = asyncReads_.find(result);
    const bool known = found != asyncReads_.end();
    *read = known ? found->second : 0;
    if (known) {
        asyncReads_.erase(found);
    }
    LeaveCriticalSection(&lock_);
    return known ? result->GetStatus() : E_INVALIDARG;
}

class HttpBytesOfResource final : public HttpBytes {
  public:
    explicit HttpBytesOfResource(std::shared_ptr<Resource> resource)
        : resource_(std::move(resource)), headReader_(resource_->newReader()) {}
    ~HttpBytesOfResource() override {
        resource_->dropReader(headReader_);
        resource_->dropUser();
    }

    IMFByteStream* openStream() override { return new (std::nothrow) HttpByteStream(resource_); }
    size_t readHead(uint8_t* out, size_t size) override {
        const size_t n = resource_->read(headReader_, 0, out, size);
        resource_->dropReader(headReader_); // done with it: it wants nothing ahead any more
        return n;
    }
    void openDone(int64_t lengthMs) override { resource_->openDone(lengthMs); }
    uint64_t bytesFetched() override { return resource_->fetched(); }

  private:
    std::shared_ptr<Resource> resource_;
    const int headReader_;
};

} // namespace

std::unique_ptr<HttpBytes> openHttpBytes(const std::string& url, const HttpSettings& settings,
                                         standin::ReadStopHandle stop) {
    if (!stop) {
        stop = std::make_shared<standin::ReadStop>();
    }
    std::shared_ptr<Resource> resource = std::make_shared<Resource>(url, settings, stop);
    if (!Resource::start(resource)) {
        resource->dropUser();
        return nullptr;
    }
    return std::unique_ptr<HttpBytes>(new HttpBytesOfResource(resource));
}

} // namespace net
