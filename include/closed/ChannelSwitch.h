// Tresk.dll: the process-wide audio channel switch. Exports by ordinal only:
//   1 setChannelMode(int32_t mode)  0 left, 1 right, 2 stereo, 3 mixed
// The stand-in adds, for the engine only (the plug-in never calls it):
//   3 getChannelMode()  the mode last set (stereo at load), read by the stand-in engine from the
//     Tresk.dll already loaded in the process.
#pragma once

#include "closed_abi.h"

enum : int32_t { CHANNEL_LEFT = 0, CHANNEL_RIGHT = 1, CHANNEL_STEREO = 2, CHANNEL_MIXED = 3 };

extern "C" {
void CLOSED_EXPORT_CALL setChannelMode(int32_t mode);
int32_t CLOSED_EXPORT_CALL getChannelMode();
}
