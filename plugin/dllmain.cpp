#include "plugin/PlayerState.h"
#include "video/video_window.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    player.moduleInstance = instance;
    if (reason == DLL_PROCESS_DETACH) {
        releaseWindowsForUnload();
    }
    return TRUE;
}
