#include "host/player_ui.h"

#include "host/host_app.h"
#include "host/log.h"
#include "host/time_text.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kVolumeSteps = 100; // the volume bar's range; the plug-in takes 0..65535
constexpr char kWindowTitle[] = "qarnvod sample host";

const PluginClient& plugin() {
    return app().plugin;
}

// Without this, the 250 ms timer would make the controls flicker.
void setTextIfChanged(HWND control, const char* text) {
    char current[64] = "";
    GetWindowTextA(control, current, sizeof current);
    if (std::strcmp(current, text) != 0) {
        SetWindowTextA(control, text);
    }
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

void setStatus(const std::string& text) {
    HostApp& a = app();
    if (text == a.status) {
        return;
    }
    a.status = text;
    RECT client;
    GetClientRect(a.window, &client);
    const ControlBarLayout layout = layoutControlBar(client.right, client.bottom);
    RECT area = {layout.status.x, layout.status.y, layout.status.x + layout.status.width,
                 layout.status.y + layout.status.height};
    InvalidateRect(a.window, &area, TRUE);
}

void openStartMedia() {
    HostApp& a = app();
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
        setStatus("nothing to play: name files or a --playlist on the command line");
    }
    syncControls();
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
        setTextIfChanged(a.buttons[kButtonPlayPause], "Pause");
        setStatus(text);
        break;
    case NOTIFY_PAUSED:
        a.dvdPlaying = false;
        setTextIfChanged(a.buttons[kButtonPlayPause], "Play");
        setStatus(text);
        break;
    case NOTIFY_FULLSCREEN:
        setCheck(a.buttons[kButtonFullScreen], value != 0);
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

    setTextIfChanged(a.buttons[kButtonPlayPause], isPlaying() ? "Pause" : "Play");
    setCheck(a.buttons[kButtonFullScreen], plugin().call(VOD_IS_FULLSCREEN) != 0);
    setCheck(a.muteBox, plugin().call(VOD_IS_MUTED) != 0);
    setEnabled(a.buttons[kButtonStop], open);
    setEnabled(a.buttons[kButtonFullScreen], hasVideo);
    setEnabled(a.buttons[kButtonSnapshot], fileOpen && hasVideo);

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
    // host's own window reach the video window while something is open.
    if (app().dvdMode) {
        SendMessageA(app().window, WM_COMMAND, VOD_MENU_DVD_NEXT_CHAPTER, 0);
        return 1;
    }
    return plugin().call(VOD_NEXT);
}

int previous() {
    if (app().dvdMode) {
        SendMessageA(app().window, WM_COMMAND, VOD_MENU_DVD_PREVIOUS_CHAPTER, 0);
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
    if (!app().dvdMode) {
        return 0;
    }
    const WPARAM command = rootMenu ? VOD_MENU_DVD_ROOT_MENU : VOD_MENU_DVD_TITLE_MENU;
    SendMessageA(app().window, WM_COMMAND, command, 0);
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
