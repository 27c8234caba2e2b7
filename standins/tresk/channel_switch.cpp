// Tresk.dll stand-in: keeps the process-wide channel mode; the engine reads it through
// getChannelMode (ordinal 3) each time it prepares sound.
#include "ChannelSwitch.h"

#include <windows.h>

namespace {

volatile LONG mode = CHANNEL_STEREO;

} // namespace

extern "C" {

void CLOSED_EXPORT_CALL setChannelMode(int32_t newMode) {
    InterlockedExchange(&mode, newMode);
}

int32_t CLOSED_EXPORT_CALL getChannelMode() {
    return InterlockedCompareExchange(&mode, 0, 0);
}

} // extern "C"
