// The exported entry and the table of commands.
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
#include "video/context_menu.h"
#include "video/fullscreen.h"
#include "video/video_window.h"

#include <string.h>

namespace {

struct CommandArgs {
    HWND hostWindow;
    int32_t param1;
    int32_t param2;
};

using CommandHandler = int (*)(CommandArgs&);

const char* textOf(int32_t param) {
    return reinterpret_cast<const char*>(param);
}
char* writableTextOf(int32_t param) {
    return reinterpret_cast<char*>(param);
}
int32_t addressOf(const void* text) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(text));
}

// The tail shared by VOD_SET_PLAYLIST and VOD_PLAY_FILE.
int openAsCurrentEntry(const char* source, int32_t autoPlay) {
    memset(player.currentEntry, 0, sizeof player.currentEntry);
    if (source) {
        strncpy(player.currentEntry, source, sizeof player.currentEntry - 1);
    }
    if (openMedia(player.currentEntry, autoPlay) == 1) {
        return 0;
    }
    layoutVideo(player.barReserve);
    return 1;
}

int setPlaylist(CommandArgs& args) {
    // A null text counts as an empty one; a text the host may not write is split in a copy.
    player.lastIndex = parseListText(player.playlist, writableTextOf(args.param1), hostMayWrite);
    player.currentIndex = 0;
    return openAsCurrentEntry(player.playlist.at(0), args.param2); // null: an empty text
}

int playFile(CommandArgs& args) {
    return openAsCurrentEntry(textOf(args.param1), args.param2);
}

int seek(CommandArgs& args) {
    uint32_t seconds = static_cast<uint32_t>(args.param1);
    seekTo(seconds > player.durationSec ? 0 : seconds);
    return 1;
}

int getPositionCommand(CommandArgs& args) {
    uint32_t seconds = static_cast<uint32_t>(args.param1);
    getPosition(&seconds);
    return static_cast<int32_t>(seconds);
}

int query44(CommandArgs& args) {
    int32_t result = args.param1;
    queryEngine44(&result);
    return result;
}

int videoSize(CommandArgs&) {
    uint32_t width = static_cast<uint32_t>(player.videoWidth) & 0xFFFF;
    uint32_t height = static_cast<uint32_t>(player.videoHeight) & 0xFFFF;
    return static_cast<int32_t>(width << 16 | height);
}

constexpr int kCommandCount = VOD_LAST_COMMAND - VOD_FIRST_COMMAND + 1;

struct CommandTable {
    CommandHandler handlers[kCommandCount] = {};
    void set(int code, CommandHandler handler) { handlers[code - VOD_FIRST_COMMAND] = handler; }
};

CommandTable makeCommandTable() {
    CommandTable t;
    t.set(VOD_INIT, [](CommandArgs& a) {
        return startPlayer(a.hostWindow, a.param1, static_cast<UINT>(a.param2)) == 0 ? 1 : 0;
    });
    t.set(VOD_SET_PLAYLIST, setPlaylist);
    t.set(VOD_STOP, [](CommandArgs&) { return stopMedia() == 0 ? 1 : 0; });
    t.set(VOD_PAUSE, [](CommandArgs&) { return pauseMedia(), 1; });
    t.set(VOD_SEEK, seek);
    t.set(VOD_SET_RANGE_START, [](CommandArgs& a) {
        player.rangeStart = static_cast<uint32_t>(a.param1);
        return 1;
    });
    t.set(VOD_SET_RANGE_END, [](CommandArgs& a) {
        player.rangeEnd = static_cast<uint32_t>(a.param1);
        return 1;
    });
    t.set(VOD_SET_FULLSCREEN, [](CommandArgs& a) { return setFullScreen(a.param1), 1; });
    t.set(VOD_SET_PICTURE_52, [](CommandArgs& a) { return setPictureLevel52(a.param1), 1; });
    t.set(VOD_SET_VOLUME, [](CommandArgs& a) { return setVolume(a.param1, a.param2), 1; });
    t.set(VOD_SET_CHANNEL, [](CommandArgs& a) { return setChannel(a.param1), 1; });
    t.set(VOD_PLAY, [](CommandArgs&) { return playMedia(), 1; });
    t.set(VOD_RELAYOUT, [](CommandArgs&) { return layoutVideo(player.barReserve), 1; });
    t.set(VOD_GET_WAVE_VOLUME,
          [](CommandArgs& a) { return static_cast<int32_t>(getWaveVolume(&a.param1, &a.param2)); });
    t.set(VOD_RESTART, [](CommandArgs&) { return restartCurrent(), 1; });
    t.set(VOD_GET_PICTURE_52, [](CommandArgs&) { return player.pictureLevel52 + 128; });
    t.set(VOD_IS_PLAYING, [](CommandArgs&) { return static_cast<int>(player.playing); });
    t.set(VOD_IS_OPEN, [](CommandArgs&) { return static_cast<int>(player.mediaOpen); });
    t.set(VOD_QUERY_44, query44);
    t.set(VOD_SET_TIME_DISPLAY, [](CommandArgs& a) { return setTimeDisplay(a.param1), 1; });
    t.set(VOD_IS_FULLSCREEN, [](CommandArgs&) { return static_cast<int>(player.fullScreen); });
    t.set(VOD_LOAD_MENU, [](CommandArgs&) { return loadContextMenu(), 1; });
    t.set(VOD_GET_TIME_DISPLAY, [](CommandArgs&) { return static_cast<int>(player.timeDisplay); });
    t.set(VOD_SET_RANGE_MODE, [](CommandArgs& a) {
        player.rangeMode = a.param1;
        return 1;
    });
    t.set(VOD_SET_MUTE, [](CommandArgs& a) { return setMute(a.param1), 1; });
    t.set(VOD_IS_MUTED, [](CommandArgs&) { return static_cast<int>(player.muted); });
    t.set(VOD_GET_RANGE_MODE, [](CommandArgs&) { return static_cast<int>(player.rangeMode); });
    t.set(VOD_TEARDOWN, [](CommandArgs&) { return stopPlayer(), 1; });
    t.set(VOD_GET_DURATION, [](CommandArgs&) { return static_cast<int>(player.durationSec); });
    t.set(VOD_GET_POSITION, getPositionCommand);
    t.set(VOD_NEXT, [](CommandArgs&) { return nextEntry(); });
    t.set(VOD_PREVIOUS, [](CommandArgs&) { return previousEntry(); });
    t.set(VOD_GET_INDEX, [](CommandArgs&) { return player.currentIndex + 1; });
    t.set(VOD_GET_COUNT, [](CommandArgs&) { return player.lastIndex + 1; });
    t.set(VOD_SET_PICTURE_54, [](CommandArgs& a) { return setPictureLevel54(a.param1), 1; });
    t.set(VOD_SET_PICTURE_53, [](CommandArgs& a) { return setPictureLevel53(a.param1), 1; });
    t.set(VOD_GET_PICTURE_54, [](CommandArgs&) { return player.pictureLevel54 + 128; });
    t.set(VOD_GET_PICTURE_53, [](CommandArgs&) { return player.pictureLevel53 + 128; });
    t.set(VOD_SNAPSHOT, [](CommandArgs& a) { return saveSnapshot(textOf(a.param1)); });
    t.set(VOD_GET_VIDEO_SIZE, videoSize);
    t.set(VOD_SELECT, [](CommandArgs& a) { return selectEntry(a.param1), 1; });
    t.set(VOD_PEEK_NEXT, [](CommandArgs&) { return addressOf(peekNext()); });
    t.set(VOD_PEEK_PREVIOUS, [](CommandArgs&) { return addressOf(peekPrevious()); });
    t.set(VOD_PLAY_FILE, playFile);
    t.set(VOD_SET_AUTO_NEXT, [](CommandArgs& a) {
        player.autoNext = a.param1;
        return 1;
    });
    t.set(VOD_OPEN_DVD, [](CommandArgs& a) { return openDvd(textOf(a.param1)), 1; });
    t.set(VOD_CLOSE, [](CommandArgs&) { return stopMedia(), 1; });
    t.set(VOD_HAS_VIDEO, [](CommandArgs&) { return static_cast<int>(player.hasVideo); });
    t.set(VOD_SET_LOOP, [](CommandArgs& a) {
        player.loopPlaylist = a.param1;
        return 1;
    });
    t.set(VOD_SET_SELECTION_LOCK, [](CommandArgs& a) {
        player.selectionLock = a.param1;
        return 1;
    });
    t.set(VOD_ENGINE_CONTROL_5, [](CommandArgs& a) { return engineControl5(a.param1), 1; });
    t.set(VOD_GET_DBLCLICK_FULLSCREEN,
          [](CommandArgs&) { return static_cast<int>(player.allowDoubleClickFullScreen); });
    t.set(VOD_SET_DBLCLICK_FULLSCREEN, [](CommandArgs& a) {
        player.allowDoubleClickFullScreen = a.param1;
        return 1;
    });
    t.set(VOD_GET_CLICK_TOGGLE,
          [](CommandArgs&) { return static_cast<int>(player.allowClickToggle); });
    t.set(VOD_SET_CLICK_TOGGLE, [](CommandArgs& a) {
        player.allowClickToggle = a.param1;
        return 1;
    });
    t.set(VOD_GET_CONTEXT_MENU,
          [](CommandArgs&) { return static_cast<int>(player.allowContextMenu); });
    t.set(VOD_SET_CONTEXT_MENU, [](CommandArgs& a) {
        player.allowContextMenu = a.param1;
        return 1;
    });
    return t;
}

const CommandTable commandTable = makeCommandTable();

} // namespace

extern "C" int VOD_CDECL vodHandleCommand(void* hostWindow, int command, int param1, int param2) {
    if (command < VOD_FIRST_COMMAND || command > VOD_LAST_COMMAND) {
        return 1;
    }
    CommandHandler handler = commandTable.handlers[command - VOD_FIRST_COMMAND];
    if (!handler) {
        return 1; // 8614 and 8626 have no command
    }
    CommandArgs args = {static_cast<HWND>(hostWindow), param1, param2};
    return handler(args);
}
