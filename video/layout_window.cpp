/*
 * Fits the video window to the container's client area as it is at the call, so a later resize
 * needs another call.
 */
#include "plugin/PlayerState.h"
#include "video/layout.h"
#include "video/video_window.h"

int layoutVideo(intptr_t reserve) {
    HWND container = player.fullScreen ? player.fullScreenWindow : player.hostWindow;
    if (!IsWindow(container) || !IsWindow(player.videoWindow) || !player.hasVideo) {
        SetWindowPos(player.videoWindow, nullptr, 0, 0, player.videoWidth, player.videoHeight,
                     SWP_SHOWWINDOW);
        return 1;
    }
    RECT client = {};
    GetClientRect(container, &client);
    VideoPlacement placement =
        fitVideo(player.videoWidth, player.videoHeight, client.right - client.left,
                 client.bottom - client.top, reserve != 0);
    // The null insert-after handle equals HWND_TOP, so each layout also raises the window above
    // its siblings.
    SetWindowPos(player.videoWindow, nullptr, placement.x, placement.y, placement.width,
                 placement.height, SWP_SHOWWINDOW);
    return 0;
}
