// The exported entry and its commands: the player state's getters and setters answered by the
// entry itself, every other command run as an operation.
#include "qarnvod.h"

#include "dvd/dvd_mode.h"
#include "playback/open.h"
#include "playback/settings.h"
#include "playback/snapshot.h"
#include "playback/transport.h"
#include "playlist/list_text.h"
#include "playlist/navigation.h"
#include "plugin/PlayerState.h"
#include "plugin/host_memory.h"
#include "plugin/startup.h"
#include "plugin/still_current.h"
#include "video/context_menu.h"
#include "video/fullscreen.h"
#include "video/video_window.h"

#include <string.h>

// The arguments of a command that runs an operation.
struct CommandArgs {
    HWND hostWindow;
    int32_t param1;
    int32_t param2;
};

namespace {

const char* textOf(int32_t param) {
    return reinterpret_cast<const char*>(param);
}
char* writableTextOf(int32_t param) {
    return reinterpret_cast<char*>(param);
}
int32_t addressOf(const void* text) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(text));
}

// The tail shared by VOD_SET_PLAYLIST and VOD_PLAY_FILE. An entry to open supersedes what was
// under way on the open file; an empty one opens nothing and changes nothing.
int openAsCurrentEntry(const char* source, int32_t autoPlay) {
    memset(player.currentEntry, 0, sizeof player.currentEntry);
    if (source) {
        strncpy(player.currentEntry, source, sizeof player.currentEntry - 1);
    }
    if (player.currentEntry[0] != '\0') {
        supersedeFile();
    }
    StillCurrent current(player.fileGeneration);
    if (openMedia(player.currentEntry, autoPlay) == 1) {
        return 0;
    }
    if (current) {
        layoutVideo(player.barReserve); // else the host laid out what it opened itself
    }
    return 1;
}

int setPlaylist(int32_t text, int32_t autoPlay) {
    ++player.listGeneration; // ends a failure chain of the old list
    // A null text counts as an empty one; a text the host may not write is split in a copy.
    player.lastIndex = parseListText(player.playlist, writableTextOf(text), hostMayWrite);
    player.currentIndex = 0;
    return openAsCurrentEntry(player.playlist.at(0), autoPlay); // null: an empty text
}

int seek(int32_t param) {
    uint32_t seconds = static_cast<uint32_t>(param);
    seekTo(seconds > player.durationSec ? 0 : seconds);
    return 1;
}

int getPositionCommand(int32_t param) {
    uint32_t seconds = static_cast<uint32_t>(param);
    getPosition(&seconds);
    return static_cast<int32_t>(seconds);
}

int query44(int32_t param) {
    int32_t result = param;
    queryEngine44(&result);
    return result;
}

int videoSize() {
    uint32_t width = static_cast<uint32_t>(player.videoWidth) & 0xFFFF;
    uint32_t height = static_cast<uint32_t>(player.videoHeight) & 0xFFFF;
    return static_cast<int32_t>(width << 16 | height);
}

} // namespace

// The commands that run an operation, and the codes without a command (outside the table,
// 8614 and 8626), which do nothing and return 1. Kept apart from the entry, and given the
// arguments by reference, so that the entry itself needs no more than a jump table: a getter
// then costs little more than the call into the library.
int runOperation(int command, CommandArgs& args) {
    switch (command) {
    case VOD_INIT:
        return startPlayer(args.hostWindow, args.param1, static_cast<UINT>(args.param2)) == 0 ? 1
                                                                                              : 0;
    case VOD_SET_PLAYLIST:
        return setPlaylist(args.param1, args.param2);
    case VOD_STOP:
        return requestStop() == 0 ? 1 : 0;
    case VOD_PAUSE:
        return pauseMedia(), 1;
    case VOD_SEEK:
        return seek(args.param1);
    case VOD_SET_FULLSCREEN:
        return setFullScreen(args.param1), 1;
    case VOD_SET_PICTURE_52:
        return setPictureLevel52(args.param1), 1;
    case VOD_SET_VOLUME:
        return setVolume(args.param1, args.param2), 1;
    case VOD_SET_CHANNEL:
        return setChannel(args.param1), 1;
    case VOD_PLAY:
        return playMedia(), 1;
    case VOD_RELAYOUT:
        return layoutVideo(player.barReserve), 1;
    case VOD_GET_WAVE_VOLUME:
        return static_cast<int32_t>(getWaveVolume(&args.param1, &args.param2));
    case VOD_RESTART:
        return restartCurrent(), 1;
    case VOD_QUERY_44:
        return query44(args.param1);
    case VOD_SET_TIME_DISPLAY:
        return setTimeDisplay(args.param1), 1;
    case VOD_LOAD_MENU:
        return loadContextMenu(), 1;
    case VOD_SET_MUTE:
        return setMute(args.param1), 1;
    case VOD_TEARDOWN:
        return stopPlayer(), 1;
    case VOD_GET_POSITION:
        return getPositionCommand(args.param1);
    case VOD_NEXT:
        return nextEntry();
    case VOD_PREVIOUS:
        return previousEntry();
    case VOD_SET_PICTURE_54:
        return setPictureLevel54(args.param1), 1;
    case VOD_SET_PICTURE_53:
        return setPictureLevel53(args.param1), 1;
    case VOD_SNAPSHOT:
        return saveSnapshot(textOf(args.param1));
    case VOD_GET_VIDEO_SIZE:
        return videoSize();
    case VOD_SELECT:
        return selectEntry(args.param1), 1;
    case VOD_PEEK_NEXT:
        return addressOf(peekNext());
    case VOD_PEEK_PREVIOUS:
        return addressOf(peekPrevious());
    case VOD_PLAY_FILE:
        return openAsCurrentEntry(textOf(args.param1), args.param2);
    case VOD_OPEN_DVD:
        return openDvd(textOf(args.param1)), 1;
    case VOD_CLOSE:
        return requestStop(), 1;
    case VOD_ENGINE_CONTROL_5:
        return engineControl5(args.param1), 1;
    default:
        return 1;
    }
}

// The getters and setters of the player's state, answered at once; every other code goes on to
// runOperation.
extern "C" int VOD_CDECL vodHandleCommand(void* hostWindow, int command, int param1, int param2) {
    switch (command) {
    case VOD_SET_RANGE_START:
        player.rangeStart = static_cast<uint32_t>(param1);
        return 1;
    case VOD_SET_RANGE_END:
        player.rangeEnd = static_cast<uint32_t>(param1);
        return 1;
    case VOD_GET_PICTURE_52:
        return player.pictureLevel52 + 128;
    case VOD_IS_PLAYING:
        return player.playing;
    case VOD_IS_OPEN:
        return player.mediaOpen;
    case VOD_IS_FULLSCREEN:
        return player.fullScreen;
    case VOD_GET_TIME_DISPLAY:
        return player.timeDisplay;
    case VOD_SET_RANGE_MODE:
        player.rangeMode = param1;
        return 1;
    case VOD_IS_MUTED:
        return player.muted;
    case VOD_GET_RANGE_MODE:
        return player.rangeMode;
    case VOD_GET_DURATION:
        return static_cast<int>(player.durationSec);
    case VOD_GET_INDEX:
        return player.currentIndex + 1;
    case VOD_GET_COUNT:
        return player.lastIndex + 1;
    case VOD_GET_PICTURE_54:
        return player.pictureLevel54 + 128;
    case VOD_GET_PICTURE_53:
        // Stored unclamped when nothing is open: the sum wraps as the store did.
        return static_cast<int32_t>(static_cast<uint32_t>(player.pictureLevel53) + 128u);
    case VOD_SET_AUTO_NEXT:
        player.autoNext = param1;
        return 1;
    case VOD_HAS_VIDEO:
        return player.hasVideo;
    case VOD_SET_LOOP:
        player.loopPlaylist = param1;
        return 1;
    case VOD_SET_SELECTION_LOCK:
        player.selectionLock = param1;
        return 1;
    case VOD_GET_DBLCLICK_FULLSCREEN:
        return player.allowDoubleClickFullScreen;
    case VOD_SET_DBLCLICK_FULLSCREEN:
        player.allowDoubleClickFullScreen = param1;
        return 1;
    case VOD_GET_CLICK_TOGGLE:
        return player.allowClickToggle;
    case VOD_SET_CLICK_TOGGLE:
        player.allowClickToggle = param1;
        return 1;
    case VOD_GET_CONTEXT_MENU:
        return player.allowContextMenu;
    case VOD_SET_CONTEXT_MENU:
        player.allowContextMenu = param1;
        return 1;
    default: {
        CommandArgs args = {static_cast<HWND>(hostWindow), param1, param2};
        return runOperation(command, args);
    }
    }
}
