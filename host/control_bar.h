// Where the controls of the sample host's control bar go. The plug-in leaves the bottom 54
// pixels of the client area to the host when VOD_INIT is given a bar reserve.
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
ControlBarLayout layoutControlBar(int clientWidth, int clientHeight);
