// vod-fault-proxy: a faulty network between the tests and the VOD server, on loopback only.
//   vod-fault-proxy --upstream PORT --port-file FILE [--pid-file FILE] [--lifetime SECONDS]
// Listens on a free port of 127.0.0.1 (written to FILE), passes each request to the server on
// 127.0.0.1:PORT and does to it what its path asks for (fault_spec.h). Detaches once it
// listens. Bounded: it ends after --lifetime seconds (default 600), serves at most 64
// connections at a time and 20,000 in all, and gives each at most 120 s.
#include "fault_spec.h"

#include "net/http_reply.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

using faultproxy::Faults;

constexpr int kMaxOpen = 64;
constexpr long kMaxConnections = 20000;
constexpr int kConnectionSeconds = 120;
constexpr size_t kMaxHead = 64 * 1024;

int upstreamPort = 0;
std::atomic<int> openConnections{0};
std::atomic<long> connections{0};
std::mutex onceLock;
std::map<std::string, int> repliesOf; // faults text -> replies made with it
std::map<std::string, std::chrono::steady_clock::time_point> firstRequestOf;

// Waits out the outage of the faults, if one is on now.
void waitOutOutage(const Faults& f, const std::string& text) {
    if (f.outageAfterMs < 0) {
        return;
    }
    std::chrono::steady_clock::time_point first;
    {
        std::lock_guard<std::mutex> l(onceLock);
        first = firstRequestOf[text];
    }
    const auto from = first + std::chrono::milliseconds(f.outageAfterMs);
    const auto until = from + std::chrono::milliseconds(f.outageMs);
    const auto now = std::chrono::steady_clock::now();
    if (now >= from && now < until) {
        std::this_thread::sleep_until(until);
    }
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool sendText(int fd, const std::string& text) {
    return sendAll(fd, text.data(), text.size());
}

// Reads up to the empty line that ends a head; what came after it stays in rest.
bool readHead(int fd, std::string& head, std::string& rest) {
    std::string got;
    char buffer[4096];
    for (;;) {
        const size_t end = got.find("\r\n\r\n");
        if (end != std::string::npos) {
            head = got.substr(0, end + 4);
            rest = got.substr(end + 4);
            return true;
        }
        if (got.size() > kMaxHead) {
            return false;
        }
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        got.append(buffer, size_t(n));
    }
}

void setTimeouts(int fd, int seconds) {
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void resetAndClose(int fd) {
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
}

std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return s;
}

// The head's lines but those named (lower case), each ending in CR LF, without the final one.
std::string headWithout(const std::string& head, std::initializer_list<const char*> names) {
    std::string out;
    size_t at = 0;
    bool first = true;
    while (at < head.size()) {
        size_t end = head.find("\r\n", at);
        if (end == std::string::npos) {
            end = head.size();
        }
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        if (line.empty()) {
            break;
        }
        bool drop = false;
        if (!first) {
            const std::string name = lower(line.substr(0, line.find(':')));
            for (const char* n : names) {
                drop = drop || name == n;
            }
        }
        first = false;
        if (!drop) {
            out += line + "\r\n";
        }
    }
    return out;
}

void answer(int client, int status, const std::string& extraHeaders) {
    const std::string body = "fault proxy: " + std::to_string(status) + "\n";
    sendText(client, "HTTP/1.1 " + std::to_string(status) +
                         " Fault\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
}

int connectUpstream() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(upstreamPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    setTimeouts(fd, kConnectionSeconds);
    return fd;
}

// Sends the body from the server to the client with the faults; true when it reset (and so
// closed) the client's connection itself.
bool relayBody(int client, int server, std::string pending, const Faults& f,
               const std::string& text, int64_t bodyStart, int64_t announced, bool firstReply) {
    const auto started = std::chrono::steady_clock::now();
    int64_t sent = 0;
    bool stalled = false;
    char buffer[16 * 1024];
    const int64_t limitOnce = firstReply ? f.cutOnceAfter : -1;
    // Where in this body the stall comes, if it gets there.
    const int64_t stallAt = f.stallAt >= bodyStart ? f.stallAt - bodyStart : -1;
    const int64_t resetAt = firstReply ? f.resetAfter : -1;
    // A throttled body goes out a tenth of a second's bytes at a time: as many are read first
    // (one read brings 16 KB at most, which would cap any throttle at 160 KB a second).
    const int64_t tick = f.throttle > 0 ? f.throttle / 10 + 1 : 0;
    bool drained = false; // the server sent all it had
    for (;;) {
        if (pending.empty() || (int64_t(pending.size()) < tick && !drained)) {
            const ssize_t n = recv(server, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (pending.empty()) {
                    break;
                }
                drained = true;
            } else {
                pending.append(buffer, size_t(n));
                if (int64_t(pending.size()) < tick) {
                    continue;
                }
            }
        }
        int64_t take = int64_t(pending.size());
        auto clip = [&](int64_t limit) {
            if (limit >= 0 && sent + take > limit) {
                take = limit - sent;
            }
        };
        clip(limitOnce);
        clip(resetAt);
        if (f.cutAt >= 0) {
            clip(f.cutAt - bodyStart);
        }
        if (stallAt >= 0 && !stalled) {
            clip(stallAt);
        }
        if (tick > 0) {
            take = take > tick ? tick : take;
        }
        if (take < 0) {
            take = 0;
        }
        waitOutOutage(f, text);
        if (take > 0) {
            std::string out = pending.substr(0, size_t(take));
            if (f.chunked) {
                char size[32];
                snprintf(size, sizeof size, "%llx\r\n", static_cast<unsigned long long>(take));
                out = size + out + "\r\n";
            }
            if (!sendText(client, out)) {
                return false;
            }
            pending.erase(0, size_t(take));
            sent += take;
        }
        if (resetAt >= 0 && sent >= resetAt) {
            resetAndClose(client);
            return true;
        }
        if ((limitOnce >= 0 && sent >= limitOnce) ||
            (f.cutAt >= 0 && bodyStart + sent >= f.cutAt)) {
            return false;
        }
        if (stallAt >= 0 && !stalled && sent >= stallAt) {
            stalled = true;
            sleepMs(f.stallMs);
        }
        if (f.throttle > 0) {
            sleepMs(100);
        }
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(kConnectionSeconds)) {
            return false;
        }
    }
    if (f.chunked) {
        sendText(client, "0\r\n\r\n");
    }
    if (f.longBody && announced >= 0) {
        sendText(client, std::string(64 * 1024, 'X'));
    }
    return false;
}

void serve(int client) {
    setTimeouts(client, kConnectionSeconds);
    std::string head, rest;
    if (!readHead(client, head, rest)) {
        close(client);
        return;
    }
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t s1 = line.find(' '), s2 = line.rfind(' ');
    if (s1 == std::string::npos || s2 == s1) {
        answer(client, 400, "");
        close(client);
        return;
    }
    const std::string method = line.substr(0, s1);
    const std::string target = line.substr(s1 + 1, s2 - s1 - 1);
    Faults f;
    std::string text, path = target;
    if (target.compare(0, 7, "/fault/") == 0 &&
        !faultproxy::parseFaultTarget(target, f, text, path)) {
        answer(client, 400, "");
        close(client);
        return;
    }
    bool firstReply = false;
    {
        std::lock_guard<std::mutex> l(onceLock);
        const int made = repliesOf[text]++;
        firstReply = made == 0;
        if (firstReply) {
            firstRequestOf[text] = std::chrono::steady_clock::now();
        }
        if (f.first >= 0 && made >= f.first) {
            f = Faults(); // the network got well
        }
    }
    if (f.silent) {
        char c;
        recv(client, &c, 1, 0); // until the client gives up, or the time limit
        close(client);
        return;
    }
    if (f.delayMs > 0) {
        sleepMs(f.delayMs);
    }
    if (f.status != 0) {
        answer(client, f.status, "");
        close(client);
        return;
    }
    if (f.redirectLoop) {
        answer(client, 302, "Location: " + target + "\r\n");
        close(client);
        return;
    }
    if (f.redirects > 0) {
        answer(client, 302,
               "Location: /fault/redirect=" + std::to_string(f.redirects - 1) + path + "\r\n");
        close(client);
        return;
    }
    if (f.hugeHeader) {
        sendText(client, "HTTP/1.1 200 OK\r\nX-Huge: " + std::string(1 << 20, 'h') +
                             "\r\nContent-Length: 10\r\n\r\n0123456789");
        close(client);
        return;
    }
    const int server = connectUpstream();
    if (server < 0) {
        answer(client, 502, "");
        close(client);
        return;
    }
    std::string request =
        method + " " + path + " HTTP/1.1" +
        headWithout(head,
                    f.noRange
                        ? std::initializer_list<const char*>{"connection", "range", "keep-alive"}
                        : std::initializer_list<const char*>{"connection", "keep-alive"})
            .substr(line.size()) +
        "Connection: close\r\n\r\n";
    std::string replyHead, body;
    net::ReplyHead reply;
    if (!sendText(server, request) || !readHead(server, replyHead, body) ||
        !net::parseReplyHead(replyHead, reply)) {
        close(server);
        answer(client, 502, "");
        close(client);
        return;
    }
    const int64_t bodyStart =
        reply.hasRange && reply.range.satisfied ? int64_t(reply.range.first) : 0;
    std::string out = headWithout(replyHead, {"connection", "keep-alive"});
    if (f.length63 || f.chunked) {
        out = headWithout(out + "\r\n", {"content-length"});
        out += f.chunked ? "Transfer-Encoding: chunked\r\n"
                         : "Content-Length: 9223372036854775808\r\n";
    }
    if (f.badRange && reply.hasRange && reply.range.satisfied) {
        out = headWithout(out + "\r\n", {"content-range"});
        const uint64_t first = reply.range.first + 1000;
        out += "Content-Range: bytes " + std::to_string(first) + "-" +
               std::to_string(first + reply.range.last - reply.range.first) + "/" +
               std::to_string(reply.range.total + 1000) + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    bool reset = false;
    if (sendText(client, out) && method != "HEAD") {
        reset = relayBody(client, server, body, f, text, bodyStart,
                          reply.hasLength ? int64_t(reply.length) : -1, firstReply);
    }
    close(server);
    if (!reset) {
        close(client);
    }
}

void usage() {
    fprintf(stderr, "usage: vod-fault-proxy --upstream PORT --port-file FILE [--pid-file FILE] "
                    "[--lifetime SECONDS]\n");
    exit(2);
}

} // namespace

int main(int argc, char** argv) {
    std::string portFile, pidFile;
    int lifetime = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--upstream") {
            upstreamPort = atoi(argv[i + 1]);
        } else if (name == "--port-file") {
            portFile = argv[i + 1];
        } else if (name == "--pid-file") {
            pidFile = argv[i + 1];
        } else if (name == "--lifetime") {
            lifetime = atoi(argv[i + 1]);
        } else {
            usage();
        }
    }
    if (argc % 2 == 0 || upstreamPort <= 0 || upstreamPort > 65535 || portFile.empty() ||
        lifetime <= 0) {
        usage();
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // loopback only
    socklen_t length = sizeof at;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(listener, 64) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        perror("vod-fault-proxy: listen");
        return 1;
    }
    // Detached from whoever started it, which only waits for the port file.
    if (fork() != 0) {
        return 0;
    }
    setsid();
    signal(SIGPIPE, SIG_IGN);
    if (!pidFile.empty()) {
        if (FILE* out = fopen(pidFile.c_str(), "w")) {
            fprintf(out, "%d\n", int(getpid()));
            fclose(out);
        }
    }
    const std::string partial = portFile + ".part";
    if (FILE* out = fopen(partial.c_str(), "w")) {
        fprintf(out, "%d\n", int(ntohs(at.sin_port)));
        fclose(out);
        rename(partial.c_str(), portFile.c_str());
    }
    freopen("/dev/null", "r", stdin);
    freopen("/dev/null", "w", stdout);
    alarm(unsigned(lifetime)); // bounded in time whatever happens
    while (connections < kMaxConnections) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        if (openConnections >= kMaxOpen) {
            close(client);
            continue;
        }
        ++connections;
        ++openConnections;
        std::thread([client] {
            serve(client);
            --openConnections;
        }).detach();
    }
    return 0;
}
