// subfolder_host <path of qarnvod.dll>: a host whose plug-in lies in another folder, loaded as
// the integration guide says: LoadLibraryExA with LOAD_WITH_ALTERED_SEARCH_PATH, so that the five
// libraries are found beside the plug-in. Starts the player in a window and tears it down again.
// Exit code 0 when all of it worked; every step prints a line.
#include <windows.h>

#include <stdio.h>

#include "qarnvod.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: subfolder_host <path of qarnvod.dll>\n");
        return 2;
    }
    HMODULE plain = LoadLibraryA(argv[1]);
    printf("LoadLibraryA: %s (error %lu)\n", plain ? "loaded" : "not loaded",
           plain ? 0 : GetLastError());
    if (plain) {
        FreeLibrary(plain);
    }
    HMODULE plugin = LoadLibraryExA(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    printf("LoadLibraryExA with LOAD_WITH_ALTERED_SEARCH_PATH: %s (error %lu)\n",
           plugin ? "loaded" : "FAILED", plugin ? 0 : GetLastError());
    if (!plugin) {
        return 1;
    }
    auto vod = reinterpret_cast<VodHandleCommandFn>(
        reinterpret_cast<void*>(GetProcAddress(plugin, VOD_EXPORT_NAME)));
    HWND host = CreateWindowExA(0, "STATIC", "subfolder host", WS_POPUP | WS_VISIBLE, 0, 0, 320,
                                240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    const int started = vod && host ? vod(host, VOD_INIT, 0, WM_APP + 1) : 0;
    printf("VOD_INIT: %d\n", started);
    const int tornDown = vod ? vod(nullptr, VOD_TEARDOWN, 0, 0) : 0;
    printf("VOD_TEARDOWN: %d\n", tornDown);
    DestroyWindow(host);
    FreeLibrary(plugin);
    return started == 1 && tornDown == 1 ? 0 : 1;
}
