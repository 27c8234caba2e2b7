#include "dvd/dvd_mode.h"

#include "closed/DvdNavigator.h"
#include "dvd/timecode.h"
#include "playback/transport.h"
#include "plugin/closed_libraries.h"
#include "plugin/notify.h"
#include "plugin/PlayerState.h"
#include "qarnvod.h"
#include "video/fullscreen.h"
#include "video/video_window.h"

namespace {

const char kDvdDisplayName[] = "DVD";

bool lowByteSet(int32_t result) {
    return (result & 0xFF) != 0;
}

uint32_t totalSeconds() {
    DvdTimeCode total = {};
    return timeCodeSeconds(*player.dvd->totalTime(&total));
}

} // namespace

int openDvd(const char* path) {
    stopMedia();
    callCreateDvd(&player.dvd);
    if (!player.dvd) {
        return 0;
    }
    if (!lowByteSet(player.dvd->init(player.videoWindow))) {
        return 0; // the object stays until the next stop releases it
    }
    if (path && path[0] != '\0') {
        player.dvd->setPath(path);
    }
    player.dvd->play();
    DvdVideoAttributes attributes = {};
    if (!lowByteSet(player.dvd->getVideoAttributes(&attributes))) {
        stopMedia();
        return 0;
    }
    installHostSubclass();
    player.dvd->fillTitleMenu(player.titleMenu);
    player.dvd->fillChapterMenu(player.chapterMenu, 2);
    player.videoWidth = static_cast<int32_t>(attributes.words[DVD_ATTR_WIDTH_WORD]);
    player.videoHeight = static_cast<int32_t>(attributes.words[DVD_ATTR_HEIGHT_WORD]);
    player.durationSec = totalSeconds();
    uint32_t generation = ++player.openGeneration;
    notifyHost(NOTIFY_OPENED, reinterpret_cast<LPARAM>(kDvdDisplayName), true);
    if (!player.dvd || player.openGeneration != generation) {
        return 0; // the host left DVD mode while it handled the notification
    }
    player.hasVideo = 1;
    player.dvdOpen = 1;
    layoutVideo(player.barReserve);
    return 1;
}

void closeDvd() {
    if (player.fullScreen) {
        setFullScreen(0);
    }
    if (player.dvd) {
        KillTimer(player.videoWindow, player.monitorTimerId);
        ShowWindow(player.videoWindow, SW_HIDE);
        DvdNavigator* dvd = player.dvd;
        // Cleared before the release so that nothing reached from here asks a released object.
        player.dvd = nullptr;
        callDestroyDvd(dvd);
        resetPlaybackState();
    }
    removeHostSubclass();
}

void onDvdTitleChange() {
    if (!player.dvd) {
        return;
    }
    player.durationSec = totalSeconds();
    notifyHost(NOTIFY_DVD_TITLE, 0, true);
    if (player.dvd) {
        player.dvd->fillSubtitleMenu(player.subtitleMenu);
        player.dvd->fillAudioMenu(player.audioMenu);
    }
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
    DvdTimeCode total = {};
    uint8_t frames = player.dvd->totalTime(&total)->frames;
    player.dvd->playAtTime(timeCodeAt(seconds, frames));
}

uint32_t dvdPositionSeconds() {
    return timeCodeSeconds(*player.dvd->currentTime());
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
