#include "plugin/PlayerState.h"
#include "video/video_window.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    player.moduleInstance = instance;
    // reserved is set when the process is ending: the host's own state is already going, and
    // the system takes the windows with the process. Only a real unload clears up after itself.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        releaseWindowsForUnload();
    }
    return TRUE;
}
