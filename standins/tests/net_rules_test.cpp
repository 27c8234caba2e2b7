// Where an entry's bytes come from (a URL, a request to the VOD server, a file), URLs and
// their references, and what a server's reply head says.
#include "net/http_reply.h"
#include "net/url.h"
#include "net/vod_entry.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

// Code page 936 bytes as the host hands them over, made from UTF-8 text.
std::string cp936(const std::string& utf8) {
    iconv_t convert = iconv_open("CP936", "UTF-8");
    std::string in = utf8;
    std::string out(utf8.size() * 2 + 4, '\0');
    char* from = &in[0];
    char* to = &out[0];
    size_t left = in.size(), room = out.size();
    const size_t done = iconv(convert, &from, &left, &to, &room);
    iconv_close(convert);
    EXPECT_NE(done, size_t(-1)) << utf8;
    out.resize(out.size() - room);
    return out;
}

TEST(VodEntry, RequestsGoWholeToTheServer) {
    const struct {
        const char* server;
        const char* entry;
        const char* url;
    } cases[] = {
        {"http://127.0.0.1:8080/", "vod/get?id=7&path=a.mp4&u=3",
         "http://127.0.0.1:8080/vod/get?id=7&path=a.mp4&u=3"},
        {"http://127.0.0.1:8080", "vod/get?id=7&path=a.mp4",
         "http://127.0.0.1:8080/vod/get?id=7&path=a.mp4"},
        {"http://127.0.0.1:8080/", "/vod/get?id=7", "http://127.0.0.1:8080/vod/get?id=7"},
        {"127.0.0.1:8080", "vod/get?id=7", "http://127.0.0.1:8080/vod/get?id=7"},
        {"  http://media.example:81/app  ", "//vod/get?id=1",
         "http://media.example:81/app/vod/get?id=1"},
        {"https://media.example/base/", "vod/get?id=1", "https://media.example/base/vod/get?id=1"},
        {"HTTP://media.example:80/", "vod/get?id=1", "http://media.example/vod/get?id=1"},
        {"http://h/", "vod/get?path=my film.mp4", "http://h/vod/get?path=my%20film.mp4"},
        {"http://h/", "vod/get?path=my%20film.mp4&x=%41",
         "http://h/vod/get?path=my%20film.mp4&x=%41"},
        {"http://h/", "vod/get?p=100%&q=%zz", "http://h/vod/get?p=100%25&q=%25zz"},
        {"http://h/", "vod/get?path=C:\\media\\a.avi", "http://h/vod/get?path=C:%5Cmedia%5Ca.avi"},
        {"http://h/", "vod/get?path=\xE6\x9D\xB1\xE6\x96\xB9.mp4",
         "http://h/vod/get?path=%E6%9D%B1%E6%96%B9.mp4"},
        {"http://h/?old=1", "vod/get?id=1", "http://h/vod/get?id=1"},
        {"ftp://h/", "vod/get?id=1", ""},
        {"http://:80/", "vod/get?id=1", ""},
        {"http://h:99999/", "vod/get?id=1", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::requestUrl(c.server, c.entry), c.url) << c.server << " + " << c.entry;
    }
}

TEST(VodEntry, EachEntryHasOnePlace) {
    using net::EntrySource;
    const std::string server = "http://127.0.0.1:8080/";
    const struct {
        const char* server;
        std::string entry; // UTF-8
        EntrySource source;
        std::string where;
    } cases[] = {
        {"", "http://127.0.0.1:8080/films/a.mp4", EntrySource::Url,
         "http://127.0.0.1:8080/films/a.mp4"},
        {"http://other/", "HTTPS://h/films/a b.mp4#t=3", EntrySource::Url,
         "https://h/films/a%20b.mp4"},
        {"", "http://h/\xE6\x9D\xB1\xE6\x96\xB9.mp4", EntrySource::Url,
         "http://h/%E6%9D%B1%E6%96%B9.mp4"},
        {"", "http://h:0/a.mp4", EntrySource::AsIs, ""},
        {"http://127.0.0.1:8080/", "vod/get?id=7&path=a.mp4&u=3", EntrySource::Url,
         "http://127.0.0.1:8080/vod/get?id=7&path=a.mp4&u=3"},
        {"", "vod/get?id=7&path=a.mp4&u=3", EntrySource::File, "a.mp4"},
        {"", "vod/get?id=7&path=C:\\media\\a.avi&u=3", EntrySource::File, "C:\\media\\a.avi"},
        {"", "vod/get?id=7", EntrySource::AsIs, ""},
        {"http://127.0.0.1:8080/", "C:\\media\\a.avi", EntrySource::AsIs, ""},
        {"http://127.0.0.1:8080/", "films\\a.avi", EntrySource::AsIs, ""},
        {"http://127.0.0.1:8080/", "\\\\?\\C:\\media\\a.avi", EntrySource::AsIs, ""},
        {"http://127.0.0.1:8080/", "\\\\server\\share\\a.avi", EntrySource::AsIs, ""},
        {"http://127.0.0.1:8080/", "C:\\x&path=y.avi", EntrySource::AsIs, ""},
        {"", "C:\\x&path=y.avi", EntrySource::File, "y.avi"},
        {"ftp://h/", "vod/get?id=7&path=a.mp4", EntrySource::AsIs, ""},
    };
    for (const auto& c : cases) {
        const std::string ansi = cp936(c.entry);
        const net::EntryPlace place = net::placeOfEntry(c.server, c.entry, ansi);
        EXPECT_EQ(int(place.source), int(c.source)) << c.server << " + " << c.entry;
        EXPECT_EQ(place.where, c.where) << c.server << " + " << c.entry;
    }
}

TEST(VodEntry, CodePage936NamesAreSentAsUtf8AndOpenedAsGiven) {
    // 東 = 96 7C: its second byte is '|', which splits no name here either.
    const std::string utf8 = "vod/get?id=1&path=\xE6\x9D\xB1\xE6\x96\xB9 1.mp4";
    const std::string ansi = cp936(utf8);
    ASSERT_EQ(ansi.substr(18, 2), "\x96\x7C");
    EXPECT_EQ(net::placeOfEntry("http://h/", utf8, ansi).where,
              "http://h/vod/get?id=1&path=%E6%9D%B1%E6%96%B9%201.mp4");
    EXPECT_EQ(net::placeOfEntry("", utf8, ansi).where, ansi.substr(18));
}

TEST(Url, SplitsAndRefuses) {
    net::Url url;
    ASSERT_TRUE(net::parseUrl("http://127.0.0.1:18080/a/b.mp4?x=1#frag", url));
    EXPECT_FALSE(url.secure);
    EXPECT_EQ(url.host, "127.0.0.1");
    EXPECT_EQ(url.port, 18080);
    EXPECT_EQ(url.target, "/a/b.mp4?x=1");
    ASSERT_TRUE(net::parseUrl("https://[::1]/", url));
    EXPECT_EQ(url.host, "::1");
    EXPECT_EQ(url.port, 443);
    EXPECT_EQ(net::urlText(url), "https://[::1]/");
    ASSERT_TRUE(net::parseUrl("http://h?q", url));
    EXPECT_EQ(url.target, "/?q");
    for (const char* bad : {"ftp://h/", "http://", "http:///a", "http://u:p@h/", "http://h:/",
                            "http://h:65536/", "http://h:0/", "http://h/a b", "http://[::1/",
                            "http://h\x80/", "http://a:b:c/", "file:///C:/a"}) {
        EXPECT_FALSE(net::parseUrl(bad, url)) << bad;
    }
}

TEST(Url, RedirectsResolveAgainstWhereTheyCameFrom) {
    net::Url base;
    ASSERT_TRUE(net::parseUrl("http://h:81/films/new/a.mp4?x=1", base));
    const struct {
        const char* location;
        const char* url;
    } cases[] = {
        {"http://other/b.mp4", "http://other/b.mp4"},
        {"https://other:8443/b.mp4", "https://other:8443/b.mp4"},
        {"//other/b.mp4", "http://other/b.mp4"},
        {"/b.mp4", "http://h:81/b.mp4"},
        {"b.mp4", "http://h:81/films/new/b.mp4"},
        {"../b.mp4?y=2", "http://h:81/films/b.mp4?y=2"},
        {"../../../../b.mp4", "http://h:81/b.mp4"},
        {"./", "http://h:81/films/new/"},
        {"?y=2", "http://h:81/films/new/a.mp4?y=2"},
        {"b.mp4#part", "http://h:81/films/new/b.mp4"},
        {"ftp://other/b.mp4", ""},
        {"javascript:alert(1)", ""},
    };
    for (const auto& c : cases) {
        net::Url resolved;
        const bool ok = net::resolveReference(base, c.location, resolved);
        EXPECT_EQ(ok ? net::urlText(resolved) : std::string(), c.url) << c.location;
    }
}

TEST(HttpReply, LengthsAndRanges) {
    uint64_t length = 0;
    EXPECT_TRUE(net::parseLength(" 1234 ", length));
    EXPECT_EQ(length, 1234u);
    EXPECT_TRUE(net::parseLength("1099511627776", length)) << "1 TiB is the most";
    for (const char* bad : {"", "-1", "+5", "12a", "1099511627777", "9223372036854775808",
                            "99999999999999999999999", "1 2"}) {
        EXPECT_FALSE(net::parseLength(bad, length)) << bad;
    }
    net::ContentRange range;
    ASSERT_TRUE(net::parseContentRange("bytes 1000-1999/5000", range));
    EXPECT_TRUE(range.satisfied);
    EXPECT_EQ(range.first, 1000u);
    EXPECT_EQ(range.last, 1999u);
    EXPECT_TRUE(range.totalKnown);
    EXPECT_EQ(range.total, 5000u);
    ASSERT_TRUE(net::parseContentRange("bytes 0-9/*", range));
    EXPECT_FALSE(range.totalKnown);
    ASSERT_TRUE(net::parseContentRange("bytes */5000", range));
    EXPECT_FALSE(range.satisfied);
    for (const char* bad :
         {"bytes 10-9/50", "bytes 0-50/50", "bytes */*", "items 0-1/2", "bytes 0-/5", "bytes -5/10",
          "bytes 0-1", "bytes 0-9223372036854775807/*"}) {
        EXPECT_FALSE(net::parseContentRange(bad, range)) << bad;
    }
}

TEST(HttpReply, HeadsAndWhatBodyFollows) {
    using net::ReplyKind;
    const struct {
        uint64_t asked;
        const char* head;
        bool parsed;
        ReplyKind kind;
        uint64_t start;
        int64_t length; // -1: unknown
        int64_t total;  // -1: unknown
        bool rangeIgnored;
    } cases[] = {
        {1000,
         "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-4999/5000\r\n"
         "Content-Length: 4000\r\n\r\n",
         true, ReplyKind::Body, 1000, 4000, 5000, false},
        {0, "HTTP/1.1 200 OK\r\ncontent-length: 5000\r\n\r\n", true, ReplyKind::Body, 0, 5000, 5000,
         false},
        {1000, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", true, ReplyKind::Body, 0, 5000,
         5000, true},
        {0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", true,
         ReplyKind::Body, 0, -1, -1, false},
        {0, "HTTP/1.0 200 OK\n\n", true, ReplyKind::Body, 0, -1, -1, false},
        {5000, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */5000\r\n\r\n", true,
         ReplyKind::PastEnd, 5000, -1, 5000, false},
        {10, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */5000\r\n\r\n", true,
         ReplyKind::Refused, 0, -1, -1, false},
        {0, "HTTP/1.1 302 Found\r\nLocation: /b.mp4\r\n\r\n", true, ReplyKind::Redirect, 0, -1, -1,
         false},
        {0, "HTTP/1.1 302 Found\r\n\r\n", true, ReplyKind::Refused, 0, -1, -1, false},
        {0, "HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\n", true, ReplyKind::Refused, 0, -1,
         -1, false},
        // A range that contradicts the request, or its own length.
        {1000, "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-4999/5000\r\n\r\n", true,
         ReplyKind::Refused, 0, -1, -1, false},
        {1000,
         "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1999/5000\r\n"
         "Content-Length: 5000\r\n\r\n",
         true, ReplyKind::Refused, 0, -1, -1, false},
        {0, "HTTP/1.1 206 Partial Content\r\nContent-Length: 10\r\n\r\n", true, ReplyKind::Refused,
         0, -1, -1, false},
        // Heads that are refused outright.
        {0, "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\n", false,
         ReplyKind::Refused, 0, -1, -1, false},
        {0, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", false,
         ReplyKind::Refused, 0, -1, -1, false},
        {0, "HTTP/1.1 200 OK\r\nContent-Range: bytes 0-1/2\r\nContent-Range: bytes 0-1/2\r\n\r\n",
         false, ReplyKind::Refused, 0, -1, -1, false},
        {0, "ICY 200 OK\r\n\r\n", false, ReplyKind::Refused, 0, -1, -1, false},
        {0, "HTTP/1.1 20 OK\r\n\r\n", false, ReplyKind::Refused, 0, -1, -1, false},
        {0, "HTTP/1.1 200 OK\r\nno colon\r\n\r\n", false, ReplyKind::Refused, 0, -1, -1, false},
    };
    for (const auto& c : cases) {
        net::ReplyHead head;
        ASSERT_EQ(net::parseReplyHead(c.head, head), c.parsed) << c.head;
        if (!c.parsed) {
            continue;
        }
        const net::BodyPlan plan = net::planBody(c.asked, head);
        EXPECT_EQ(int(plan.kind), int(c.kind)) << c.head;
        if (plan.kind != ReplyKind::Body && plan.kind != ReplyKind::PastEnd) {
            continue;
        }
        EXPECT_EQ(plan.start, c.start) << c.head;
        EXPECT_EQ(plan.lengthKnown ? int64_t(plan.length) : -1, c.length) << c.head;
        EXPECT_EQ(plan.totalKnown ? int64_t(plan.total) : -1, c.total) << c.head;
        EXPECT_EQ(plan.rangeIgnored, c.rangeIgnored) << c.head;
    }
}

TEST(HttpReply, HugeHeadsAreRefused) {
    net::ReplyHead head;
    const std::string status = "HTTP/1.1 200 OK\r\n";
    EXPECT_FALSE(net::parseReplyHead(status + "X: " + std::string(9000, 'a') + "\r\n\r\n", head));
    std::string many = status;
    for (int i = 0; i < 101; ++i) {
        many += "X-" + std::to_string(i) + ": 1\r\n";
    }
    EXPECT_FALSE(net::parseReplyHead(many + "\r\n", head));
    EXPECT_FALSE(net::parseReplyHead(status + std::string(70000, ' '), head));
    EXPECT_TRUE(net::parseReplyHead(status + "X: " + std::string(8000, 'a') + "\r\n\r\n", head));
}

} // namespace
