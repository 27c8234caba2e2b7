// Velunor.dll: the mixer control. Exports by ordinal only:
//   1 createMixer(MixerControl** out)  fills *out, or leaves it null
//   2 destroyMixer(MixerControl* mixer)
#pragma once

#include "closed_abi.h"

#include <windows.h>

// Standard mixer-line component types used by the plug-in.
enum : int32_t {
    MIXER_SPEAKERS = 4,      // MIXERLINE_COMPONENTTYPE_DST_SPEAKERS: mute
    MIXER_WAVE_OUT = 0x1008, // MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT: volume
};

class MixerControl {
  public:
    // Non-zero when the mixer can be used.
    virtual int32_t CLOSED_THISCALL init(HWND window) = 0;
    // Fills both 16-bit values with the line's volume (0..65535).
    virtual int32_t CLOSED_THISCALL getVolume(int32_t mixerNumber, int32_t componentType,
                                              uint16_t* first, uint16_t* second) = 0;
    virtual int32_t CLOSED_THISCALL setMute(int32_t mixerNumber, int32_t componentType,
                                            int32_t on) = 0;
};

extern "C" {
void CLOSED_EXPORT_CALL createMixer(MixerControl** out);
void CLOSED_EXPORT_CALL destroyMixer(MixerControl* mixer);
}
