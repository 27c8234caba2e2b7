#include "playback/transport.h"

#include "closed/PlaybackEngine.h"
#include "dvd/dvd_mode.h"
#include "playback/open.h"
#include "plugin/guard.h"
#include "plugin/notify.h"
#include "plugin/PlayerState.h"
#include "qarnvod.h"
#include "video/fullscreen.h"
#include "video/video_window.h"

int playMedia() {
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
        player.playing = 0;
        dvdPause();
        notifyHost(NOTIFY_PAUSED, 0, false);
        return;
    }
    if (!player.engine || !player.playing) {
        return;
    }
    runGuarded([] {
        player.engine->pause();
        player.playing = 0;
        notifyHost(NOTIFY_PAUSED, 0, false);
    });
}

int stopMedia() {
    if (player.dvd) {
        closeDvd();
        return 1;
    }
    if (!player.mediaOpen || !player.engine) {
        return 1;
    }
    int result = 1;
    runGuarded([&result] {
        if (player.fullScreen) {
            setFullScreen(0);
        }
        if (!player.engine) {
            return; // released while leaving full screen
        }
        int32_t closed = player.engine->close();
        removeHostSubclass();
        resetPlaybackState();
        KillTimer(player.videoWindow, player.monitorTimerId);
        ShowWindow(player.videoWindow, SW_HIDE);
        result = closed == 0 ? 1 : 0;
    });
    return result;
}

void restartCurrent() {
    stopMedia();
    openMedia(player.playlist.at(player.currentIndex), 0);
    layoutVideo(player.barReserve);
    playMedia();
}

void seekTo(uint32_t seconds) {
    if (player.dvd) {
        dvdSeek(seconds);
        return;
    }
    if (player.engine && player.mediaOpen) {
        if (seconds > player.rangeEnd || seconds < player.rangeStart) {
            seconds = player.rangeStart;
        }
        player.engine->position(static_cast<int32_t>(seconds * 1000u), ENGINE_SEEK);
    }
}

void getPosition(uint32_t* seconds) {
    if (player.dvd) {
        *seconds = dvdPositionSeconds();
        return;
    }
    if (player.engine && player.mediaOpen) {
        *seconds = static_cast<uint32_t>(player.engine->position(0, ENGINE_TELL) / 1000);
    }
}
