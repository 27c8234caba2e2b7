// Recording double of Tamsic.dll, the file-access hook.
#include "closed/FileAccessHook.h"
#include "double_common.h"

extern "C" void CLOSED_EXPORT_CALL installHook() {
    DOUBLE_ENTER(DOUBLE_INSTALL_HOOK, nullptr, nullptr);
}

extern "C" void CLOSED_EXPORT_CALL removeHook() {
    DOUBLE_ENTER(DOUBLE_REMOVE_HOOK, nullptr, nullptr);
}
