// PluginHost: a host application for qarnvod.dll with the real stand-ins of the closed libraries.
//
// The test program lives in bin/ beside qarnvod.dll and the stand-ins, so the plug-in's imports
// bind to those (SetUp checks it). Every test gets a visible top-level host window with an
// 800 x 600 client area and a freshly loaded plug-in; TearDown tears the player down (VOD_TEARDOWN
// when VOD_INIT was made), destroys the windows and unloads the plug-in and the libraries.
//
// Notifications reaching the host's window procedure are recorded, with whether they were posted
// (taken from the thread's queue, as a WH_GETMESSAGE hook sees) or sent.
#pragma once

#include "pictures.h"
#include "qarnvod.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <stdint.h>
#include <string>
#include <vector>

struct Notification {
    int code;
    intptr_t value;
    std::string text; // NOTIFY_OPENED: the display name
    bool sent;
    DWORD tick; // GetTickCount when it arrived
};

// The DVD navigation submenus of the context menu as the user sees them in the popup.
struct DvdMenuItems {
    bool popupSeen = false;
    std::vector<std::string> titles;
    std::vector<std::string> chapters;
    std::vector<std::string> subtitles;
    std::vector<std::string> audio;
};

class PluginHost : public testing::Test {
  public:
    static constexpr UINT kNotifyMessage = WM_APP + 9;
    static constexpr int kHostWidth = 800;
    static constexpr int kHostHeight = 600;

  protected:
    void SetUp() override;
    void TearDown() override;
    // Where the plug-in and the stand-ins are loaded from: bin/, unless a test keeps copies of
    // its own (with settings beside them).
    virtual std::string pluginFolder() const;

    int call(int command, intptr_t p1 = 0, intptr_t p2 = 0);
    int callText(int command, const std::string& text, intptr_t p2 = 0) {
        return call(command, reinterpret_cast<intptr_t>(text.c_str()), p2);
    }
    // VOD_INIT without bar reserve, notifications as kNotifyMessage; expects 1.
    void initPlayer();

    HWND host() const { return host_; }
    HWND videoWindow() const;
    // The video window's client area in screen coordinates.
    RECT videoScreenRect() const;

    const std::vector<Notification>& notifications() const { return notifications_; }
    std::vector<Notification> notificationsOf(int code) const;
    // Runs inside the host's window procedure when notification `code` arrives.
    void onNotification(int code, std::function<void(const Notification&)> handler);

    void pump(int ms);
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs);
    // Waits for the n-th notification of `code` (1 = the first).
    bool waitForNotification(int code, int timeoutMs, size_t n = 1);
    // Pumps until the video window shows one whole frame for which `wanted` holds, for at most
    // timeoutMs; returns the last picture read (check it: it is what the host saw by then).
    e2e::QuadrantReading
    waitForPicture(const std::function<bool(const e2e::QuadrantReading&)>& wanted,
                   int timeoutMs = 5000);
    // Pumps until the video window has shown the same whole frame for steadyMs, for at most
    // timeoutMs; returns that picture, or the last one read.
    e2e::QuadrantReading waitForSteadyPicture(int steadyMs, int timeoutMs = 5000);

    // Opens the context menu with a right click on the video window and reads the DVD title,
    // chapter, subtitle and audio submenus from the popup while it is open, then closes it.
    DvdMenuItems readDvdMenusFromPopup();

  private:
    static LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK getMessageHookProc(int code, WPARAM removal, LPARAM lParam);
    static void CALLBACK popupTimerProc(HWND, UINT, UINT_PTR timer, DWORD);
    void record(HWND window, WPARAM wParam, LPARAM lParam);

    HMODULE plugin_ = nullptr;
    VodHandleCommandFn entry_ = nullptr;
    HWND host_ = nullptr;
    HHOOK hook_ = nullptr;
    bool initialised_ = false;
    MSG lastRetrieved_ = {};
    bool retrievedPending_ = false;
    std::vector<Notification> notifications_;
    std::map<int, std::function<void(const Notification&)>> handlers_;
};

// The folder of the test program (bin/), without a trailing separator.
std::string programFolder();
