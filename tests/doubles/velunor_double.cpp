// Recording double of Velunor.dll, the mixer control.
#include "closed/MixerControl.h"
#include "double_common.h"

namespace {

class MixerDouble final : public MixerControl {
  public:
    int32_t CLOSED_THISCALL init(HWND window) override {
        DOUBLE_ENTER(DOUBLE_MIXER_INIT, this, nullptr, (intptr_t)window);
        return DOUBLE_RESULT(DOUBLE_MIXER_INIT);
    }
    int32_t CLOSED_THISCALL getVolume(int32_t mixerNumber, int32_t componentType, uint16_t* first,
                                      uint16_t* second) override {
        DOUBLE_ENTER(DOUBLE_MIXER_GET_VOLUME, this, nullptr, mixerNumber, componentType,
                     (intptr_t)first, (intptr_t)second);
        const DoubleControl* c = doubleControl();
        if (c->mixerWritesFirst)
            *first = c->mixerFirst;
        if (c->mixerWritesSecond)
            *second = c->mixerSecond;
        return c->result[DOUBLE_MIXER_GET_VOLUME];
    }
    int32_t CLOSED_THISCALL setMute(int32_t mixerNumber, int32_t componentType,
                                    int32_t on) override {
        DOUBLE_ENTER(DOUBLE_MIXER_SET_MUTE, this, nullptr, mixerNumber, componentType, on);
        return DOUBLE_RESULT(DOUBLE_MIXER_SET_MUTE);
    }
};

// Objects handed out in turn, so that a test can tell a new one from the old, and a released
// one comes back late.
MixerDouble mixers[DOUBLE_POOL_SIZE];
int next;

} // namespace

extern "C" void CLOSED_EXPORT_CALL createMixer(MixerControl** out) {
    DOUBLE_ENTER_AT(sequence, DOUBLE_CREATE_MIXER, nullptr, nullptr, (intptr_t)out);
    if (doubleControl()->mixerPresent) {
        *out = doubleNextObject(mixers, next);
        doubleNoteMade(sequence, *out);
    }
}

extern "C" void CLOSED_EXPORT_CALL destroyMixer(MixerControl* mixer) {
    DOUBLE_ENTER_AT(sequence, DOUBLE_DESTROY_MIXER, nullptr, nullptr, (intptr_t)mixer);
    doubleNoteReleased(sequence, mixer);
}
