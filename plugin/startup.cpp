#include "plugin/startup.h"

#include "closed/ChannelSwitch.h"
#include "closed/MixerControl.h"
#include "closed/PlaybackEngine.h"
#include "playback/transport.h"
#include "plugin/closed_libraries.h"
#include "plugin/guard.h"
#include "plugin/PlayerState.h"
#include "plugin/still_current.h"
#include "video/video_window.h"

#include <objbase.h>

namespace {

// Start-up and teardown are overtaken when the host starts or tears down the player itself, or
// does anything of its own with what is open, while a library runs its code.
struct StillThisPlayer {
    StillCurrent samePlayer{player.playerGeneration};
    StillCurrent sameFile{player.fileGeneration};
    explicit operator bool() const { return samePlayer && sameFile; }
};

// Asks a library for a new object; null when it made none. One made for a start-up that was
// overtaken meanwhile is released again at once (guarded, as every release is), since nobody
// else knows of it.
template <class Object>
Object* created(void (*create)(Object**), void (*destroy)(Object*),
                const StillThisPlayer& current) {
    Object* object = nullptr;
    create(&object);
    if (object && !current) {
        runGuarded([&] { destroy(object); });
        return nullptr;
    }
    return object;
}

// The reference is cleared during the release, so that nothing reached from inside it asks the
// released object. A release that raised leaves the object the player's, as it was before the
// call, unless the host has put another in its place meanwhile. False when it raised.
template <class Object> bool release(Object*& reference, void (*destroy)(Object*)) {
    Object* object = reference;
    if (!object) {
        return true;
    }
    reference = nullptr;
    if (runGuarded([&] { destroy(object); })) {
        return true;
    }
    if (!reference) {
        reference = object;
    }
    return false;
}

} // namespace

// The libraries may run the host's code before they return; a start-up the host overtook fails
// and leaves what the host made.
int startPlayer(HWND host, intptr_t barReserve, UINT notifyMessage) {
    ++player.playerGeneration;
    StillThisPlayer current;
    player.allowContextMenu = 0;
    player.allowClickToggle = 0;
    player.allowDoubleClickFullScreen = 0;
    callSetChannelMode(CHANNEL_STEREO);
    if (!current) {
        return 1;
    }
    // Only what this CoInitialize takes is undone at teardown: a thread already in another
    // apartment (RPC_E_CHANGED_MODE) keeps its COM as the host set it up.
    const HRESULT com = CoInitialize(nullptr);
    if (com == S_OK || com == S_FALSE) {
        ++player.comInitialisations;
    }
    callInstallHook();
    if (!current) {
        return 1;
    }
    if (!player.engine) {
        PlaybackEngine* engine = created(callCreateEngine, callDestroyEngine, current);
        if (!current || !engine) {
            return 1;
        }
        player.engine = engine;
    }
    if (!createVideoWindow(host) || !current) {
        return 1;
    }
    // A new mixer each time; one left from an earlier start-up is not released.
    MixerControl* mixer = created(callCreateMixer, callDestroyMixer, current);
    if (!current) {
        return 1;
    }
    player.mixer = mixer;
    if (mixer) {
        int32_t ready = mixer->init(player.videoWindow);
        if (!current) {
            return 1;
        }
        player.mixerReady = ready;
    }
    int32_t ready = player.engine->init(player.videoWindow);
    if (!current || ready == 0) {
        return 1;
    }
    player.barReserve = barReserve;
    player.notifyMessage = notifyMessage;
    return 0;
}

void stopPlayer() {
    ++player.playerGeneration;
    supersedeSession();
    // The host may start, open or tear down something of its own from inside a release: the
    // teardown then ends there and leaves what the host did.
    StillThisPlayer current;
    // One guard for all steps: an exception skips the rest.
    runGuarded([&] {
        stopMedia();
        if (!current) {
            return;
        }
        if (!release(player.mixer, callDestroyMixer) || !current) {
            return;
        }
        if (!release(player.engine, callDestroyEngine) || !current) {
            return;
        }
        callRemoveHook();
        if (!current) {
            return;
        }
        for (; player.comInitialisations > 0; --player.comInitialisations) {
            CoUninitialize();
        }
    });
}
