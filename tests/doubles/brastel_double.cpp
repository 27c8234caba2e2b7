// Recording double of Brastel.dll, the playback engine.
#include "closed/PlaybackEngine.h"
#include "double_common.h"

namespace {

int32_t openResultFor(const DoubleControl* c, const char* path) {
    for (const DoubleOpenResult& entry : c->openResults) {
        if (entry.path[0] == 0 || path == nullptr)
            continue;
        int i = 0;
        while (entry.path[i] != 0 && entry.path[i] == path[i])
            ++i;
        if (entry.path[i] == path[i])
            return entry.result;
    }
    return c->result[DOUBLE_ENGINE_OPEN];
}

int32_t controlResult(const DoubleControl* c, int32_t code, intptr_t a, intptr_t b) {
    switch (code) {
    case ENGINE_LENGTH_MS:
        return c->lengthMs;
    case ENGINE_PICTURE_SIZE:
        if (c->writePictureSize) {
            *reinterpret_cast<int32_t*>(a) = c->pictureWidth;
            *reinterpret_cast<int32_t*>(b) = c->pictureHeight;
        }
        return c->result[DOUBLE_ENGINE_CONTROL];
    case ENGINE_AT_END:
        return c->atEnd;
    case ENGINE_QUERY_44:
        return c->query44;
    default:
        return c->result[DOUBLE_ENGINE_CONTROL];
    }
}

class EngineDouble final : public PlaybackEngine {
  public:
    int32_t CLOSED_THISCALL init(HWND videoWindow) override {
        DOUBLE_ENTER(DOUBLE_ENGINE_INIT, this, nullptr, (intptr_t)videoWindow);
        return DOUBLE_RESULT(DOUBLE_ENGINE_INIT);
    }
    int32_t CLOSED_THISCALL open(HWND videoWindow, const char* path, int32_t reserved1,
                                 int32_t reserved2) override {
        DOUBLE_ENTER(DOUBLE_ENGINE_OPEN, this, path, (intptr_t)videoWindow, (intptr_t)path,
                     reserved1, reserved2);
        return openResultFor(doubleControl(), path);
    }
    int32_t CLOSED_THISCALL play() override {
        DOUBLE_ENTER(DOUBLE_ENGINE_PLAY, this, nullptr);
        return DOUBLE_RESULT(DOUBLE_ENGINE_PLAY);
    }
    int32_t CLOSED_THISCALL pause() override {
        DOUBLE_ENTER(DOUBLE_ENGINE_PAUSE, this, nullptr);
        return DOUBLE_RESULT(DOUBLE_ENGINE_PAUSE);
    }
    int32_t CLOSED_THISCALL close() override {
        DOUBLE_ENTER(DOUBLE_ENGINE_CLOSE, this, nullptr);
        return DOUBLE_RESULT(DOUBLE_ENGINE_CLOSE);
    }
    int32_t CLOSED_THISCALL position(int32_t milliseconds, int32_t mode) override {
        DOUBLE_ENTER(DOUBLE_ENGINE_POSITION, this, nullptr, milliseconds, mode);
        if (mode == ENGINE_TELL)
            return doubleControl()->positionMs;
        return DOUBLE_RESULT(DOUBLE_ENGINE_POSITION);
    }
    int32_t CLOSED_THISCALL snapshot(int32_t* scratch, void** picture, int32_t reserved) override {
        DOUBLE_ENTER(DOUBLE_ENGINE_SNAPSHOT, this, nullptr, (intptr_t)scratch, (intptr_t)picture,
                     reserved);
        const DoubleControl* c = doubleControl();
        if (c->setSnapshot)
            *picture = c->snapshotPicture;
        return c->result[DOUBLE_ENGINE_SNAPSHOT];
    }
    int32_t CLOSED_THISCALL control(int32_t code, intptr_t a, intptr_t b) override {
        DOUBLE_ENTER(DOUBLE_ENGINE_CONTROL, this, nullptr, code, a, b);
        return controlResult(doubleControl(), code, a, b);
    }
};

// Objects handed out in turn, so that a test can tell a new one from the old, and a released
// one comes back late.
EngineDouble engines[DOUBLE_POOL_SIZE];
int next;

} // namespace

extern "C" void CLOSED_EXPORT_CALL createEngine(PlaybackEngine** out) {
    DOUBLE_ENTER_AT(sequence, DOUBLE_CREATE_ENGINE, nullptr, nullptr, (intptr_t)out);
    if (doubleControl()->engineCreated) {
        *out = doubleNextObject(engines, next);
        doubleNoteMade(sequence, *out);
    }
}

extern "C" void CLOSED_EXPORT_CALL destroyEngine(PlaybackEngine* engine) {
    DOUBLE_ENTER_AT(sequence, DOUBLE_DESTROY_ENGINE, nullptr, nullptr, (intptr_t)engine);
    doubleNoteReleased(sequence, engine);
}
