#include "net/hls/hls_http_fetcher.h"

#include "net/url.h"

namespace standin {
namespace {

class HttpFetcher final : public HlsFetcher {
  public:
    HttpFetcher(const net::HttpSettings& settings, ReadStopHandle stop)
        : client_(settings, std::move(stop)) {}

    bool fetch(const std::string& uri, int64_t offset, int64_t length, size_t most,
               std::vector<uint8_t>& out) override {
        const std::string url = net::percentEncode(uri);
        const net::GetResult result =
            length < 0    ? client_.fetchAll(url, most, out)
            : offset >= 0 ? client_.fetchRange(url, uint64_t(offset), uint64_t(length), most, out)
                          : net::GetResult::Refused;
        if (result != net::GetResult::Body) {
            out.clear();
            return false;
        }
        location_ = client_.url().empty() ? url : client_.url();
        return true;
    }

    std::string location() const override { return location_; }
    void cancel() override { client_.abort(); }

  private:
    net::HttpClient client_;
    std::string location_;
};

} // namespace

std::unique_ptr<HlsFetcher> httpFetcher(const net::HttpSettings& settings, ReadStopHandle stop) {
    return std::unique_ptr<HlsFetcher>(new HttpFetcher(settings, std::move(stop)));
}

} // namespace standin
