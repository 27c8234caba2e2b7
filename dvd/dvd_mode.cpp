#include "dvd/dvd_mode.h"

#include "closed/DvdNavigator.h"
#include "dvd/timecode.h"
#include "playback/transport.h"
#include "plugin/closed_libraries.h"
#include "plugin/notify.h"
#include "plugin/PlayerState.h"
#include "plugin/still_current.h"
#include "qarnvod.h"
#include "video/fullscreen.h"
#include "video/video_window.h"

namespace {

const char kDvdDisplayName[] = "DVD";

bool lowByteSet(int32_t result) {
    return (result & 0xFF) != 0;
}

uint32_t totalSeconds(DvdNavigator* dvd) {
    DvdTimeCode total = {};
    return timeCodeSeconds(*dvd->totalTime(&total));
}

} // namespace

// Every step after a call into the navigator or to the host goes on only while DVD mode is still
// the one being entered: a stop, a teardown, a move in the playlist or another disc ends it, a
// file the host opens beside it does not.
int openDvd(const char* path) {
    supersedeSession();
    StillCurrent sameWork(player.fileGeneration);
    stopMedia();
    if (!sameWork) {
        return 0; // the host took over while what was open stopped
    }
    StillCurrent current(player.dvdGeneration);
    DvdNavigator* dvd = nullptr;
    callCreateDvd(&dvd);
    if (!current) {
        if (dvd) {
            callDestroyDvd(dvd); // made for an open the host replaced: nobody else knows of it
        }
        return 0;
    }
    if (!dvd) {
        return 0;
    }
    player.dvd = dvd;
    player.mediaWindow = player.videoWindow;
    int32_t ready = dvd->init(player.mediaWindow);
    if (!current || !lowByteSet(ready)) {
        return 0; // a refusing navigator stays until the next stop releases it
    }
    if (path && path[0] != '\0') {
        dvd->setPath(path);
        if (!current) {
            return 0;
        }
    }
    dvd->play();
    if (!current) {
        return 0;
    }
    DvdVideoAttributes attributes = {};
    int32_t filled = dvd->getVideoAttributes(&attributes);
    if (!current) {
        return 0;
    }
    if (!lowByteSet(filled)) {
        stopMedia();
        return 0;
    }
    installHostSubclass();
    dvd->fillTitleMenu(player.titleMenu);
    if (!current) {
        return 0;
    }
    dvd->fillChapterMenu(player.chapterMenu, 2);
    if (!current) {
        return 0;
    }
    player.videoWidth = static_cast<int32_t>(attributes.words[DVD_ATTR_WIDTH_WORD]);
    player.videoHeight = static_cast<int32_t>(attributes.words[DVD_ATTR_HEIGHT_WORD]);
    uint32_t seconds = totalSeconds(dvd);
    if (!current) {
        return 0;
    }
    player.durationSec = seconds;
    notifyHost(NOTIFY_OPENED, reinterpret_cast<LPARAM>(kDvdDisplayName), true);
    if (!current) {
        return 0; // the host left DVD mode while it handled the notification
    }
    player.hasVideo = 1;
    player.dvdOpen = 1;
    layoutVideo(player.barReserve);
    return 1;
}

void closeDvd() {
    // Part of a stop: once the host has done something of its own meanwhile, the stop is over.
    StillCurrent current(player.fileGeneration);
    if (player.fullScreen) {
        setFullScreen(0);
        if (!current) {
            return;
        }
    }
    DvdNavigator* dvd = player.dvd;
    if (dvd) {
        KillTimer(player.mediaWindow, player.monitorTimerId);
        ShowWindow(player.mediaWindow, SW_HIDE);
        // DVD mode is over before the release: whatever the release runs (the host's code
        // included) finds no navigator, the player's state reset and its own window procedure.
        player.dvd = nullptr;
        resetPlaybackState();
        ++player.dvdGeneration;
    }
    removeHostSubclass();
    if (dvd) {
        callDestroyDvd(dvd);
    }
}

void onDvdTitleChange() {
    DvdNavigator* dvd = player.dvd;
    if (!dvd) {
        return;
    }
    StillCurrent current(player.dvdGeneration);
    uint32_t seconds = totalSeconds(dvd);
    if (!current) {
        return;
    }
    player.durationSec = seconds;
    notifyHost(NOTIFY_DVD_TITLE, 0, true);
    if (!current) {
        return;
    }
    dvd->fillSubtitleMenu(player.subtitleMenu);
    if (!current) {
        return;
    }
    dvd->fillAudioMenu(player.audioMenu);
}

void onDvdEnd() {
    notifyHost(NOTIFY_ENDED, 0, false);
}

int dvdPlay() {
    return player.dvd->play() ? 1 : 0;
}

void dvdPause() {
    player.dvd->pause();
}

void dvdSeek(uint32_t seconds) {
    DvdNavigator* dvd = player.dvd;
    StillCurrent current(player.dvdGeneration);
    DvdTimeCode total = {};
    uint8_t frames = dvd->totalTime(&total)->frames;
    if (current) {
        dvd->playAtTime(timeCodeAt(seconds, frames));
    }
}

void dvdPositionSeconds(uint32_t* seconds) {
    StillCurrent current(player.dvdGeneration);
    const DvdTimeCode* now = player.dvd->currentTime();
    // The time code belongs to the navigator: read at once, and only while it still exists.
    if (current) {
        *seconds = timeCodeSeconds(*now);
    }
}

void runDvdMenuCommand(uint32_t command) {
    if (!player.dvd) {
        return;
    }
    switch (command) {
    case VOD_MENU_DVD_NEXT_CHAPTER:
        player.dvd->nextChapter();
        break;
    case VOD_MENU_DVD_PREVIOUS_CHAPTER:
        player.dvd->previousChapter();
        break;
    case VOD_MENU_DVD_TITLE_MENU:
        player.dvd->showTitleMenu();
        break;
    case VOD_MENU_DVD_ROOT_MENU:
        player.dvd->showRootMenu();
        break;
    }
}

void dvdPlayTitle(int32_t index) {
    if (player.dvd) {
        player.dvd->playTitle(index, 1);
    }
}

void dvdPlayChapter(int32_t index) {
    if (player.dvd) {
        player.dvd->playChapter(index);
    }
}

void dvdSelectSubtitle(int32_t index) {
    if (player.dvd) {
        player.dvd->selectSubtitle(index);
    }
}

void dvdSelectAudio(int32_t index) {
    if (player.dvd) {
        player.dvd->selectAudio(index);
    }
}
