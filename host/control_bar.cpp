#include "host/control_bar.h"

namespace {

constexpr int kMargin = 8;
constexpr int kGap = 4;
constexpr int kTimeTextWidth = 96;
constexpr int kButtonWidths[kButtonCount] = {64, 52, 64, 52, 80, 72};
constexpr int kVolumeLabelWidth = 48;
constexpr int kVolumeBarWidth = 100;
constexpr int kMuteBoxWidth = 56;
// The plug-in's open feedback starts 20 pixels from the left and 20 above the bottom; the
// status line shares that spot, so the feedback shows in place of the status.
constexpr int kStatusLeft = 20;
constexpr int kStatusTopAboveBottom = 20;

} // namespace

ControlBarLayout layoutControlBar(int clientWidth, int clientHeight) {
    ControlBarLayout layout{};
    const int top = clientHeight - kControlBarHeight;
    layout.bar = {0, top, clientWidth, kControlBarHeight};

    const int topRow = top + 3;
    layout.timeText = {clientWidth - kMargin - kTimeTextWidth, topRow + 4, kTimeTextWidth, 16};
    layout.seekBar = {kMargin, topRow, layout.timeText.x - kGap - kMargin, 24};

    const int bottomRow = top + 28;
    const int rowHeight = 23;
    int groupWidth = kVolumeLabelWidth + kVolumeBarWidth + kMuteBoxWidth + 2 * kGap;
    for (int width : kButtonWidths) {
        groupWidth += width + kGap;
    }
    int x = clientWidth - kMargin - groupWidth;
    for (int i = 0; i < kButtonCount; ++i) {
        layout.buttons[i] = {x, bottomRow, kButtonWidths[i], rowHeight};
        x += kButtonWidths[i] + kGap;
    }
    layout.volumeLabel = {x, bottomRow + 4, kVolumeLabelWidth, 16};
    x += kVolumeLabelWidth + kGap;
    layout.volumeBar = {x, bottomRow, kVolumeBarWidth, rowHeight};
    x += kVolumeBarWidth + kGap;
    layout.muteBox = {x, bottomRow, kMuteBoxWidth, rowHeight};

    const int statusTop = clientHeight - kStatusTopAboveBottom;
    const int statusRight = layout.buttons[0].x - kGap;
    layout.status = {kStatusLeft, statusTop,
                     statusRight > kStatusLeft ? statusRight - kStatusLeft : 0,
                     kStatusTopAboveBottom - 2};
    return layout;
}
