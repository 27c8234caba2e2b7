#include "vod_server.h"

#include "ffmpeg_media.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace e2e {
namespace {

constexpr unsigned kScriptMs = 30000;

// A Linux path as Wine's Z: drive shows it.
std::string windowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

} // namespace

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

VodServer::VodServer(const std::string& folder) : folder_(folder), state_(folder + ".server") {
    const std::string dir = mediagen::unixPath(folder_);
    const std::string state = mediagen::unixPath(state_);
    const std::string out = state + ".out";
    if (dir.empty() || state.empty()) {
        error_ = "no Linux path for " + folder_;
        return;
    }
    const int status = mediagen::runShell(
        "VOD_SERVER_STATE='" + state + "' VOD_SERVER_LIFETIME=300 VOD_FAULT_PROXY='" +
            QARNVOD_FAULT_PROXY + "' bash '" + QARNVOD_SOURCE_DIR +
            "/tools/vod-server.sh' start '" + dir + "' >'" + out + "' 2>&1",
        folder_, kScriptMs);
    const std::string said = fileText(windowsPath(out));
    DeleteFileA(windowsPath(out).c_str());
    if (status != 0) {
        error_ = "tools/vod-server.sh start failed (" + std::to_string(status) + "): " + said;
        return;
    }
    std::istringstream env(fileText(state_ + "\\server.env"));
    for (std::string line; std::getline(env, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            values_[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    started_ = !value("HTTP").empty();
    if (!started_) {
        error_ = "no server.env: " + said;
    }
}

VodServer::~VodServer() {
    const std::string dir = mediagen::unixPath(folder_);
    const std::string state = mediagen::unixPath(state_);
    if (!dir.empty() && !state.empty()) {
        mediagen::runShell("VOD_SERVER_STATE='" + state + "' bash '" + QARNVOD_SOURCE_DIR +
                               "/tools/vod-server.sh' stop '" + dir +
                               "' >/dev/null 2>&1; rm -rf '" + state + "'",
                           folder_, kScriptMs);
    }
}

std::string VodServer::value(const std::string& key) const {
    auto found = values_.find(key);
    if (found == values_.end()) {
        return std::string();
    }
    return key == "CA" || key == "ACCESS_LOG" ? windowsPath(found->second) : found->second;
}

std::string VodServer::accessLog() const {
    return fileText(value("ACCESS_LOG"));
}

} // namespace e2e
