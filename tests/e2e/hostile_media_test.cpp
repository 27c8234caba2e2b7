// Broken and hostile files played through the plug-in and the real stand-in engine: each one is
// refused (the plug-in shows its error box and opens the next entry) or plays as far as it goes
// and ends, and the host survives every one without a hang or a runaway allocation.
#include "flawed_media.h"
#include "plugin_host.h"
#include "test_media.h"

#include <psapi.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace e2e;
using mediagen::AviFlaw;
using mediagen::WavFields;

namespace {

// Refused: the error box, then the next entry. Plays: opened, ended, then the next entry. Stuck:
// anything else, such as no next entry within 8 s.
enum class Outcome { Refused, Plays, Stuck };

std::ostream& operator<<(std::ostream& out, Outcome outcome) {
    const char* names[] = {"refused", "plays", "stuck"};
    return out << names[int(outcome)];
}

struct HostileCase {
    const char* name;
    std::function<bool(const std::string& path)> write;
    Outcome expected;
};

std::function<bool(const std::string&)> avi(AviFlaw flaw) {
    return [flaw](const std::string& path) { return mediagen::writeFlawedAvi(path, flaw); };
}

std::function<bool(const std::string&)> wav(std::function<void(WavFields&)> change) {
    return [change](const std::string& path) {
        WavFields fields;
        change(fields);
        return mediagen::writeWavWithFields(path, fields);
    };
}

// Error boxes of this thread seen so far, noted by a thread timer that also runs inside the
// box's own modal loop.
std::vector<HWND> boxesSeen;

void CALLBACK noteErrorBox(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = nullptr;
    while ((box = FindWindowExA(nullptr, box, "#32770", "Error")) != nullptr) {
        if (GetWindowThreadProcessId(box, nullptr) == GetCurrentThreadId() &&
            std::find(boxesSeen.begin(), boxesSeen.end(), box) == boxesSeen.end()) {
            boxesSeen.push_back(box);
        }
    }
}

size_t peakCommitBytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakPagefileUsage;
}

} // namespace

class HostileMedia : public PluginHost {
  protected:
    void SetUp() override {
        PluginHost::SetUp();
        initPlayer();
        call(VOD_SET_AUTO_NEXT, 1);
        // Contrast stays across files: every frame is also written to, not only copied.
        call(VOD_SET_PICTURE_53, 200);
        peakBefore_ = peakCommitBytes();
    }

    void TearDown() override {
        EXPECT_LT(peakCommitBytes() - peakBefore_, size_t(64) << 20)
            << "the broken files made the host commit more than 64 MB";
        PluginHost::TearDown();
    }

    // Plays "file|next" with automatic advance until the next entry opens.
    Outcome playThenNext(const std::string& file, const std::string& next) {
        call(VOD_STOP);
        const size_t before = notificationsOf(NOTIFY_OPENED).size();
        const size_t boxes = boxesSeen.size();
        std::string list = file + "|" + next;
        std::vector<char> text(list.begin(), list.end());
        text.push_back('\0');
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, noteErrorBox);
        call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(text.data()), 1);
        const bool nextOpened = pumpUntil(
            [&] {
                const std::vector<Notification> opened = notificationsOf(NOTIFY_OPENED);
                return opened.size() > before && opened.back().text == next;
            },
            8000);
        KillTimer(nullptr, timer);
        const std::vector<Notification> opened = notificationsOf(NOTIFY_OPENED);
        if (!nextOpened) {
            return Outcome::Stuck;
        }
        if (boxesSeen.size() > boxes) {
            return opened.size() == before + 1 ? Outcome::Refused : Outcome::Stuck;
        }
        return opened.size() == before + 2 && opened[before].text == file ? Outcome::Plays
                                                                          : Outcome::Stuck;
    }

    void playEach(const std::vector<HostileCase>& cases) {
        const std::string next = TestMedia::smallClip();
        for (const HostileCase& c : cases) {
            const std::string path = TestMedia::file(c.name);

            ASSERT_TRUE(c.write(path)) << "cannot write " << path;
            EXPECT_EQ(c.expected, playThenNext(path, next)) << c.name;
            DeleteFileA(path.c_str());
        }
    }

  private:
    size_t peakBefore_ = 0;
};

TEST_F(HostileMedia, BrokenAviFilesAreRefusedOrPlayAsFarAsTheyGo) {
    playEach({
        {"good.avi", avi(AviFlaw::None), Outcome::Plays},
        {"short-frames.avi", avi(AviFlaw::ShortFrames), Outcome::Refused},
        {"huge-size.avi", avi(AviFlaw::HugeSize), Outcome::Refused},
        {"zero-size.avi", avi(AviFlaw::ZeroSize), Outcome::Refused},
        {"lowest-height.avi", avi(AviFlaw::LowestHeight), Outcome::Refused},
        {"wrapped-header-size.avi", avi(AviFlaw::WrappedHeaderSize), Outcome::Refused},
        {"huge-colour-count.avi", avi(AviFlaw::HugeColourCount), Outcome::Refused},
        {"zero-scale.avi", avi(AviFlaw::ZeroScale), Outcome::Refused},
        {"zero-rate.avi", avi(AviFlaw::ZeroRate), Outcome::Refused},
        {"huge-length.avi", avi(AviFlaw::HugeLength), Outcome::Plays},
        {"cut-in-frames.avi", avi(AviFlaw::CutInFrames), Outcome::Plays},
        {"cut-in-header.avi", avi(AviFlaw::CutInHeader), Outcome::Refused},
    });
}

TEST_F(HostileMedia, BrokenWavFilesAreRefusedOrPlayAsFarAsTheyGo) {
    playEach({
        {"8-bit-mono.wav", wav([](WavFields& f) {
             f.channels = 1;
             f.bitsPerSample = 8;
             f.blockAlign = 1;
             f.bytesPerSecond = 44100;
             f.dataBytes = 11025;
         }),
         Outcome::Plays},
        {"no-channels.wav", wav([](WavFields& f) { f.channels = 0; }), Outcome::Refused},
        {"65535-channels.wav", wav([](WavFields& f) {
             f.channels = 65535;
             f.blockAlign = 65535 * 2 & 0xFFFF;
         }),
         Outcome::Refused},
        {"zero-block-align.wav", wav([](WavFields& f) { f.blockAlign = 0; }), Outcome::Refused},
        {"zero-sample-rate.wav", wav([](WavFields& f) { f.sampleRate = 0; }), Outcome::Refused},
        {"data-past-the-end.wav", wav([](WavFields& f) { f.declaredDataBytes = 0x7FFFFFF0; }),
         Outcome::Plays},
    });
}
