#include "host/player_ui.h"

#include "host/host_app.h"
#include "host/log.h"
#include "host/playlist_view.h"
#include "host/time_text.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kVolumeSteps = 100; // the volume bar's range; the plug-in takes 0..65535
constexpr char kWindowTitle[] = "qarnvod sample host";

const PluginClient& plugin() {
    return app().plugin;
}

void setCheck(HWND button, bool checked) {
    const WPARAM state = checked ? BST_CHECKED : BST_UNCHECKED;
    if (SendMessageA(button, BM_GETCHECK, 0, 0) != static_cast<LRESULT>(state)) {
        SendMessageA(button, BM_SETCHECK, state, 0);
    }
}

void setEnabled(HWND control, bool enabled) {
    if ((IsWindowEnabled(control) != FALSE) != enabled) {
        EnableWindow(control, enabled ? TRUE : FALSE);
    }
}

// The play/pause button offers what a click would do; the log tells each change. Set only when
// it changes: the 250 ms timer would make it flicker.
void showPlayButton(bool playing) {
    const char* text = playing ? "Pause" : "Play";
    char shown[16] = "";
    GetWindowTextA(app().buttons[kButtonPlayPause], shown, sizeof shown);
    if (std::strcmp(shown, text) != 0) {
        SetWindowTextA(app().buttons[kButtonPlayPause], text);
        hostLog(std::string("button: ") + text);
    }
}

// A file is open, or DVD mode is on (where VOD_IS_OPEN reads 0).
bool somethingOpen() {
    return plugin().call(VOD_IS_OPEN) != 0 || app().dvdMode;
}

bool isPlaying() {
    return app().dvdMode ? app().dvdPlaying : plugin().call(VOD_IS_PLAYING) != 0;
}

std::string fullPath(const std::string& path) {
    char full[MAX_PATH] = "";
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full) : path;
}

// The file name at the end of a display name: a path, or a request such as
// "get?id=7&path=C:\media\a.avi".
std::string shortName(const std::string& displayName) {
    const std::size_t separator = displayName.find_last_of("\\/");
    return separator == std::string::npos ? displayName : displayName.substr(separator + 1);
}

void onOpened(const char* displayName) {
    HostApp& a = app();
    // The name is the plug-in's and valid only during this message: keep a copy.
    const std::string name = shortName(displayName ? displayName : "");
    a.dvdMode = name == "DVD";
    // A disc starts playing on its own, but the player's playing flag stays 0 until the first
    // play request: the host keeps its own account of a disc's state.
    a.dvdPlaying = a.dvdMode;
    SetWindowTextA(a.window, (name + " - " + kWindowTitle).c_str());
    setStatus("opened: " + name);
    // The file is open by now (playback starts after this message returns). A volume set while
    // nothing was open never reached the engine: give it the host's volume for every file.
    setVolume(a.volume);
}

std::string notificationText(WPARAM code, LPARAM value) {
    switch (code) {
    case NOTIFY_OPENED:
        return std::string("opened: ") + (value ? reinterpret_cast<const char*>(value) : "");
    case NOTIFY_ENDED:
        return "ended";
    case NOTIFY_PLAYING:
        return "playing";
    case NOTIFY_PAUSED:
        return "paused";
    case NOTIFY_SEGMENT_RESTARTED:
        return "segment restarted (ends at " + std::to_string(value) + " s)";
    case NOTIFY_FULLSCREEN:
        return value ? "full screen" : "windowed";
    case NOTIFY_DVD_TITLE:
        return "DVD title changed";
    default:
        return "notification " + std::to_string(code);
    }
}

} // namespace

namespace {

// The entry playing, selected in the list, and "n / m" above it.
void syncPlaylist() {
    HostApp& a = app();
    const int count = static_cast<int>(a.entries.size());
    const bool fileOpen = a.playerReady && plugin().call(VOD_IS_OPEN) != 0;
    const int current = fileOpen && count > 0 ? plugin().call(VOD_GET_INDEX) : 0;
    if (current == a.shownEntry) {
        return;
    }
    a.shownEntry = current;
    SendMessageA(a.playlistBox, LB_SETCURSEL, current > 0 ? WPARAM(current - 1) : WPARAM(-1), 0);
    const std::string position = playlistPositionText(current, count);
    SetWindowTextA(a.playlistCount, position.c_str());
    hostLog("playlist: " + position);
}

} // namespace

void setStatus(const std::string& text) {
    HostApp& a = app();
    if (text == a.status) {
        return;
    }
    a.status = text;
    RECT client;
    GetClientRect(a.pane, &client);
    const ControlBarLayout layout = layoutControlBar(client.right, client.bottom, a.barWidths);
    RECT area = {layout.status.x, layout.status.y, layout.status.x + layout.status.width,
                 layout.status.y + layout.status.height};
    InvalidateRect(a.pane, &area, TRUE);
}

void openStartMedia() {
    HostApp& a = app();
    showPlaylist();
    if (a.hasPlaylist) {
        // The plug-in splits the text in place, so it gets a writable copy that the host keeps.
        if (!plugin().callWithText(VOD_SET_PLAYLIST, a.listText.data(), 1)) {
            setStatus("could not open the first entry");
        }
    }
    if (a.options.openDvd) {
        openDvd(a.options.dvdFolder);
    }
    if (!a.hasPlaylist && !a.options.openDvd) {
        setStatus("open files with File > Open (Ctrl+O) or drop them here");
    }
    syncControls();
}

int openFiles(const std::vector<std::string>& files, const char* how) {
    HostApp& a = app();
    if (files.empty()) {
        return 0;
    }
    // A new list text opens only while nothing is open: stop first.
    stop();
    a.entries = files;
    a.listText = makeListText(files);
    a.hasPlaylist = true;
    hostLog(std::string("host: ") + how + " " + std::to_string(files.size()) + " file" +
            (files.size() == 1 ? "" : "s"));
    showPlaylist();
    const int result = plugin().callWithText(VOD_SET_PLAYLIST, a.listText.data(), 1);
    if (!result) {
        setStatus("could not open the first entry");
    }
    syncControls();
    return result;
}

int openFilesFromDialog() {
    std::vector<char> names(32768, '\0');
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = app().window;
    dialog.lpstrFilter = "Media files\0*.avi;*.wav;*.mpg;*.mpeg;*.mp4;*.m4v;*.mp3;*.webm;*.mkv\0"
                         "All files\0*.*\0";
    dialog.lpstrFile = names.data();
    dialog.nMaxFile = static_cast<DWORD>(names.size());
    dialog.lpstrTitle = "Open";
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    hostLog("host: open dialog");
    if (!GetOpenFileNameA(&dialog)) {
        hostLog("host: open dialog closed without files");
        return 0;
    }
    return openFiles(openDialogFiles(names), "opened");
}

void showPlaylist() {
    HostApp& a = app();
    SendMessageA(a.playlistBox, WM_SETREDRAW, FALSE, 0);
    SendMessageA(a.playlistBox, LB_RESETCONTENT, 0, 0);
    for (const std::string& entry : a.entries) {
        SendMessageA(a.playlistBox, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(entryLabel(entry).c_str()));
    }
    SendMessageA(a.playlistBox, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(a.playlistBox, nullptr, TRUE);
    a.shownEntry = -1;
    syncPlaylist();
}

void onPlayerNotification(WPARAM code, LPARAM value) {
    // Sent notifications (opened, ended, DVD title) arrive while the plug-in is in the middle of
    // an operation; calling back into it is allowed, but the state settles only afterwards.
    HostApp& a = app();
    const std::string text = notificationText(code, value);
    if (code != NOTIFY_ENDED || a.lastNotification != NOTIFY_ENDED) {
        hostLog("notify: " + text); // "ended" repeats every half second while at the end
    }
    a.lastNotification = code;
    switch (code) {
    case NOTIFY_OPENED:
        onOpened(reinterpret_cast<const char*>(value));
        break;
    case NOTIFY_PLAYING:
        a.dvdPlaying = a.dvdMode;
        showPlayButton(true);
        setStatus(text);
        break;
    case NOTIFY_PAUSED:
        a.dvdPlaying = false;
        showPlayButton(false);
        setStatus(text);
        break;
    case NOTIFY_FULLSCREEN:
        setCheck(a.buttons[kButtonFullScreen], value != 0);
        setStatus(text);
        break;
    case NOTIFY_DVD_TITLE:
        // A title runs, also one chosen in the disc's menu.
        a.dvdPlaying = a.dvdMode;
        setStatus(text);
        break;
    default:
        setStatus(text);
        break;
    }
    PostMessageA(a.window, kSyncMessage, 0, 0);
}

void syncControls() {
    HostApp& a = app();
    if (!a.playerReady) {
        return;
    }
    const bool fileOpen = plugin().call(VOD_IS_OPEN) != 0;
    const bool hasVideo = plugin().call(VOD_HAS_VIDEO) != 0;
    if (!fileOpen && !hasVideo) {
        a.dvdMode = false; // stopped, from the host or from the context menu
        a.dvdPlaying = false;
    }
    const bool open = fileOpen || a.dvdMode;

    showPlayButton(isPlaying());
    setCheck(a.buttons[kButtonFullScreen], plugin().call(VOD_IS_FULLSCREEN) != 0);
    setCheck(a.muteBox, plugin().call(VOD_IS_MUTED) != 0);
    // The buttons stay enabled: Wine cuts the label of a disabled button short. One that has
    // nothing to act on says so in the status line.

    syncPlaylist();

    const unsigned length = open ? static_cast<unsigned>(plugin().call(VOD_GET_DURATION)) : 0;
    const unsigned position = open ? static_cast<unsigned>(plugin().call(VOD_GET_POSITION, 0)) : 0;
    setEnabled(a.seekBar, open && length > 0);
    if (!a.draggingSeekBar) {
        if (SendMessageA(a.seekBar, TBM_GETRANGEMAX, 0, 0) != static_cast<LRESULT>(length)) {
            SendMessageA(a.seekBar, TBM_SETRANGEMAX, TRUE, static_cast<LPARAM>(length));
        }
        SendMessageA(a.seekBar, TBM_SETPOS, TRUE, static_cast<LPARAM>(position));
        const std::string time = formatPlaybackTime(position, length);
        if (time != a.shownTime) {
            a.shownTime = time;
            SetWindowTextA(a.timeText, time.c_str());
        }
    }
}

int playOrPause() {
    return isPlaying() ? pause() : play();
}

int play() {
    if (somethingOpen()) {
        return plugin().call(VOD_PLAY);
    }
    // After a stop nothing is open: start the current playlist entry (or the disc) again.
    if (app().hasPlaylist) {
        return plugin().call(VOD_RESTART);
    }
    return app().options.openDvd ? openDvd(app().options.dvdFolder) : 0;
}

int pause() {
    return plugin().call(VOD_PAUSE);
}

int stop() {
    // A stop sends no notification of its own (only "windowed", when it leaves full screen).
    const int result = plugin().call(VOD_STOP);
    app().dvdMode = false;
    app().dvdPlaying = false;
    setStatus("stopped");
    syncControls();
    return result;
}

int next() {
    // In DVD mode the same buttons step through the disc's chapters. Menu commands sent to the
    // plug-in's host window (the pane) reach the video window while something is open.
    if (app().dvdMode) {
        SendMessageA(app().pane, WM_COMMAND, VOD_MENU_DVD_NEXT_CHAPTER, 0);
        return 1;
    }
    return plugin().call(VOD_NEXT);
}

int previous() {
    if (app().dvdMode) {
        SendMessageA(app().pane, WM_COMMAND, VOD_MENU_DVD_PREVIOUS_CHAPTER, 0);
        return 1;
    }
    return plugin().call(VOD_PREVIOUS);
}

int selectEntry(int index) {
    return plugin().call(VOD_SELECT, index);
}

int seekTo(unsigned seconds) {
    return plugin().call(VOD_SEEK, static_cast<int>(seconds));
}

int seekBy(int seconds) {
    const int length = plugin().call(VOD_GET_DURATION);
    int target = plugin().call(VOD_GET_POSITION, 0) + seconds;
    target = target < 0 ? 0 : target > length ? length : target;
    hostLog("host: seek to " + std::to_string(target) + " s");
    const int result = seekTo(static_cast<unsigned>(target));
    syncControls();
    return result;
}

int setFullScreen(bool on) {
    return plugin().call(VOD_SET_FULLSCREEN, on ? 1 : 0);
}

int setVolume(int volume) {
    HostApp& a = app();
    a.volume = volume;
    SendMessageA(a.volumeBar, TBM_SETPOS, TRUE, volume * kVolumeSteps / 65535);
    // Both channels alike. The engine takes the volume only while a file is open.
    return plugin().call(VOD_SET_VOLUME, volume, volume);
}

int setMute(bool on) {
    hostLog(on ? "host: mute on" : "host: mute off");
    setCheck(app().muteBox, on);
    return plugin().call(VOD_SET_MUTE, on ? 1 : 0);
}

int openDvd(const std::string& folder) {
    // Success shows only as NOTIFY_OPENED with "DVD"; the command itself always returns 1.
    if (folder.empty()) {
        return plugin().call(VOD_OPEN_DVD, 0);
    }
    const std::string path = fullPath(folder);
    return plugin().callWithText(VOD_OPEN_DVD, path.c_str());
}

int showDvdMenu(bool rootMenu) {
    HostApp& a = app();
    if (!a.dvdMode) {
        return 0;
    }
    const WPARAM command = rootMenu ? VOD_MENU_DVD_ROOT_MENU : VOD_MENU_DVD_TITLE_MENU;
    SendMessageA(a.pane, WM_COMMAND, command, 0);
    // The disc holds still while its menu shows: the button offers to play until a title runs.
    a.dvdPlaying = false;
    syncControls();
    return 1;
}

int chooseDvdSubtitle(int stream) {
    if (!app().dvdMode) {
        return 0;
    }
    SendMessageA(app().pane, WM_COMMAND, VOD_MENU_DVD_SUBTITLE_BASE + WPARAM(stream), 0);
    return 1;
}

int takeSnapshot(const std::string& path) {
    HostApp& a = app();
    std::string file = path;
    if (file.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "snapshot-%03d.bmp", ++a.snapshotCount);
        file = name;
    }
    file = fullPath(file);
    const int saved = plugin().callWithText(VOD_SNAPSHOT, file.c_str());
    setStatus(saved ? "snapshot: " + file : "no snapshot (nothing on screen)");
    return saved;
}

void onSeekBarScroll(int request) {
    HostApp& a = app();
    const unsigned target = static_cast<unsigned>(SendMessageA(a.seekBar, TBM_GETPOS, 0, 0));
    if (request == TB_ENDTRACK) {
        // Every way of moving the thumb (drag, click, keys) ends with TB_ENDTRACK.
        a.draggingSeekBar = false;
        seekTo(target);
        syncControls();
        return;
    }
    // While the thumb moves, show where it is instead of where playback is.
    a.draggingSeekBar = true;
    const unsigned length = static_cast<unsigned>(plugin().call(VOD_GET_DURATION));
    a.shownTime = formatPlaybackTime(target, length);
    SetWindowTextA(a.timeText, a.shownTime.c_str());
}

void onVolumeBarScroll() {
    HostApp& a = app();
    const int step = static_cast<int>(SendMessageA(a.volumeBar, TBM_GETPOS, 0, 0));
    a.volume = step * 65535 / kVolumeSteps;
    plugin().call(VOD_SET_VOLUME, a.volume, a.volume);
}
