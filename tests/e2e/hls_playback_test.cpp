// HLS playlists as entries of the host's list, played through the plug-in and the real stand-in
// engine from files beside them and from the VOD server: what the host and the user see is what
// they see with a file.
#include "coded_frame.h"
#include "ffmpeg_media.h"
#include "hls_sets.h"
#include "pictures.h"
#include "plugin_host.h"
#include "test_media.h"
#include "vod_server.h"

#include <memory>
#include <string>
#include <vector>

using namespace e2e;

namespace {

constexpr int kFrameMs = 1000 / mediagen::kCodedClipFps;
constexpr int kColourTolerance = 40;

} // namespace

class HlsPlayback : public PluginHost {
  protected:
    // What the video window shows, the pattern scaled to its size.
    mediagen::CodedReading onScreen() const {
        return readCodedFrame(ScreenGrab(videoScreenRect()));
    }

    // The snapshot the plug-in writes, read back from its file: its size and what it shows.
    mediagen::CodedReading inSnapshot(int& width) {
        const std::string path = TestMedia::file("hls.bmp");
        DeleteFileA(path.c_str());
        width = 0;
        if (call(VOD_SNAPSHOT, reinterpret_cast<intptr_t>(path.c_str())) != 1) {
            return {};
        }
        const BmpFile bmp = readBmp(path);
        DeleteFileA(path.c_str());
        width = bmp.loaded ? bmp.width : 0;
        return readCodedFrame(bmp);
    }

    void openList(const std::string& list) {
        std::vector<char> text(list.begin(), list.end());
        text.push_back('\0');
        ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(text.data()), 0));
    }
};

// A playlist of one variant and one without its end tag: each opens as one entry of the
// segments' summed length, seeks to the segment holding the time, and ends into the next entry.
TEST_F(HlsPlayback, MediaPlaylistsPlayAsOneEntryAndEndIntoTheNext) {
    const std::string single = mediagen::hlsSet(TestMedia::folder(), mediagen::HlsSet::Single);
    const std::string live = mediagen::hlsSet(TestMedia::folder(), mediagen::HlsSet::Live);
    ASSERT_FALSE(single.empty() || live.empty()) << "ffmpeg could not make the sets";
    initPlayer();
    call(VOD_SET_AUTO_NEXT, 1);
    call(VOD_SET_TIME_DISPLAY, 0);
    openList(single + "|" + live + "|" + TestMedia::smallClip());
    for (size_t entry = 1; entry <= 2; ++entry) {
        SCOPED_TRACE(entry == 1 ? "one variant" : "no end tag");
        ASSERT_TRUE(waitForNotification(NOTIFY_OPENED, 5000, entry)) << "the entry did not open";
        EXPECT_EQ(entry == 1 ? single : live, notificationsOf(NOTIFY_OPENED).back().text);
        EXPECT_EQ(320 << 16 | 240, call(VOD_GET_VIDEO_SIZE));
        EXPECT_EQ(3, call(VOD_GET_DURATION)) << "three segments of a second";
        call(VOD_PAUSE); // the second entry came playing
        int width = 0;
        EXPECT_LE(inSnapshot(width).frame, 2) << "at the start after the open";
        call(VOD_SEEK, 2);
        EXPECT_EQ(2, call(VOD_GET_POSITION, -1));
        const mediagen::CodedReading sought = inSnapshot(width);
        EXPECT_EQ(2000 / kFrameMs, sought.frame) << sought;
        ASSERT_TRUE(pumpUntil([&] { return onScreen().frame == sought.frame; }, 2000))
            << "on screen: " << onScreen();
        EXPECT_LE(onScreen().worstBarError, kColourTolerance) << onScreen();
        call(VOD_SEEK, 1); // back, into the segment before
        EXPECT_EQ(1, call(VOD_GET_POSITION, -1));
        EXPECT_EQ(1000 / kFrameMs, inSnapshot(width).frame) << "after a seek back";
        call(VOD_PLAY);
        ASSERT_TRUE(waitForNotification(NOTIFY_ENDED, 5000, entry)) << "the end never came";
    }
    ASSERT_TRUE(waitForNotification(NOTIFY_OPENED, 5000, 3)) << "the next entry never opened";
    EXPECT_EQ(TestMedia::smallClip(), notificationsOf(NOTIFY_OPENED).back().text);
}

// A master playlist of three variants, read from files faster than any variant needs: it opens
// on the lowest (160 x 120, the size the host lays out) and climbs to the highest, every
// picture on screen a whole frame of the clip in the same place, none black.
TEST_F(HlsPlayback, MasterPlaylistClimbsWithoutMovingOrBlankingThePicture) {
    const std::string master = mediagen::hlsSet(TestMedia::folder(), mediagen::HlsSet::Ladder);
    ASSERT_FALSE(master.empty()) << "ffmpeg could not make the set";
    initPlayer();
    call(VOD_SET_TIME_DISPLAY, 0);
    openList(master);
    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size()) << "the master did not open";
    EXPECT_EQ(160 << 16 | 120, call(VOD_GET_VIDEO_SIZE));
    EXPECT_EQ(mediagen::kHlsLadderSeconds, call(VOD_GET_DURATION));
    const RECT laidOut = videoScreenRect();
    ASSERT_TRUE(pumpUntil([&] { return onScreen().worstBarError <= kColourTolerance; }, 2000))
        << "no first picture: " << onScreen();
    call(VOD_SET_PLAYBACK_RATE, 400); // four times as fast
    call(VOD_PLAY);
    std::vector<int> widths; // of the snapshots in turn, each once
    int reads = 0, torn = 0, wrong = 0;
    mediagen::CodedReading wrongOne;
    pumpUntil(
        [&] {
            int width = 0;
            inSnapshot(width);
            if (width > 0 && (widths.empty() || widths.back() != width)) {
                widths.push_back(width);
            }
            const mediagen::CodedReading shown = onScreen();
            ++reads;
            if (shown.worstBarError > kColourTolerance) {
                ++wrong; // black, or not the clip's colours
                wrongOne = shown;
            } else if (shown.frame < 0) {
                ++torn;
            }
            return !notificationsOf(NOTIFY_ENDED).empty();
        },
        15000);
    ASSERT_FALSE(notificationsOf(NOTIFY_ENDED).empty()) << "the end never came";
    EXPECT_EQ(widths, (std::vector<int>{160, 240, 320})) << "one step at a time, up only";
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads; one: " << wrongOne;
    // A read made while a new frame is being copied to the window may catch two at once.
    EXPECT_LE(torn, reads / 20) << "of " << reads << " reads";
    EXPECT_EQ(160 << 16 | 120, call(VOD_GET_VIDEO_SIZE)) << "the size reported at the open";
    const RECT now = videoScreenRect();
    EXPECT_TRUE(EqualRect(&laidOut, &now)) << "the video window moved";
}

// The same sets served by the VOD server (nginx on loopback), with the fault proxy in front of
// it for a network that changes.
class HlsFromServer : public HlsPlayback {
  protected:
    void SetUp() override {
        ASSERT_FALSE(mediagen::hlsSet(TestMedia::folder(), mediagen::HlsSet::Ladder).empty())
            << "ffmpeg could not make the ladder";
        server_.reset(new VodServer(TestMedia::folder()));
        ASSERT_TRUE(server_->started()) << server_->error();
        PluginHost::SetUp();
    }
    void TearDown() override {
        PluginHost::TearDown();
        server_.reset();
    }

    // The URL of a file of the sets ("hls/single/index.m3u8"), through the proxy with faults.
    std::string url(const std::string& file, const std::string& faults = std::string()) const {
        return faults.empty() ? server_->value("HTTP") + file
                              : server_->value("FAULTS") + faults + "/" + file;
    }

    // The ladder's segments as the server sent them, in turn: each one's variant.
    std::vector<int> variantsFetched() const {
        std::vector<int> variants;
        const std::string log = server_->accessLog();
        for (size_t at = log.find("/hls/ladder/v"); at != std::string::npos;
             at = log.find("/hls/ladder/v", at + 1)) {
            const char variant = log[at + 13];
            if (log[at + 14] == '-' && variant >= '0' && variant <= '2') {
                variants.push_back(variant - '0');
            }
        }
        return variants;
    }

    std::unique_ptr<VodServer> server_;
};

// One variant, AES-128, no end tag and byte ranges of one file each play as one entry.
TEST_F(HlsFromServer, SetsPlayAsOneEntryAndEachKeyIsFetchedOnce) {
    ASSERT_FALSE(mediagen::hlsSet(TestMedia::folder(), mediagen::HlsSet::Aes).empty() ||
                 mediagen::hlsSet(TestMedia::folder(), mediagen::HlsSet::Live).empty() ||
                 mediagen::hlsSet(TestMedia::folder(), mediagen::HlsSet::Ranges).empty());
    initPlayer();
    call(VOD_SET_AUTO_NEXT, 1);
    call(VOD_SET_TIME_DISPLAY, 0);
    const std::string entries[] = {url("hls/single/index.m3u8"), url("hls/aes/index.m3u8"),
                                   url("hls/single/live.m3u8"), url("hls/ranges/index.m3u8")};
    std::string list;
    for (const std::string& entry : entries) {
        list += entry + "|";
    }
    openList(list + TestMedia::smallClip());
    for (size_t entry = 1; entry <= 4; ++entry) {
        SCOPED_TRACE(entries[entry - 1]);
        ASSERT_TRUE(waitForNotification(NOTIFY_OPENED, 5000, entry)) << "the entry did not open";
        EXPECT_EQ(320 << 16 | 240, call(VOD_GET_VIDEO_SIZE));
        EXPECT_EQ(3, call(VOD_GET_DURATION));
        int width = 0;
        EXPECT_EQ(0, inSnapshot(width).frame);
        call(VOD_SEEK, 2);
        EXPECT_EQ(2000 / kFrameMs, inSnapshot(width).frame);
        call(VOD_PLAY);
        ASSERT_TRUE(waitForNotification(NOTIFY_ENDED, 5000, entry)) << "the end never came";
    }
    ASSERT_TRUE(waitForNotification(NOTIFY_OPENED, 5000, 5)) << "the next entry never opened";
    const std::string log = server_->accessLog();
    EXPECT_NE(log.find("/hls/ranges/index.ts"), std::string::npos) << log;
    EXPECT_NE(log.find("206"), std::string::npos) << "no byte range asked for:\n" << log;
    size_t keys = 0;
    for (size_t at = log.find("/hls/aes/key.bin"); at != std::string::npos;
         at = log.find("/hls/aes/key.bin", at + 1)) {
        ++keys;
    }
    EXPECT_EQ(1u, keys) << log;
}

// Throttled below what the middle variant needs, the master stays on the lowest without a
// stall; once the network is released it climbs back one variant at a time, each change at a
// segment boundary: two switches in all, none down.
TEST_F(HlsFromServer, MasterSettlesOnTheLowestWhileThrottledAndClimbsWhenReleased) {
    // 40 KB/s: the lowest variant needs about 24, the middle one 48 with the margin 72.
    constexpr int kThrottled = 8; // requests: the master, its lowest playlist, six segments
    initPlayer();
    call(VOD_SET_TIME_DISPLAY, 0);
    openList(url("hls/ladder/master.m3u8", "throttle=40000,first=" + std::to_string(kThrottled)));
    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size()) << "the master did not open";
    EXPECT_EQ(160 << 16 | 120, call(VOD_GET_VIDEO_SIZE));
    call(VOD_PLAY);
    int stalls = 0;
    bool stalled = false;
    ASSERT_TRUE(pumpUntil(
        [&] {
            const bool now = call(VOD_GET_BUFFERING) == 0;
            stalls += now && !stalled;
            stalled = now;
            const std::vector<int> fetched = variantsFetched();
            return !fetched.empty() && fetched.back() == 2;
        },
        20000))
        << "never climbed to the highest variant";
    const std::vector<int> fetched = variantsFetched();
    std::string order;
    int switches = 0;
    for (size_t i = 0; i < fetched.size(); ++i) {
        order += char('0' + fetched[i]);
        if (i > 0 && fetched[i] != fetched[i - 1]) {
            ++switches;
            EXPECT_GT(fetched[i], fetched[i - 1]) << "a switch down: " << order;
        }
    }
    ASSERT_GE(fetched.size(), size_t(kThrottled - 2)) << order;
    EXPECT_EQ(std::string(kThrottled - 2, '0'), order.substr(0, kThrottled - 2))
        << "left the lowest while throttled";
    EXPECT_EQ(2, switches) << order;
    EXPECT_EQ(0, stalls) << "the lowest variant fits the throttled network";
    EXPECT_EQ(160 << 16 | 120, call(VOD_GET_VIDEO_SIZE)) << "the size reported at the open";
}

// A server that stops sending in the middle of the segments: the stall shows (the buffering
// figure 0), and a stop ends it at once.
TEST_F(HlsFromServer, StopDuringAStalledSegmentReturnsAtOnce) {
    initPlayer();
    openList(url("hls/ladder/master.m3u8", "outage=1500:60000"));
    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size()) << "the master did not open";
    call(VOD_PLAY);
    EXPECT_TRUE(pumpUntil([&] { return call(VOD_GET_BUFFERING) == 0; }, 8000))
        << "no stall shown while the server sends nothing";
    const DWORD start = GetTickCount();
    call(VOD_STOP);
    EXPECT_LT(GetTickCount() - start, 100u) << "the stop waited on the network";
    EXPECT_EQ(0, call(VOD_IS_OPEN));
}
