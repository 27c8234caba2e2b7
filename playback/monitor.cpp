#include "playback/monitor.h"

#include "closed/PlaybackEngine.h"
#include "playback/idle_clock.h"
#include "playback/transport.h"
#include "playlist/navigation.h"
#include "plugin/notify.h"
#include "plugin/PlayerState.h"
#include "plugin/still_current.h"
#include "qarnvod.h"
#include "video/fullscreen.h"

#include <mmsystem.h>

namespace {

constexpr uint32_t kCursorIdleMs = 3000;

// Keeps playback between rangeStart and rangeEnd; a segment from second 0 restarts the entry.
void keepInsideSegment() {
    StillCurrent current(player.fileGeneration);
    if (player.rangeEnd > player.durationSec) {
        player.rangeEnd = player.durationSec;
    }
    uint32_t position = 0;
    getPosition(&position);
    if (!current) {
        return;
    }
    if (player.rangeStart <= position && position < player.rangeEnd) {
        return;
    }
    if (player.rangeStart != 0) {
        seekTo(player.rangeStart);
        return;
    }
    uint32_t end = player.rangeEnd;
    if (!restartCurrent() || !player.mediaOpen) {
        return; // the entry did not open again, or the host took over: nothing to loop
    }
    // The restart's stop cleared the segment.
    player.rangeMode = 1;
    player.rangeStart = 0;
    player.rangeEnd = end;
    notifyHost(NOTIFY_SEGMENT_RESTARTED, static_cast<LPARAM>(end), false);
}

void handleEndOfFile() {
    if (player.dvd) {
        return;
    }
    StillCurrent current(player.fileGeneration);
    int atEnd = isAtEnd();
    if (!current || !atEnd) {
        return;
    }
    if (player.fullScreen) {
        setFullScreen(0);
        if (!current) {
            return;
        }
    }
    notifyHost(NOTIFY_ENDED, 0, true);
    // The host may have stopped or replaced the file meanwhile, or a tick run inside the
    // notification may already have moved on.
    if (current && player.autoNext) {
        nextEntry();
    }
}

} // namespace

void CALLBACK monitorTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    onMonitorTick();
}

void onMonitorTick() {
    if (player.fullScreen &&
        moreThanElapsed(timeGetTime(), player.lastActivityTime, kCursorIdleMs)) {
        setCursorVisible(0);
    }
    if (player.rangeMode) {
        keepInsideSegment();
    } else {
        handleEndOfFile();
    }
}

int isAtEnd() {
    if (player.engine && player.mediaOpen) {
        return player.engine->control(ENGINE_AT_END, 0, 0);
    }
    return 0;
}

void setCursorVisible(int show) {
    if (show == 1) {
        while (player.cursorShowCount < 0) {
            player.cursorShowCount = ShowCursor(TRUE);
        }
        player.lastActivityTime = timeGetTime();
    } else {
        while (player.cursorShowCount >= 0) {
            player.cursorShowCount = ShowCursor(FALSE);
        }
    }
}
