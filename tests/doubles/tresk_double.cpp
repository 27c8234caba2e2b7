// Recording double of Tresk.dll, the audio channel switch.
#include "closed/ChannelSwitch.h"
#include "double_common.h"

extern "C" void CLOSED_EXPORT_CALL setChannelMode(int32_t mode) {
    DOUBLE_ENTER(DOUBLE_SET_CHANNEL_MODE, nullptr, nullptr, mode);
}
