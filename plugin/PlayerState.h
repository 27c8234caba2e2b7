// Everything the plug-in knows between two calls: one process-wide record.
#pragma once

#include "playlist/Playlist.h"

#include <windows.h>

#include <stdint.h>

class PlaybackEngine;
class MixerControl;
class DvdNavigator;

constexpr size_t kCurrentEntrySize = 512;

struct PlayerState {
    HWND hostWindow = nullptr;
    HWND videoWindow = nullptr;
    HWND fullScreenWindow = nullptr;
    HINSTANCE moduleInstance = nullptr;
    UINT notifyMessage = 0;
    intptr_t barReserve = 0;

    PlaybackEngine* engine = nullptr;
    MixerControl* mixer = nullptr;
    int32_t mixerReady = 0;
    DvdNavigator* dvd = nullptr;

    int32_t mediaOpen = 0;
    int32_t hasVideo = 0;
    int32_t playing = 0;
    int32_t fullScreen = 0;
    int32_t dvdOpen = 0;
    int32_t muted = 0;
    int32_t timeDisplay = 1;
    int32_t autoNext = 1;
    int32_t loopPlaylist = 0;
    int32_t selectionLock = 0;
    int32_t rangeMode = 0;
    uint32_t rangeStart = 0;
    uint32_t rangeEnd = 0;
    int32_t allowContextMenu = 0;
    int32_t allowClickToggle = 0;
    int32_t allowDoubleClickFullScreen = 0;
    int32_t videoWidth = 0;
    int32_t videoHeight = 0;
    int32_t durationMs = 0;
    uint32_t durationSec = 0;
    int32_t pictureLevel52 = 0;
    int32_t pictureLevel53 = 0;
    int32_t pictureLevel54 = 0;
    UINT_PTR monitorTimerId = 0;
    uint32_t lastActivityTime = 0;
    int32_t cursorShowCount = 0;
    int32_t currentIndex = 0;
    int32_t lastIndex = 0;
    char currentEntry[kCurrentEntrySize] = {};
    WNDPROC savedHostWindowProc = nullptr;
    // The host window whose procedure savedHostWindowProc is, while it is subclassed, and the
    // video window the open file or disc renders into and whose monitor timer runs: a later
    // start-up makes a new video window (and may be given another host), and a stop must
    // still reach these.
    HWND subclassedWindow = nullptr;
    HWND mediaWindow = nullptr;
    // Start-ups whose CoInitialize took COM on the host's thread (S_OK or S_FALSE) and that no
    // teardown has undone yet.
    int32_t comInitialisations = 0;
    HMENU contextMenu = nullptr;
    HMENU segmentMenu = nullptr;
    HMENU titleMenu = nullptr;
    HMENU chapterMenu = nullptr;
    HMENU subtitleMenu = nullptr;
    HMENU audioMenu = nullptr;
    Playlist playlist;

    // Generations of what can go away while the host's code runs (see StillCurrent). Each moves
    // when work begins that ends or replaces its thing:
    // - playerGeneration, the player itself: start-up and teardown;
    // - fileGeneration, the open file or the one being opened: a file open, every stop, a move
    //   in the playlist, a restart, DVD mode, teardown;
    // - dvdGeneration, DVD mode: entering and leaving it and everything that stops, but not a
    //   file opened beside it;
    // - listGeneration, the playlist: every VOD_SET_PLAYLIST (which supersedes the open file
    //   only when it opens an entry);
    // - fullScreenGeneration: every full-screen request.
    uint32_t playerGeneration = 0;
    uint32_t listGeneration = 0;
    uint32_t fileGeneration = 0;
    uint32_t dvdGeneration = 0;
    uint32_t fullScreenGeneration = 0;
};

extern PlayerState player;

// Clears what belongs to the media that was open; called by stop and by leaving DVD mode.
void resetPlaybackState();

// Work begins that replaces the open file (an open). DVD mode is not ended by it.
void supersedeFile();
// Work begins that stops whatever is open: a stop, a move in the playlist, a restart, DVD mode.
void supersedeSession();
