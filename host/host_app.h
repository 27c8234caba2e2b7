// The sample host's state: one record for the one main window, as the plug-in has one player.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host/control_bar.h"
#include "host/options.h"
#include "host/plugin_client.h"
#include "host/script.h"

#include <cstddef>
#include <string>
#include <vector>

// The message the plug-in's notifications arrive under (given to VOD_INIT).
constexpr UINT kPlayerNotifyMessage = WM_APP + 1;
// Posted by the host to itself: open what the command line asks for, once the window shows.
constexpr UINT kStartMessage = WM_APP + 2;
// Posted by the host to itself: re-read the player's state after the current operation.
constexpr UINT kSyncMessage = WM_APP + 3;

// Control identifiers stay clear of the plug-in's menu commands (40001..40016,
// 40018..43121, 70000..70100): while something is open the plug-in forwards the host window's
// WM_COMMAND messages to its video window, which would act on those numbers.
enum ControlId {
    kIdPlayPause = 1001,
    kIdStop,
    kIdPrevious,
    kIdNext,
    kIdFullScreen,
    kIdSnapshot,
    kIdSeekBar,
    kIdTimeText,
    kIdVolumeLabel,
    kIdVolumeBar,
    kIdMute,
    kIdPlaylist,
    kIdPlaylistCount,
};

// Commands of the menu bar and the keyboard shortcuts, to the main window.
enum CommandId {
    kIdOpen = 2001,
    kIdExit,
    kIdPlayPauseKey,
    kIdStopCommand,
    kIdSeekBack,
    kIdSeekForward,
    kIdPreviousKey,
    kIdNextKey,
    kIdFullScreenKey,
    kIdMuteKey,
    kIdDvdTitleMenu,
    kIdDvdRootMenu,
};

// Left and Right seek by this much.
constexpr int kSeekStepSeconds = 5;

// Timers of the host window (the plug-in's timers live on its own video window).
enum TimerId {
    kPositionTimer = 1,
    kScriptTimer = 2,
};

struct HostApp {
    HINSTANCE instance = nullptr;
    HWND window = nullptr; // the main window
    HWND pane = nullptr;   // the player pane: the plug-in's host window
    HWND playlistBox = nullptr;
    HWND playlistCount = nullptr;
    ControlBarWidths barWidths = defaultControlBarWidths();
    HWND buttons[kButtonCount] = {};
    HWND seekBar = nullptr;
    HWND timeText = nullptr;
    HWND volumeLabel = nullptr;
    HWND volumeBar = nullptr;
    HWND muteBox = nullptr;
    HFONT font = nullptr;

    PluginClient plugin;
    bool playerReady = false; // VOD_INIT succeeded and VOD_TEARDOWN has not run yet

    HostOptions options;
    std::vector<std::string> entries; // the playlist as the host gave it
    int shownEntry = -1;              // the playlist view's current entry (1 for the first)
    std::vector<char> listText; // the last text given to VOD_SET_PLAYLIST (the plug-in writes it)
    bool hasPlaylist = false;
    bool dvdMode = false;    // the last open was a DVD and nothing has stopped it since
    bool dvdPlaying = false; // in DVD mode: not paused since the disc opened or last played
    std::string status;      // the status line: what the last notification said
    WPARAM lastNotification = ~WPARAM{0}; // its code, to log repeated "ended" once
    std::string shownTime;                // the position text on screen, to skip needless redraws
    bool draggingSeekBar = false;
    int volume = 65535; // 0..65535, given again after every open
    int snapshotCount = 0;

    Script script;
    std::size_t nextStep = 0;
};

HostApp& app();
