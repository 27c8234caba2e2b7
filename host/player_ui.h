// The host's side of the player: the actions behind its controls (shared with scripts), the
// handling of the plug-in's notifications, and keeping the controls in step with the player.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include <vector>

// Opens what the command line asked for: the playlist, then DVD mode; with nothing asked for,
// the player waits empty.
void openStartMedia();

// A new playlist of the files, its first entry playing; `how` says where they came from, for
// the log ("opened", "dropped"). Returns the plug-in's result.
int openFiles(const std::vector<std::string>& files, const char* how);
// File > Open: the Open dialog, several files at once.
int openFilesFromDialog();
// The playlist beside the pane: the entries, the one playing selected, "n / m" above.
void showPlaylist();

// A notification of the plug-in (wParam = code, lParam = value).
void onPlayerNotification(WPARAM code, LPARAM value);
// Reads the player's state and sets every control from it. Runs on the position timer and after
// notifications, since some changes (a stop, a context-menu choice) come with no notification.
void syncControls();

// Each returns the plug-in's result.
int playOrPause();
int play();
int pause();
int stop();
int next();
int previous();
int selectEntry(int index);
int seekTo(unsigned seconds);
// From the position, held to the start and the length.
int seekBy(int seconds);
int setFullScreen(bool on);
int setVolume(int volume); // 0..65535
int setMute(bool on);
int openDvd(const std::string& folder); // empty: the navigator's default disc
int showDvdMenu(bool rootMenu);
int chooseDvdSubtitle(int stream); // as the context menu's subtitle item does
// An empty path saves snapshot-NNN.bmp in the current folder.
int takeSnapshot(const std::string& path);

// WM_HSCROLL of the seek bar and the volume bar.
void onSeekBarScroll(int request);
void onVolumeBarScroll();

void setStatus(const std::string& text);
