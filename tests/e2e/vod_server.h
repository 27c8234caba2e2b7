// The VOD server of tools/vod-server.sh (nginx, with the fault proxy in front of it), started
// by a test under Wine on free loopback ports to serve a folder of the test, and stopped again.
#pragma once

#include <map>
#include <string>

namespace e2e {

class VodServer {
  public:
    // Serves folder (a Windows path); started() says whether it runs.
    explicit VodServer(const std::string& folder);
    ~VodServer(); // stops it, and removes its state
    VodServer(const VodServer&) = delete;
    VodServer& operator=(const VodServer&) = delete;

    bool started() const { return started_; }
    std::string error() const { return error_; }
    // A value of its server.env: HTTP, HTTPS, HTTPS_WRONG_NAME, HTTPS_EXPIRED, CA (a Windows
    // path here), ACCESS_LOG, FAULTS.
    std::string value(const std::string& key) const;
    // The server's access log: one line per request.
    std::string accessLog() const;

  private:
    std::string folder_;
    std::string state_; // Windows path
    bool started_ = false;
    std::string error_;
    std::map<std::string, std::string> values_;
};

// The text of a file; empty when it cannot be read.
std::string fileText(const std::string& path);

} // namespace e2e
