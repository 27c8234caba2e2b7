/*
 * Routes play, pause, stop, seek and position requests to the disc in DVD mode or to the engine's
 * open file, and tells the host of play and pause. A restart chains stop, open, layout and play.
 * Calls made here can let the host stop or replace the file, so the code goes on after them only
 * while a StillCurrent taken beforehand still holds.
 */
#include "playback/transport.h"

#include "closed/PlaybackEngine.h"
#include "dvd/dvd_mode.h"
#include "playback/open.h"
#include "plugin/guard.h"
#include "plugin/notify.h"
#include "plugin/PlayerState.h"
#include "plugin/still_current.h"
#include "qarnvod.h"
#include "video/fullscreen.h"
#include "video/video_window.h"

int playMedia() {
    // DVD mode without an open disc falls through to the engine's file, unlike in seekTo and
    // getPosition.
    if (player.dvd && player.dvdOpen) {
        player.playing = 1;
        notifyHost(NOTIFY_PLAYING, 0, false);
        return dvdPlay();
    }
    if (player.engine && player.mediaOpen) {
        player.playing = 1;
        notifyHost(NOTIFY_PLAYING, 0, false);
        return player.engine->play() ? 1 : 0;
    }
    return 0;
}

void pauseMedia() {
    if (player.dvd && player.dvdOpen) {
        StillCurrent current(player.dvdGeneration);
        player.playing = 0;
        dvdPause();
        if (current) {
            notifyHost(NOTIFY_PAUSED, 0, false);
        }
        return;
    }
    if (!player.engine || !player.playing) {
        return;
    }
    runGuarded([] {
        StillCurrent current(player.fileGeneration);
        player.engine->pause();
        if (!current) {
            return;
        }
        // Cleared only after the check, so that a file the host opened during the pause keeps its
        // own flag.
        player.playing = 0;
        notifyHost(NOTIFY_PAUSED, 0, false);
    });
}

int stopMedia() {
    if (player.dvd) {
        // A file opened beside DVD mode is closed in the engine too: leaving DVD mode clears
        // its state and its timer, but only the engine can stop its sound.
        const bool fileBeside = player.mediaOpen && player.engine;
        StillCurrent current(player.fileGeneration);
        closeDvd();
        if (fileBeside && current && player.engine) {
            runGuarded([] { player.engine->close(); });
        }
        return 1;
    }
    if (!player.mediaOpen || !player.engine) {
        return 1;
    }
    int result = 1;
    runGuarded([&result] {
        StillCurrent current(player.fileGeneration);
        if (player.fullScreen) {
            setFullScreen(0);
            if (!current) {
                return;
            }
        }
        int32_t closed = player.engine->close();
        if (!current) {
            return; // the host closed, replaced or released the file itself meanwhile
        }
        removeHostSubclass();
        resetPlaybackState();
        // These calls still read mediaWindow and monitorTimerId, so resetPlaybackState has to
        // leave both unchanged.
        KillTimer(player.mediaWindow, player.monitorTimerId);
        ShowWindow(player.mediaWindow, SW_HIDE);
        result = closed == 0 ? 1 : 0;
    });
    return result;
}

int requestStop() {
    supersedeSession();
    return stopMedia();
}

bool restartCurrent() {
    supersedeSession();
    StillCurrent current(player.fileGeneration);
    // The stop has to come first: openMedia only stops a file that is still open and does not open
    // the entry.
    stopMedia();
    if (!current) {
        return false;
    }
    openMedia(player.playlist.at(player.currentIndex), 0);
    if (!current) {
        return false;
    }
    layoutVideo(player.barReserve);
    playMedia();
    // True even when the entry did not open, which is why keepInsideSegment also tests mediaOpen.
    return static_cast<bool>(current);
}

void seekTo(uint32_t seconds) {
    if (player.dvd) {
        dvdSeek(seconds);
        return;
    }
    if (player.engine && player.mediaOpen) {
        // A target outside the range goes to its start: with 10 to 60, second 75 becomes 10, sent
        // as 10000 ms.
        if (seconds > player.rangeEnd || seconds < player.rangeStart) {
            seconds = player.rangeStart;
        }
        player.engine->position(static_cast<int32_t>(seconds * 1000u), ENGINE_SEEK);
    }
}

void getPosition(uint32_t* seconds) {
    if (player.dvd) {
        dvdPositionSeconds(seconds);
        return;
    }
    if (player.engine && player.mediaOpen) {
        *seconds = static_cast<uint32_t>(player.engine->position(0, ENGINE_TELL) / 1000);
    }
}
