/*
 * Computes rectangles for the control bar and the main window from sizes alone, without touching a
 * window. The button row is packed against the right edge, and the status line gets what is left
 * of it. minimumPaneWidth adds up the same widths, so a change to the row's spacing has to be made
 * in both sums and in the placement.
 */
#include "host/control_bar.h"

namespace {

constexpr int kMargin = 8;
constexpr int kGap = 4;
constexpr int kVolumeBarWidth = 100;
// The plug-in's open feedback starts 20 pixels from the left and 20 above the bottom; the
// status line shares that spot, so the feedback shows in place of the status.
constexpr int kStatusLeft = 20;
constexpr int kStatusTopAboveBottom = 20;
constexpr int kMinimumStatusWidth = 120;
constexpr int kPlaylistWidth = 240;
constexpr int kCountHeight = 20;

// With the default widths: buttons 384 plus six gaps 24, then 48 + 100 + 56 and two gaps, 620 in
// all.
int rightGroupWidth(const ControlBarWidths& widths) {
    int total = widths.volumeLabel + kVolumeBarWidth + widths.muteBox + 2 * kGap;
    for (int width : widths.buttons) {
        total += width + kGap;
    }
    return total;
}

} // namespace

ControlBarWidths defaultControlBarWidths() {
    return {{64, 52, 64, 52, 80, 72}, 96, 48, 56};
}

ControlBarLayout layoutControlBar(int paneWidth, int paneHeight, const ControlBarWidths& widths) {
    ControlBarLayout layout{};
    const int top = paneHeight - kControlBarHeight;
    layout.bar = {0, top, paneWidth, kControlBarHeight};

    const int topRow = top + 3;
    layout.timeText = {paneWidth - kMargin - widths.timeText, topRow + 4, widths.timeText, 16};
    layout.seekBar = {kMargin, topRow, layout.timeText.x - kGap - kMargin, 24};

    const int bottomRow = top + 28;
    const int rowHeight = 23;
    // x walks from left to right and ends at the right margin: in a pane of 772 the first button
    // starts at 144 and the mute box ends at 764.
    int x = paneWidth - kMargin - rightGroupWidth(widths);
    for (int i = 0; i < kButtonCount; ++i) {
        layout.buttons[i] = {x, bottomRow, widths.buttons[i], rowHeight};
        x += widths.buttons[i] + kGap;
    }
    layout.volumeLabel = {x, bottomRow + 4, widths.volumeLabel, 16};
    x += widths.volumeLabel + kGap;
    layout.volumeBar = {x, bottomRow, kVolumeBarWidth, rowHeight};
    x += kVolumeBarWidth + kGap;
    layout.muteBox = {x, bottomRow, widths.muteBox, rowHeight};

    const int statusTop = paneHeight - kStatusTopAboveBottom;
    const int statusRight = layout.buttons[0].x - kGap;
    // In a narrow pane the buttons reach over the status line's start; its width then stops at 0
    // instead of going negative.
    layout.status = {kStatusLeft, statusTop,
                     statusRight > kStatusLeft ? statusRight - kStatusLeft : 0,
                     kStatusTopAboveBottom - 2};
    return layout;
}

int minimumPaneWidth(const ControlBarWidths& widths) {
    return kStatusLeft + kMinimumStatusWidth + kGap + rightGroupWidth(widths) + kMargin;
}

MainLayout layoutMainWindow(int clientWidth, int clientHeight) {
    MainLayout layout{};
    // From 480 pixels on there is a playlist: 480 leaves a pane of 240, while 479 gives the pane
    // all 479 and leaves both playlist rectangles zero.
    const bool room = clientWidth >= 2 * kPlaylistWidth;
    const int paneWidth = room ? clientWidth - kPlaylistWidth : clientWidth;
    layout.pane = {0, 0, paneWidth, clientHeight};
    if (room) {
        const int x = paneWidth + kGap;
        const int width = kPlaylistWidth - 2 * kGap;
        layout.playlistCount = {x, kGap, width, kCountHeight};
        layout.playlist = {x, kGap + kCountHeight, width, clientHeight - 2 * kGap - kCountHeight};
    }
    return layout;
}
