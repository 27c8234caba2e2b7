#include "net/hls/hls_fetcher.h"

#include <windows.h>

namespace standin {
namespace {

class FileFetcher final : public HlsFetcher {
  public:
    bool fetch(const std::string& uri, int64_t offset, int64_t length, size_t most,
               std::vector<uint8_t>& out) override {
        out.clear();
        if (InterlockedCompareExchange(&cancelled_, 0, 0) != 0) {
            return false;
        }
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
        } else {
            location_ = uri;
        }
        return done;
    }

    std::string location() const override { return location_; }
    void cancel() override { InterlockedExchange(&cancelled_, 1); }

  private:
    std::string location_;
    volatile LONG cancelled_ = 0;
};

} // namespace

std::unique_ptr<HlsFetcher> fileFetcher() {
    return std::unique_ptr<HlsFetcher>(new FileFetcher);
}

} // namespace standin
