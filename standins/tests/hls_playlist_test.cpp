// HLS playlists as servers and ffmpeg write them, and as hostile ones might.
#include "net/hls/hls_playlist.h"

#include <gtest/gtest.h>

#include <string>

namespace standin {
namespace {

HlsPlaylist parsed(const std::string& text) {
    HlsPlaylist playlist;
    std::string why;
    EXPECT_TRUE(parseHlsPlaylist(text, playlist, why)) << why << "\n" << text.substr(0, 200);
    return playlist;
}

TEST(HlsPlaylist, MediaPlaylistSegmentsTimesRangesAndDiscontinuities) {
    const HlsPlaylist p = parsed("\xEF\xBB\xBF#EXTM3U\r\n"
                                 "#EXT-X-VERSION:4\r\n"
                                 "#EXT-X-TARGETDURATION:3\r\n"
                                 "#EXT-X-MEDIA-SEQUENCE:7\r\n"
                                 "#EXT-X-PLAYLIST-TYPE:VOD\r\n"
                                 "#EXT-X-SOMETHING-NEW:A=1\r\n"
                                 "#EXTINF:2.000000,\r\n"
                                 "a0.ts\r\n"
                                 "#EXTINF:2.5,title, with a comma\n"
                                 "#EXT-X-BYTERANGE:1000@200\n"
                                 "all.ts\n"
                                 "#EXTINF:1.0006,\n"
                                 "#EXT-X-BYTERANGE:500\n"
                                 "all.ts\n"
                                 "#EXT-X-DISCONTINUITY\n"
                                 "#EXTINF:3,\n"
                                 "  http://example.invalid/b.ts  \n"
                                 "#EXT-X-ENDLIST\n");
    EXPECT_FALSE(p.master);
    EXPECT_TRUE(p.ended);
    EXPECT_EQ(p.targetDurationMs, 3000);
    ASSERT_EQ(p.segments.size(), 4u);
    const struct {
        const char* uri;
        int64_t start, duration, offset, length, sequence;
        bool discontinuity;
    } expected[] = {{"a0.ts", 0, 2000, -1, -1, 7, false},
                    {"all.ts", 2000, 2500, 200, 1000, 8, false},
                    {"all.ts", 4500, 1001, 1200, 500, 9, false},
                    {"http://example.invalid/b.ts", 5501, 3000, -1, -1, 10, true}};
    for (size_t i = 0; i < 4; ++i) {
        const HlsSegment& s = p.segments[i];
        EXPECT_EQ(s.uri, expected[i].uri) << i;
        EXPECT_EQ(s.startMs, expected[i].start) << i;
        EXPECT_EQ(s.durationMs, expected[i].duration) << i;
        EXPECT_EQ(s.offset, expected[i].offset) << i;
        EXPECT_EQ(s.length, expected[i].length) << i;
        EXPECT_EQ(s.sequence, expected[i].sequence) << i;
        EXPECT_EQ(s.discontinuity, expected[i].discontinuity) << i;
        EXPECT_EQ(s.key, -1) << i;
    }
    EXPECT_EQ(p.lengthMs, 8501);
    EXPECT_FALSE(parsed("#EXTM3U\n#EXTINF:4,\nx.ts\n").ended) << "live: no end tag";
}

TEST(HlsPlaylist, KeysAndTheirIvs) {
    const HlsPlaylist p = parsed("#EXTM3U\n"
                                 "#EXT-X-MEDIA-SEQUENCE:258\n"
                                 "#EXT-X-KEY:METHOD=AES-128,URI=\"k1.key\",IV=0x0102\n"
                                 "#EXTINF:2,\na.ts\n"
                                 "#EXT-X-KEY:METHOD=AES-128,URI=\"https://k/2?a=1,b=2\","
                                 "KEYFORMAT=\"identity\"\n"
                                 "#EXTINF:2,\nb.ts\n"
                                 "#EXT-X-KEY:METHOD=NONE\n"
                                 "#EXTINF:2,\nc.ts\n#EXT-X-ENDLIST\n");
    ASSERT_EQ(p.segments.size(), 3u);
    ASSERT_EQ(p.keys.size(), 2u);
    EXPECT_EQ(p.segments[0].key, 0);
    EXPECT_EQ(p.segments[1].key, 1);
    EXPECT_EQ(p.segments[2].key, -1) << "METHOD=NONE: in the clear again";
    EXPECT_EQ(p.keys[0].uri, "k1.key");
    EXPECT_EQ(p.keys[1].uri, "https://k/2?a=1,b=2") << "commas inside quotes";
    uint8_t iv[16];
    hlsSegmentIv(p.keys[0], p.segments[0].sequence, iv);
    EXPECT_EQ(iv[14], 0x01);
    EXPECT_EQ(iv[15], 0x02);
    EXPECT_EQ(iv[0], 0x00);
    hlsSegmentIv(p.keys[1], p.segments[1].sequence, iv);
    EXPECT_EQ(iv[14], 0x01) << "sequence 259 = 0x103, big-endian";
    EXPECT_EQ(iv[15], 0x03);
}

TEST(HlsPlaylist, MasterPlaylistVariantsFromTheLowestUp) {
    const HlsPlaylist p =
        parsed("#EXTM3U\n"
               "#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=1280x720,"
               "CODECS=\"avc1.64001f,mp4a.40.2\"\n"
               "v720/index.m3u8\n"
               "#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x180\n"
               "v180/index.m3u8\n"
               "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=100,URI=\"iframes.m3u8\"\n"
               "#EXT-X-STREAM-INF:CODECS=\"avc1.4d401e,mp4a.40.2\",BANDWIDTH=1000000\n"
               "v360/index.m3u8\n");
    EXPECT_TRUE(p.master);
    ASSERT_EQ(p.variants.size(), 3u);
    EXPECT_EQ(p.variants[0].uri, "v180/index.m3u8");
    EXPECT_EQ(p.variants[0].width, 320);
    EXPECT_EQ(p.variants[0].height, 180);
    EXPECT_EQ(p.variants[1].bandwidth, 1000000);
    EXPECT_EQ(p.variants[1].codecs, "avc1.4d401e,mp4a.40.2");
    EXPECT_EQ(p.variants[1].width, 0) << "no resolution given";
    EXPECT_EQ(p.variants[2].uri, "v720/index.m3u8");
}

TEST(HlsPlaylist, RefusalsSayWhy) {
    std::string many = "#EXTM3U\n";
    for (size_t i = 0; i <= kMaxHlsSegments; ++i) {
        many += "#EXTINF:1,\ns.ts\n";
    }
    const struct {
        const char* what;
        std::string text;
        const char* reason; // a part of what `why` says
    } cases[] = {
        {"empty", "", "not a playlist"},
        {"no header", "#EXTINF:2,\na.ts\n", "not a playlist"},
        {"no segments", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-ENDLIST\n", "without segments"},
        {"a master without variants", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n",
         "without variants"},
        {"a negative duration", "#EXTM3U\n#EXTINF:-1,\na.ts\n", "duration"},
        {"a duration in exponent form", "#EXTM3U\n#EXTINF:1e9,\na.ts\n", "duration"},
        {"a duration over a day", "#EXTM3U\n#EXTINF:86401,\na.ts\n", "duration"},
        {"a duration of digits without end",
         "#EXTM3U\n#EXTINF:" + std::string(5000, '9') + ",\na.ts\n", "duration"},
        {"fMP4", "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:2,\na.m4s\n", "fMP4"},
        {"SAMPLE-AES", "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:2,\na.ts\n",
         "SAMPLE-AES"},
        {"an unknown key format",
         "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",KEYFORMAT=\"com.x\"\n#EXTINF:2,\na.ts\n",
         "format"},
        {"a key without its URI", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128\n#EXTINF:2,\na.ts\n",
         "without a URI"},
        {"a broken IV", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0xZZ\n#EXTINF:2,\na.ts\n",
         "IV"},
        {"a range without an offset on another resource",
         "#EXTM3U\n#EXTINF:2,\n#EXT-X-BYTERANGE:10@0\na.ts\n#EXTINF:2,\n#EXT-X-BYTERANGE:10\nb."
         "ts\n",
         "offset"},
        {"both kinds", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n#EXTINF:2,\na.ts\n",
         "both"},
        {"more segments than the bound", many, "200,000"},
        {"a text over 16 MB", "#EXTM3U\n#" + std::string(kMaxHlsPlaylistBytes, 'x'), "16 MB"},
    };
    for (const auto& c : cases) {
        HlsPlaylist p;
        std::string why;
        EXPECT_FALSE(parseHlsPlaylist(c.text, p, why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

TEST(HlsPlaylist, LargeButWellFormedPlaylistsAreReadWhole) {
    std::string text = "#EXTM3U\n#" + std::string(1 << 20, 'c') + "\n"; // a 1 MB comment
    for (int i = 0; i < 100000; ++i) {
        text += "#EXTINF:6.006,\nseg" + std::to_string(i) + ".ts\n";
    }
    text += "#EXTINF:1,\n" + std::string(1 << 20, 'u') + "\n#EXT-X-ENDLIST\n"; // a 1 MB URI
    const HlsPlaylist p = parsed(text);
    ASSERT_EQ(p.segments.size(), 100001u);
    EXPECT_EQ(p.segments[99999].startMs, int64_t(99999) * 6006);
    EXPECT_EQ(p.lengthMs, int64_t(100000) * 6006 + 1000);
    EXPECT_EQ(p.segments.back().uri.size(), size_t(1) << 20);
}

TEST(HlsPlaylist, ReferencesResolveAgainstThePlaylist) {
    const struct {
        const char* base;
        const char* reference;
        const char* resolved;
    } cases[] = {
        {"http://h:8080/vod/a/index.m3u8", "seg0.ts", "http://h:8080/vod/a/seg0.ts"},
        {"http://h:8080/vod/a/index.m3u8?t=1", "seg0.ts?x", "http://h:8080/vod/a/seg0.ts?x"},
        {"http://h:8080/vod/a/index.m3u8", "../b/s.ts", "http://h:8080/vod/b/s.ts"},
        {"http://h:8080/vod/a/index.m3u8", "./s.ts", "http://h:8080/vod/a/s.ts"},
        {"http://h:8080/vod/a/index.m3u8", "../../../s.ts", "http://h:8080/s.ts"},
        {"http://h:8080/vod/a/index.m3u8", "/root/s.ts", "http://h:8080/root/s.ts"},
        {"https://h/x.m3u8", "//cdn/s.ts", "https://cdn/s.ts"},
        {"http://h", "s.ts", "http://h/s.ts"},
        {"http://h/a/x.m3u8", "http://other/s.ts", "http://other/s.ts"},
        {"C:\\media\\hls\\index.m3u8", "seg0.ts", "C:\\media\\hls\\seg0.ts"},
        {"C:\\media\\hls\\index.m3u8", "v1/seg0.ts", "C:\\media\\hls\\v1\\seg0.ts"},
        {"C:\\media\\index.m3u8", "D:\\other\\s.ts", "D:\\other\\s.ts"},
        {"C:\\media\\index.m3u8", "http://h/s.ts", "http://h/s.ts"},
        {"index.m3u8", "s.ts", "s.ts"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveHlsUri(c.base, c.reference), c.resolved)
            << c.reference << " against " << c.base;
    }
}

TEST(HlsPlaylist, EntriesNamedAsPlaylists) {
    const struct {
        const char* uri;
        bool playlist;
    } cases[] = {
        {"http://h:8080/vod/a/index.m3u8", true},
        {"https://h/live/INDEX.M3U8?token=1&x=2", true},
        {"http://h/a.m3u8#start", true},
        {"http://h/vod/get?id=7&path=a/index.m3u8", false}, // a request: told by its bytes
        {"http://h/a.m3u8/seg.ts", false},
        {"http://h/a.ts?list=b.m3u8", false},
        {"C:\\media\\hls\\master.m3u8", true},
        {".m3u8", true},
        {"m3u8", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesHlsPlaylist(c.uri), c.playlist) << c.uri;
    }
}

} // namespace
} // namespace standin
