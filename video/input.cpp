/*
 * Turns the video window's keys, clicks, timer and menu commands into player actions. Left, double
 * and right clicks each depend on a permission flag in the shared player state, and Space shares
 * the left click's flag. Menu commands with fixed identifiers are handled here, and the rest go on
 * to runRangedCommand.
 */
#include "video/input.h"

#include "dvd/dvd_mode.h"
#include "playback/monitor.h"
#include "playback/settings.h"
#include "playback/transport.h"
#include "plugin/PlayerState.h"
#include "plugin/still_current.h"
#include "qarnvod.h"
#include "video/context_menu.h"
#include "video/fullscreen.h"

namespace {

void showHandCursor() {
    setCursorVisible(1);
    SetCursor(LoadCursor(nullptr, IDC_HAND));
}

// Left click and Space: play or pause.
void clickAction() {
    showHandCursor();
    if (player.playing) {
        pauseMedia();
    } else {
        playMedia();
    }
}

} // namespace

void onVideoPaint() {
    // The engine draws the picture; the paint only validates the update region.
    PAINTSTRUCT paint;
    BeginPaint(player.hostWindow, &paint);
    EndPaint(player.hostWindow, &paint);
}

void onVideoKeyDown(WPARAM key) {
    switch (key) {
    case VK_ESCAPE:
        // Escape only ever leaves full screen; in the normal window it does nothing.
        if (player.engine && player.fullScreen) {
            setFullScreen(0);
        }
        break;
    case VK_INSERT:
        if (player.engine) {
            setTimeDisplay(!player.timeDisplay);
        }
        break;
    case VK_SPACE:
        if (player.allowClickToggle) {
            clickAction();
        }
        break;
    }
}

bool onVideoButtonDown() {
    // When clicks are not allowed, the cursor is left alone too, and false reports the click as
    // unused.
    if (!player.allowClickToggle) {
        return false;
    }
    clickAction();
    return true;
}

void onVideoMouseActivity() {
    showHandCursor();
}

void onVideoDoubleClick() {
    if (!player.allowDoubleClickFullScreen) {
        return;
    }
    // The flag flips even when the request is refused (no picture).
    StillCurrent current(player.fileGeneration);
    player.fullScreen = player.fullScreen ? 0 : 1;
    setFullScreen(player.fullScreen);
    // Switching sends the host messages, and it may open another file or stop from there. Playback
    // then belongs to that later request, so it is not started here.
    if (current) {
        playMedia();
    }
}

void onVideoRightButton(HWND window, LPARAM point) {
    if (!player.allowContextMenu) {
        return;
    }
    // Done even when no menu is loaded.
    setCursorVisible(1);
    if (player.contextMenu) {
        showContextMenu(window, point);
    }
}

void onVideoTimer() {
    onMonitorTick();
}

void onVideoCommand(WPARAM command) {
    // Only the low 16 bits are compared. Playlist identifiers 70000 to 70100 have the low words
    // 4464 to 4564, so no fixed command may use those values.
    switch (LOWORD(command)) {
    case VOD_MENU_PLAY:
        playMedia();
        return;
    case VOD_MENU_FULLSCREEN:
        // Unlike the double click, this leaves the flag to setFullScreen, so a refused request
        // changes nothing.
        setFullScreen(!player.fullScreen);
        return;
    case VOD_MENU_CHANNEL_LEFT:
    case VOD_MENU_CHANNEL_RIGHT:
    case VOD_MENU_CHANNEL_STEREO:
    case VOD_MENU_CHANNEL_MIXED:
        // Passes the distance from the left command, so left is 0. The four identifiers must keep
        // the order of setChannel's numbering.
        setChannel(LOWORD(command) - VOD_MENU_CHANNEL_LEFT);
        return;
    case VOD_MENU_STOP:
        requestStop();
        return;
    case VOD_MENU_TIME_DISPLAY:
        setTimeDisplay(!player.timeDisplay);
        return;
    case VOD_MENU_PAUSE:
        pauseMedia();
        return;
    case VOD_MENU_MUTE:
        setMute(!player.muted);
        return;
    case VOD_MENU_DVD_NEXT_CHAPTER:
    case VOD_MENU_DVD_PREVIOUS_CHAPTER:
    case VOD_MENU_DVD_TITLE_MENU:
    case VOD_MENU_DVD_ROOT_MENU:
        runDvdMenuCommand(LOWORD(command));
        return;
    }
    // Playlist items (from 70000) do not fit in 16 bits: the ranges take the whole value.
    runRangedCommand(static_cast<uint32_t>(command));
}

void onVideoDvdTitleChanged() {
    onDvdTitleChange();
}

void onVideoDvdEnded() {
    onDvdEnd();
}
