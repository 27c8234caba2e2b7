// Entries that stream from a VOD server: nginx (tools/vod-server.sh) on loopback ports with the
// fault proxy in front of it, the real plug-in and the stand-ins loaded from a folder of the
// test's own with the stand-ins' settings (Tamsic.ini) beside them. Each case is what a host
// and its user see: the entry plays (pictures, seeks, the end and the next entry), or it ends
// in the error box and the list moves on, within the bounds, with the host's thread free.
#include "coded_frame.h"
#include "encodings.h"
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
constexpr int kClipMs = mediagen::kCodedClipFrames * kFrameMs;
// The bounds the tests' settings give the network (the stand-ins' defaults are 5 and 10 s).
constexpr int kConnectMs = 1000;
constexpr int kFirstBytesMs = 1500;
constexpr const char* kLibraries[] = {"qarnvod.dll", "Brastel.dll", "Velunor.dll",
                                      "Tamsic.dll",  "Nuvaro.dll",  "Tresk.dll"};

const mediagen::Encoding& mp4() {
    return mediagen::encodings()[2]; // H.264/AAC, its index at the end of the file
}

std::string fileName(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

} // namespace

class NetworkPlayback : public PluginHost {
  protected:
    void SetUp() override {
        clip_ = TestMedia::encoded(mp4());
        ASSERT_FALSE(clip_.empty()) << "ffmpeg could not make the clip";
        folder_ = TestMedia::folder() + ".plugin";
        CreateDirectoryA(folder_.c_str(), nullptr);
        for (const char* library : kLibraries) {
            ASSERT_TRUE(CopyFileA((programFolder() + "\\" + library).c_str(),
                                  (folder_ + "\\" + library).c_str(), FALSE))
                << library;
        }
        server_.reset(new VodServer(TestMedia::folder()));
        ASSERT_TRUE(server_->started()) << server_->error();
        writeSettings("");
        PluginHost::SetUp();
    }

    void TearDown() override {
        PluginHost::TearDown();
        server_.reset();
        for (const char* library : kLibraries) {
            DeleteFileA((folder_ + "\\" + library).c_str());
        }
        DeleteFileA((folder_ + "\\Tamsic.ini").c_str());
        RemoveDirectoryA(folder_.c_str());
    }

    std::string pluginFolder() const override { return folder_; }

    // Tamsic.ini's [vod] section: the tests' short bounds, and the lines given.
    void writeSettings(const std::string& lines) {
        const std::string text = "[vod]\r\nconnect_ms=" + std::to_string(kConnectMs) +
                                 "\r\nfirst_bytes_ms=" + std::to_string(kFirstBytesMs) + "\r\n" +
                                 lines;
        HANDLE file = CreateFileA((folder_ + "\\Tamsic.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
        CloseHandle(file);
    }

    std::string url(const char* key, const std::string& faults = std::string(),
                    const std::string& file = std::string()) const {
        const std::string base = server_->value(key);
        const std::string name = fileName(file.empty() ? clip_ : file);
        return faults.empty() ? base + name : base + faults + "/" + name;
    }

    // The clip with its index in front ("faststart"), as streaming servers prefer it: an open
    // reads only its first bytes. Empty when ffmpeg could not write it.
    std::string fastStartClip() {
        const std::string target = TestMedia::file("faststart.mp4");
        const std::string from = mediagen::unixPath(clip_), to = mediagen::unixPath(target);
        if (mediagen::runShell("/usr/bin/ffmpeg -v error -y -i '" + from +
                                   "' -c copy -movflags +faststart '" + to + "'",
                               TestMedia::folder(), 30000) != 0) {
            return std::string();
        }
        return target;
    }

    // 20 s of 640 x 480 (with noise) at 20 Mbit/s, index in front, 45 MB: more than is read
    // ahead in the first second.
    std::string stallClip() {
        const std::string target = TestMedia::file("stall.mp4");
        if (mediagen::runShell(
                "/usr/bin/ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -f lavfi "
                "-i sine=frequency=440:sample_rate=44100 -t 20 -vf noise=alls=60:allf=t -c:v "
                "libx264 -preset ultrafast -b:v 20M -maxrate 20M -bufsize 4M -pix_fmt yuv420p "
                "-c:a aac -movflags +faststart '" +
                    mediagen::unixPath(target) + "'",
                TestMedia::folder(), 60000) != 0) {
            return std::string();
        }
        return target;
    }

    static size_t fileSize(const std::string& path) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow
                                                                                : 0;
    }

    // The frame the plug-in's snapshot holds; -1 when there is none.
    int snapshotFrame() {
        const std::string path = TestMedia::file("network.bmp");
        DeleteFileA(path.c_str());
        if (call(VOD_SNAPSHOT, reinterpret_cast<intptr_t>(path.c_str())) != 1) {
            return -1;
        }
        const BmpFile bmp = readBmp(path);
        DeleteFileA(path.c_str());
        if (!bmp.loaded) {
            return -1;
        }
        return mediagen::readCodedFrame(
                   [&](int x, int y) {
                       const Rgb c = bmp.pixel(x, y);
                       return mediagen::Rgb{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)};
                   },
                   bmp.width, bmp.height)
            .frame;
    }

    // Milliseconds a command held the host's thread.
    template <class Call> DWORD timed(Call command) {
        const DWORD start = GetTickCount();
        command();
        return GetTickCount() - start;
    }

    // The entry plays as the file does: the first picture, a seek on and one back, and the end
    // into the next entry.
    void expectPlaysLikeTheFile(const std::string& entry) {
        initPlayer();
        const std::string list = entry + "|" + TestMedia::shortClip();
        ASSERT_EQ(1, callText(VOD_SET_PLAYLIST, list, 1)) << entry;
        ASSERT_EQ(1, call(VOD_IS_OPEN)) << entry;
        EXPECT_EQ(kClipMs / 1000, call(VOD_GET_DURATION)) << entry;
        EXPECT_EQ(mediagen::kCodedClipWidth << 16 | mediagen::kCodedClipHeight,
                  call(VOD_GET_VIDEO_SIZE));
        const int first = snapshotFrame();
        EXPECT_GE(first, 0) << "no picture of the clip after the open of " << entry;
        EXPECT_LE(first, 3) << entry;
        call(VOD_PAUSE);
        call(VOD_SEEK, 2);
        EXPECT_NEAR(snapshotFrame(), 2000 / kFrameMs, 2) << "after a seek to 2 s in " << entry;
        call(VOD_SEEK, 1);
        EXPECT_NEAR(snapshotFrame(), 1000 / kFrameMs, 2) << "after a seek back to 1 s in " << entry;
        call(VOD_PLAY);
        EXPECT_TRUE(waitForNotification(NOTIFY_ENDED, kClipMs + 3000)) << entry;
        EXPECT_TRUE(waitForNotification(NOTIFY_OPENED, 5000, 2))
            << "the next entry after " << entry;
    }

    std::string clip_;
    std::string folder_;
    std::unique_ptr<VodServer> server_;
};

TEST_F(NetworkPlayback, HttpEntryPlaysLikeTheFile) {
    expectPlaysLikeTheFile(url("HTTP"));
    const std::string log = server_->accessLog();
    EXPECT_NE(log.find("206"), std::string::npos) << "no range was asked for:\n" << log;
}

TEST_F(NetworkPlayback, RequestEntryGoesWholeToTheServerOfTheSettings) {
    const std::string entry = "vod/get?id=7&path=" + fileName(clip_) + "&u=3";
    writeSettings("server=" + server_->value("HTTP") + "\r\n");
    expectPlaysLikeTheFile(entry);
    const std::string log = server_->accessLog();
    EXPECT_NE(log.find("\"GET /" + entry + " HTTP/1.1\""), std::string::npos) << log;
}

namespace {

enum class Outcome {
    Plays,   // like the file: pictures, seeks, the end, the next entry
    Refused, // the error box, and the list goes on to the next entry
};

struct ServerCase {
    const char* name;
    const char* base;   // a key of the server's values, or a URL of its own
    const char* faults; // the fault proxy's, for FAULTS
    bool ca;            // the test CA in the settings
    Outcome outcome;
    const char* file = nullptr; // of the served folder; null: the clip
};

// The coded clip as an HLS playlist of three segments (mediagen's hls_sets.h).
constexpr const char* kHlsClip = "hls/single/index.m3u8";

std::ostream& operator<<(std::ostream& out, const ServerCase& c) {
    return out << c.name;
}

const ServerCase kServerCases[] = {
    {"Plain", "HTTP", "", false, Outcome::Plays},
    {"ThroughTheProxy", "FAULTS", "-", false, Outcome::Plays},
    {"FiveRedirects", "FAULTS", "redirect=5", false, Outcome::Plays},
    {"RangeIgnored", "FAULTS", "norange", false, Outcome::Plays},
    {"ChunkedWithoutLength", "FAULTS", "chunked", false, Outcome::Plays},
    {"BodyLongerThanAnnounced", "FAULTS", "longbody", false, Outcome::Plays},
    {"CutShortOnce", "FAULTS", "cutonce=40000", false, Outcome::Plays},
    {"ResetOnce", "FAULTS", "reset=40000", false, Outcome::Plays},
    {"SlowFirstAnswer", "FAULTS", "delay=800", false, Outcome::Plays},
    {"HttpsWithTheTestCa", "HTTPS", "", true, Outcome::Plays},
    {"HttpsUntrusted", "HTTPS", "", false, Outcome::Refused},
    {"HttpsOtherName", "HTTPS_WRONG_NAME", "", true, Outcome::Refused},
    {"HttpsExpired", "HTTPS_EXPIRED", "", true, Outcome::Refused},
    {"ConnectionRefused", "http://127.0.0.1:1/", "", false, Outcome::Refused},
    {"UnknownHost", "http://no-such-host.invalid/", "", false, Outcome::Refused},
    {"NotFound", "HTTP", "missing", false, Outcome::Refused},
    {"Forbidden", "FAULTS", "status=403", false, Outcome::Refused},
    {"ServerError", "FAULTS", "status=500", false, Outcome::Refused},
    {"AcceptsAndSaysNothing", "FAULTS", "silent", false, Outcome::Refused},
    {"Trickles100BytesASecond", "FAULTS", "throttle=100", false, Outcome::Refused},
    {"SixRedirects", "FAULTS", "redirect=6", false, Outcome::Refused},
    {"EndlessRedirects", "FAULTS", "redirectloop", false, Outcome::Refused},
    {"HugeHeaderLine", "FAULTS", "hugeheader", false, Outcome::Refused},
    {"LengthOf2To63", "FAULTS", "length63", false, Outcome::Refused},
    {"RangeContradictsTheRequest", "FAULTS", "badrange", false, Outcome::Refused},
    {"HlsThroughTheProxy", "FAULTS", "-", false, Outcome::Plays, kHlsClip},
    {"HlsHttpsWithTheTestCa", "HTTPS", "", true, Outcome::Plays, kHlsClip},
    {"HlsAcceptsAndSaysNothing", "FAULTS", "silent", false, Outcome::Refused, kHlsClip},
    {"HlsTrickles100BytesASecond", "FAULTS", "throttle=100", false, Outcome::Refused, kHlsClip},
};

} // namespace

class ServerBehaviour : public NetworkPlayback, public testing::WithParamInterface<ServerCase> {
  protected:
    std::string entry() const {
        const ServerCase& c = GetParam();
        const std::string base =
            server_->value(c.base).empty() ? std::string(c.base) : server_->value(c.base);
        if (std::string(c.faults) == "missing") {
            return base + "missing.mp4";
        }
        const std::string file = c.file != nullptr ? c.file : fileName(clip_);
        return std::string(c.faults).empty() ? base + file : base + c.faults + "/" + file;
    }
};

TEST_P(ServerBehaviour, PlaysOrEndsInTheErrorBoxWithinTheBounds) {
    const ServerCase& c = GetParam();
    if (c.file == kHlsClip) {
        ASSERT_FALSE(mediagen::hlsSet(TestMedia::folder(), mediagen::HlsSet::Single).empty());
    }
    if (c.ca) {
        writeSettings("ca=" + server_->value("CA") + "\r\n");
    }
    if (c.outcome == Outcome::Plays) {
        expectPlaysLikeTheFile(entry());
        return;
    }
    initPlayer();
    // The failing entry, then a local file: the box for the first, then the second plays.
    const std::string list = entry() + "|" + TestMedia::shortClip();
    int result = -1;
    const DWORD held = timed([&] { result = callText(VOD_SET_PLAYLIST, list, 1); });
    EXPECT_EQ(0, result) << "the first entry, " << entry() << ", opened";
    const std::vector<Notification> opened = notificationsOf(NOTIFY_OPENED);
    ASSERT_EQ(1u, opened.size()) << entry();
    EXPECT_EQ(TestMedia::shortClip(), opened[0].text) << "the list did not go on";
    EXPECT_EQ(1, call(VOD_IS_OPEN));
    // Two opens of half a second, the box's second, and at most the two bounds of the network.
    EXPECT_LT(held, DWORD(500 + 1000 + 500 + kConnectMs + kFirstBytesMs + 1500)) << entry();
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerBehaviour, testing::ValuesIn(kServerCases),
                         [](const testing::TestParamInfo<ServerCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(NetworkPlayback, BodyCutForGoodEndsWhereTheDataEndsAndTheListGoesOn) {
    const std::string clip = fastStartClip();
    ASSERT_GT(fileSize(clip), 50000u);
    initPlayer();
    // Every answer ends at byte 40000: asked again from there three times, then the file ends.
    const std::string list = url("FAULTS", "cut=40000", clip) + "|" + TestMedia::shortClip();
    ASSERT_EQ(1, callText(VOD_SET_PLAYLIST, list, 1));
    ASSERT_EQ(1, call(VOD_IS_OPEN));
    EXPECT_TRUE(waitForNotification(NOTIFY_ENDED, kClipMs + 5000));
    EXPECT_TRUE(waitForNotification(NOTIFY_OPENED, 5000, 2)) << "the next entry did not follow";
    const std::string log = server_->accessLog();
    size_t asked = 0;
    for (size_t at = log.find("faststart.mp4"); at != std::string::npos;
         at = log.find("faststart.mp4", at + 1)) {
        ++asked;
    }
    EXPECT_GE(asked, 4u) << "not asked again from the last byte:\n" << log;
    EXPECT_NE(log.find("\"bytes=40000-"), std::string::npos) << log;
}

namespace {

struct StopCase {
    const char* name;
    int command;
};

const StopCase kStopCases[] = {
    {"Stop", VOD_STOP},
    {"Teardown", VOD_TEARDOWN},
    {"Next", VOD_NEXT},
};

} // namespace

class StopWhileTheServerSendsNothing : public NetworkPlayback,
                                       public testing::WithParamInterface<StopCase> {};

TEST_P(StopWhileTheServerSendsNothing, ReturnsAtOnce) {
    const std::string clip = stallClip();
    ASSERT_GT(fileSize(clip), 30000000u);
    initPlayer();
    const std::string list =
        url("FAULTS", "outage=1000:60000", clip) + "|" + TestMedia::shortClip();
    ASSERT_EQ(1, callText(VOD_SET_PLAYLIST, list, 1));
    // From a second on the server sends nothing: the reads wait for it.
    pump(2500);
    const DWORD took = timed([&] { call(GetParam().command); });
    if (GetParam().command == VOD_NEXT) {
        // The stop, then the next entry's open with its half second of progress.
        EXPECT_LT(took, 100u + 700u) << "the next entry waited on the network";
        EXPECT_EQ(1, call(VOD_IS_OPEN));
        ASSERT_EQ(2u, notificationsOf(NOTIFY_OPENED).size());
        EXPECT_EQ(TestMedia::shortClip(), notificationsOf(NOTIFY_OPENED)[1].text);
    } else {
        EXPECT_LT(took, 100u) << GetParam().name << " waited on the network";
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, StopWhileTheServerSendsNothing, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });
