#include "plugin/startup.h"

#include "closed/ChannelSwitch.h"
#include "closed/MixerControl.h"
#include "closed/PlaybackEngine.h"
#include "playback/transport.h"
#include "plugin/closed_libraries.h"
#include "plugin/guard.h"
#include "plugin/PlayerState.h"
#include "video/video_window.h"

#include <objbase.h>

int startPlayer(HWND host, intptr_t barReserve, UINT notifyMessage) {
    player.allowContextMenu = 0;
    player.allowClickToggle = 0;
    player.allowDoubleClickFullScreen = 0;
    callSetChannelMode(CHANNEL_STEREO);
    CoInitialize(nullptr);
    callInstallHook();
    if (!player.engine) {
        callCreateEngine(&player.engine);
        if (!player.engine) {
            return 1;
        }
    }
    if (!createVideoWindow(host)) {
        return 1;
    }
    // A new mixer each time; one left from an earlier start-up is not released.
    player.mixer = nullptr;
    callCreateMixer(&player.mixer);
    if (player.mixer) {
        player.mixerReady = player.mixer->init(player.videoWindow);
    }
    if (player.engine->init(player.videoWindow) == 0) {
        return 1;
    }
    player.barReserve = barReserve;
    player.notifyMessage = notifyMessage;
    return 0;
}

void stopPlayer() {
    // One guard for all steps: an exception skips the rest.
    runGuarded([] {
        stopMedia();
        if (player.mixer) {
            callDestroyMixer(player.mixer);
            player.mixer = nullptr;
        }
        if (player.engine) {
            callDestroyEngine(player.engine);
            player.engine = nullptr;
        }
        callRemoveHook();
        CoUninitialize();
    });
}
