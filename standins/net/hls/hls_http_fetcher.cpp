#include "net/hls/hls_http_fetcher.h"

#include "net/url.h"

#include <windows.h>
#include <process.h>

#include <algorithm>

namespace standin {
namespace {

// One fetch, run on a thread of its own so that the fetcher can stop waiting for it: under Wine
// WinHTTP waits for a reply that does not come for half a minute whatever its timeouts say, and
// closing its handles does not end the wait. The thread holds the call and the module until the
// client gives it back.
struct Call {
    std::shared_ptr<net::HttpClient> client;
    std::string url;
    int64_t offset = 0, length = -1;
    size_t most = 0;
    std::vector<uint8_t> bytes;
    bool got = false;
    std::string location;
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HMODULE module = nullptr;

    ~Call() {
        if (done != nullptr) {
            CloseHandle(done);
        }
    }

    static unsigned __stdcall run(void* hold) {
        auto* self = static_cast<std::shared_ptr<Call>*>(hold);
        Call& c = **self;
        const HMODULE module = c.module;
        const net::GetResult result =
            c.length < 0 ? c.client->fetchAll(c.url, c.most, c.bytes)
                         : c.client->fetchRange(c.url, uint64_t(c.offset), uint64_t(c.length),
                                                c.most, c.bytes);
        c.got = result == net::GetResult::Body;
        c.location = c.client->url().empty() ? c.url : c.client->url();
        SetEvent(c.done);
        delete self;
        if (module != nullptr) {
            FreeLibraryAndExitThread(module, 0);
        }
        return 0;
    }
};

class HttpFetcher final : public HlsFetcher {
  public:
    HttpFetcher(const net::HttpSettings& settings, ReadStopHandle stop)
        : client_(std::make_shared<net::HttpClient>(settings, stop)), stop_(std::move(stop)),
          cancelled_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        const DWORD connect = settings.connectMs == 0
                                  ? net::HttpSettings::kMaxConnectMs
                                  : std::min(settings.connectMs, net::HttpSettings::kMaxConnectMs);
        const DWORD firstBytes =
            settings.firstBytesMs == 0
                ? net::HttpSettings::kMaxFirstBytesMs
                : std::min(settings.firstBytesMs, net::HttpSettings::kMaxFirstBytesMs);
        openUntil_ = GetTickCount64() + connect + firstBytes;
    }
    ~HttpFetcher() override {
        if (cancelled_ != nullptr) {
            CloseHandle(cancelled_);
        }
    }
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;

    bool fetch(const std::string& uri, int64_t offset, int64_t length, size_t most,
               std::vector<uint8_t>& out) override {
        out.clear();
        if (given_up_ || (length >= 0 && offset < 0)) {
            return false;
        }
        auto call = std::make_shared<Call>();
        call->client = client_;
        call->url = net::percentEncode(uri);
        call->offset = offset;
        call->length = length;
        call->most = most;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCSTR>(&Call::run), &call->module);
        auto* hold = new std::shared_ptr<Call>(call);
        HANDLE thread =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Call::run, hold, 0, nullptr));
        if (thread == nullptr || call->done == nullptr) {
            if (thread == nullptr) {
                delete hold;
                if (call->module != nullptr) {
                    FreeLibrary(call->module);
                }
            } else {
                CloseHandle(thread);
            }
            return false;
        }
        CloseHandle(thread);
        HANDLE waits[3] = {call->done, cancelled_, stop_ ? stop_->event() : nullptr};
        const DWORD count = waits[2] != nullptr ? 3 : 2;
        const uint64_t until = InterlockedCompareExchange64(&openUntil_, 0, 0);
        const uint64_t now = GetTickCount64();
        const DWORD timeout = until == 0    ? INFINITE
                              : until > now ? DWORD(std::min<uint64_t>(until - now, 0x7FFFFFFF))
                                            : 0;
        if (WaitForMultipleObjects(count, waits, FALSE, timeout) != WAIT_OBJECT_0) {
            // Cancelled, stopped or past the open's deadline: the call is left to end on its own.
            given_up_ = true;
            client_->abort();
            return false;
        }
        if (!call->got) {
            return false;
        }
        out.swap(call->bytes);
        location_ = call->location;
        return true;
    }

    std::string location() const override { return location_; }

    void cancel() override {
        if (cancelled_ != nullptr) {
            SetEvent(cancelled_);
        }
        client_->abort();
    }

    void openDone() override { InterlockedExchange64(&openUntil_, 0); }

  private:
    std::shared_ptr<net::HttpClient> client_;
    ReadStopHandle stop_;
    HANDLE cancelled_;
    volatile LONG64 openUntil_ = 0; // GetTickCount64 of the open's deadline; 0 once it is done
    bool given_up_ = false;         // a call was left to end on its own: no more
    std::string location_;
};

} // namespace

std::unique_ptr<HlsFetcher> httpFetcher(const net::HttpSettings& settings, ReadStopHandle stop) {
    return std::unique_ptr<HlsFetcher>(new HttpFetcher(settings, std::move(stop)));
}

} // namespace standin
