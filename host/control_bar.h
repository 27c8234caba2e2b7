// Where the controls of the sample host's control bar go, and the main window's parts: the
// player pane (the plug-in's host window, whose bottom 54 pixels the plug-in leaves to the
// control bar when VOD_INIT is given a bar reserve) and the playlist beside it.
#pragma once

constexpr int kControlBarHeight = 54;

struct BarRect {
    int x, y, width, height;
};

enum BarButton {
    kButtonPlayPause,
    kButtonStop,
    kButtonPrevious,
    kButtonNext,
    kButtonFullScreen,
    kButtonSnapshot,
    kButtonCount,
};

// Widths of the controls with text, measured in the font they are drawn with.
struct ControlBarWidths {
    int buttons[kButtonCount];
    int timeText;
    int volumeLabel;
    int muteBox;
};

// Wide enough for the English labels in the default GUI font.
ControlBarWidths defaultControlBarWidths();

struct ControlBarLayout {
    BarRect bar; // the whole bar
    BarRect seekBar;
    BarRect timeText;
    BarRect status; // the status line; the plug-in draws its open feedback at its left end
    BarRect buttons[kButtonCount];
    BarRect volumeLabel;
    BarRect volumeBar;
    BarRect muteBox;
};

// Top row: seek bar and "mm:ss / mm:ss". Bottom row: the status line from the left, then the
// buttons, the volume and mute controls kept together at the right edge.
ControlBarLayout layoutControlBar(int paneWidth, int paneHeight, const ControlBarWidths& widths);

struct MainLayout {
    BarRect pane;
    BarRect playlistCount; // "n / m" above the list
    BarRect playlist;
};

// The playlist takes a fixed column at the right while the window is wide enough for it and the
// pane's controls; below that the pane takes everything.
MainLayout layoutMainWindow(int clientWidth, int clientHeight);

// The smallest pane that shows every control of the bar unclipped.
int minimumPaneWidth(const ControlBarWidths& widths);
