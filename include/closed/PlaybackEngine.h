// Brastel.dll: the playback engine. Exports by ordinal only:
//   1 createEngine(PlaybackEngine** out)  fills *out, or leaves it null
//   2 destroyEngine(PlaybackEngine* engine)
#pragma once

#include "closed_abi.h"

#include <windows.h>

// Codes of PlaybackEngine::control.
enum EngineControl : int32_t {
    ENGINE_VOLUME = 4,        // a, b = volume values 0..100
    ENGINE_CONTROL_5 = 5,     // a = host's value (stand-in: playback rate in percent)
    ENGINE_LENGTH_MS = 19,    // result = length in milliseconds
    ENGINE_PICTURE_SIZE = 22, // a = int32_t* width, b = int32_t* height
    ENGINE_AT_END = 32,       // result non-zero once playback reached the end
    ENGINE_QUERY_44 = 44,     // result returned to the host (stand-in: buffering percentage)
    ENGINE_PICTURE_52 = 52,   // a = level -128..127 (stand-in: brightness)
    ENGINE_PICTURE_53 = 53,   // a = level -128..127 (stand-in: contrast)
    ENGINE_PICTURE_54 = 54,   // a = level -128..127 (stand-in: saturation)
    ENGINE_TIME_DISPLAY = 55, // a = on/off, b = 1
};

// Modes of PlaybackEngine::position.
enum EnginePositionMode : int32_t {
    ENGINE_SEEK = 0, // seek to the milliseconds given
    ENGINE_TELL = 1, // return the current position in milliseconds
};

class PlaybackEngine {
  public:
    virtual int32_t CLOSED_THISCALL init(HWND videoWindow) = 0;
    // Returns non-zero when opened; renders into videoWindow.
    virtual int32_t CLOSED_THISCALL open(HWND videoWindow, const char* path, int32_t reserved1,
                                         int32_t reserved2) = 0;
    virtual int32_t CLOSED_THISCALL play() = 0;
    virtual int32_t CLOSED_THISCALL pause() = 0;
    virtual int32_t CLOSED_THISCALL close() = 0;
    virtual int32_t CLOSED_THISCALL position(int32_t milliseconds, int32_t mode) = 0;
    // Sets *picture to a packed DIB of the frame on screen, owned by the engine until the next
    // snapshot or close, or leaves it null. *scratch is not read by the caller.
    virtual int32_t CLOSED_THISCALL snapshot(int32_t* scratch, void** picture,
                                             int32_t reserved) = 0;
    virtual int32_t CLOSED_THISCALL control(int32_t code, intptr_t a, intptr_t b) = 0;
};

extern "C" {
void CLOSED_EXPORT_CALL createEngine(PlaybackEngine** out);
void CLOSED_EXPORT_CALL destroyEngine(PlaybackEngine* engine);
}
