// Brastel.dll stand-in: the playback engine. One MediaPlayer plays the file; this class turns
// the engine's operations and control codes into player calls and keeps the snapshot buffer.
#include "PlaybackEngine.h"

#include "media/library_links.h"
#include "media/player/media_player.h"
#include "media/picture/picture_levels.h"

#include <new>
#include <vector>

namespace {

// Beyond the codes the plug-in uses, for benchmarks and tests of the stand-in: since the open,
// the new pictures drawn, the sample frames handed to the sound device and the frames dropped
// unconverted for coming too late; and whether the sound device is the clock now.
constexpr int32_t kFramesDrawnControl = 900;
constexpr int32_t kSoundFramesControl = 901;
constexpr int32_t kFramesDroppedControl = 902;
constexpr int32_t kSoundIsClockControl = 903;

class Engine final : public PlaybackEngine {
  public:
    Engine() : player_(standin::MediaPlayer::create(standin::currentChannelMode)) {}

    bool usable() const { return bool(player_); }

    int32_t CLOSED_THISCALL init(HWND videoWindow) override {
        window_ = videoWindow;
        return 1;
    }

    int32_t CLOSED_THISCALL open(HWND videoWindow, const char* path, int32_t, int32_t) override {
        try {
            snapshot_.clear();
            const std::string file = standin::resolveEntryPath(path);
            if (file.empty()) {
                return 0;
            }
            return player_->open(videoWindow != nullptr ? videoWindow : window_, {file}) ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }

    int32_t CLOSED_THISCALL play() override { return player_->play() ? 1 : 0; }

    int32_t CLOSED_THISCALL pause() override { return player_->pause() ? 1 : 0; }

    int32_t CLOSED_THISCALL close() override {
        try {
            snapshot_.clear();
            snapshot_.shrink_to_fit();
            return player_->close() ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }

    int32_t CLOSED_THISCALL position(int32_t milliseconds, int32_t mode) override {
        if (mode == ENGINE_SEEK) {
            player_->seek(milliseconds);
            return 1;
        }
        return mode == ENGINE_TELL ? int32_t(player_->position()) : 0;
    }

    int32_t CLOSED_THISCALL snapshot(int32_t* scratch, void** picture, int32_t) override {
        try {
            if (picture == nullptr || !player_->snapshot(snapshot_)) {
                return 0;
            }
            *picture = snapshot_.data();
            if (scratch != nullptr) {
                *scratch = int32_t(snapshot_.size());
            }
            return 1;
        } catch (...) {
            return 0;
        }
    }

    int32_t CLOSED_THISCALL control(int32_t code, intptr_t a, intptr_t b) override {
        try {
            return controlCode(code, a, b);
        } catch (...) {
            return 0;
        }
    }

  private:
    int32_t controlCode(int32_t code, intptr_t a, intptr_t b) {
        switch (code) {
        case ENGINE_VOLUME:
            player_->setVolume(int(a), int(b));
            return 1;
        case ENGINE_CONTROL_5:
            player_->setRate(int(a));
            return 1;
        case ENGINE_LENGTH_MS:
            return int32_t(player_->length());
        case ENGINE_PICTURE_SIZE:
            return writePictureSize(reinterpret_cast<int32_t*>(a), reinterpret_cast<int32_t*>(b));
        case ENGINE_AT_END:
            return player_->atEnd() ? 1 : 0;
        case ENGINE_QUERY_44:
            return player_->bufferedPercent();
        case ENGINE_PICTURE_52:
        case ENGINE_PICTURE_53:
        case ENGINE_PICTURE_54:
            return setLevel(code, int(a));
        case ENGINE_TIME_DISPLAY:
            player_->setTimeOverlay(a != 0);
            return 1;
        case kFramesDrawnControl:
            return int32_t(player_->framesDrawn());
        case kSoundFramesControl:
            return int32_t(player_->soundFramesWritten());
        case kFramesDroppedControl:
            return int32_t(player_->framesDropped());
        case kSoundIsClockControl:
            return player_->soundIsClock() ? 1 : 0;
        default:
            return 0;
        }
    }

    int32_t writePictureSize(int32_t* width, int32_t* height) {
        int32_t w = 0;
        int32_t h = 0;
        player_->pictureSize(w, h);
        if (width != nullptr) {
            *width = w;
        }
        if (height != nullptr) {
            *height = h;
        }
        return 1;
    }

    int32_t setLevel(int32_t code, int level) {
        standin::PictureLevels levels = player_->levels();
        const int clamped = standin::clampLevel(level);
        if (code == ENGINE_PICTURE_52) {
            levels.brightness = clamped;
        } else if (code == ENGINE_PICTURE_53) {
            levels.contrast = clamped;
        } else {
            levels.saturation = clamped;
        }
        player_->setLevels(levels);
        return 1;
    }

    standin::MediaPlayerHandle player_;
    HWND window_ = nullptr;
    std::vector<uint8_t> snapshot_; // handed out by snapshot, kept until the next one or close
};

} // namespace

extern "C" {

void CLOSED_EXPORT_CALL createEngine(PlaybackEngine** out) {
    if (out == nullptr) {
        return;
    }
    try {
        Engine* engine = new (std::nothrow) Engine;
        if (engine != nullptr && !engine->usable()) {
            delete engine;
            engine = nullptr;
        }
        *out = engine;
    } catch (...) {
        // Leaves *out as it was: the plug-in set it to null.
    }
}

void CLOSED_EXPORT_CALL destroyEngine(PlaybackEngine* engine) {
    try {
        delete static_cast<Engine*>(engine);
    } catch (...) {
    }
}

} // extern "C"
