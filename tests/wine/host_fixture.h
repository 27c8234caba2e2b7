// HostTest: a real host for qarnvod.dll under Wine.
//
// Every test gets, in this order: the recording doubles of the five closed libraries loaded from
// bin/doubles-<variant>/ (QARNVOD_DOUBLES = cdecl, stdcall or msvc; cdecl when unset) with their
// control block reset, so that the plug-in's imports bind to them by module name; then a fresh
// qarnvod.dll from bin/; and a visible top-level host window with an 800 x 600 client area.
// Every fault a guard of the plug-in catches that the doubles' script did not raise fails the
// test (plugin/guard_watch.h). TearDown destroys every window of the thread, unregisters the
// plug-in's window classes and unloads the plug-in and the doubles, so the next test in the same
// process starts from nothing.
//
// Notifications (message kNotifyMessage) reaching the host's window procedure are recorded.
// A notification counts as posted when it came out of the thread's message queue (seen by a
// WH_GETMESSAGE hook just before it was dispatched) and as sent otherwise; duringCall says
// whether a fixture call() was running at the time.
#pragma once

#include "double_control.h"
#include "plugin/guard_watch.h"
#include "qarnvod.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <stdint.h>
#include <string>
#include <utility>
#include <vector>

struct Notification {
    int code;         // wParam
    intptr_t value;   // lParam
    std::string text; // NOTIFY_OPENED: copy of the display name lParam pointed to
    bool sent;        // true: SendMessage; false: posted and dispatched from the queue
    bool duringCall;  // a call() of the fixture was running
};

// What the stack-checking thunk saw around one call.
struct StackCheck {
    int32_t espDelta = 0; // stack pointer after the call minus before; 0 when balanced
    uint32_t ebx = 0, esi = 0, edi = 0; // callee-saved registers after the call
    bool balanced() const { return espDelta == 0; }
    bool registersKept() const;
};

// Calls `function` with `args` pushed right to left and ECX = thisPointer, through a thunk that
// compares the stack pointer before and after and checks EBX, ESI and EDI. callerPops: the
// caller removes the arguments (cdecl); false for thiscall/stdcall, where the callee must. The
// stack pointer is restored whatever the callee did, so a wrong convention is reported, not fatal.
intptr_t checkedCall(const void* function, void* thisPointer, const std::vector<intptr_t>& args,
                     bool callerPops, StackCheck* check);

// GetProcAddress as the function type the caller knows the export to have.
template <class Function> Function procAddress(HMODULE module, const char* nameOrOrdinal) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(module, nameOrOrdinal)));
}

// Runs body inside a frame-based OS exception handler. Returns the exception code that stopped
// it (0xE06D7363 for an MSVC throw, 0xC0000005 for an access violation), or 0 when it returned.
// Frames between the handler and the fault are abandoned, not unwound.
DWORD osExceptionFrom(const std::function<void()>& body);

class HostTest : public testing::Test {
  public:
    static constexpr UINT kNotifyMessage = WM_APP + 7;
    static constexpr int kHostWidth = 800;
    static constexpr int kHostHeight = 600;
    static constexpr COLORREF kHostBackground = RGB(255, 255, 255);

  protected:
    void SetUp() override;
    void TearDown() override;

    // ---- The plug-in ----
    // vodHandleCommand(host(), command, p1, p2) through the stack-checking thunk; a call that
    // leaves the stack or a callee-saved register changed fails the test.
    int call(int command, intptr_t p1 = 0, intptr_t p2 = 0);
    // The same with another first argument, as hosts that pass null after VOD_INIT do.
    int callWithWindow(HWND window, int command, intptr_t p1 = 0, intptr_t p2 = 0);
    // VOD_INIT with kNotifyMessage; expects 1.
    bool initPlayer(intptr_t reserve = 0);
    HMODULE plugin() const { return plugin_; }
    const StackCheck& lastStackCheck() const { return lastCheck_; }
    // Everything as between two tests: windows destroyed, plug-in and doubles unloaded, then a
    // new host window (host() changes), doubles reset and a freshly loaded plug-in.
    void reloadPlugin();
    // The two halves of reloadPlugin's module work; unloadModules leaves the host window alone,
    // so use it only while the plug-in has not subclassed it or made children in it.
    void unloadModules();
    void loadModules();
    // Rig self-tests only: make call() go to another cdecl entry.
    void replaceEntry(VodHandleCommandFn entry) { entry_ = entry; }

    // ---- The host window ----
    HWND host() const { return host_; }
    void resizeHost(int clientWidth, int clientHeight);
    // Times the host's own window procedure received `message` (also after a subclass).
    int hostSaw(UINT message) const;
    // wParam and lParam of every WM_COMMAND the host's own window procedure received.
    const std::vector<std::pair<WPARAM, LPARAM>>& hostCommands() const { return hostCommands_; }
    void clearHostCounts() {
        hostCounts_.clear();
        hostCommands_.clear();
    }
    // Runs inside the host's window procedure, after recording, for each notification `code`.
    void onNotification(int code, std::function<void(const Notification&)> handler);
    const std::vector<Notification>& notifications() const { return notifications_; }
    std::vector<Notification> notificationsOf(int code) const;
    void clearNotifications() { notifications_.clear(); }

    // ---- The message loop ----
    // Dispatches everything (timers included) for about ms milliseconds; 0: what is queued now.
    void pump(int ms = 0);
    // Pumps until done() holds (true) or timeoutMs passed (false).
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs);

    // ---- Windows and pixels ----
    // First window of the class among the thread's windows and their children, host first.
    HWND findWindow(const char* className) const;
    HWND videoWindow() const { return findWindow("VODWINDOW"); }
    RECT childRect(HWND window) const;  // in host client coordinates
    COLORREF pixel(int x, int y) const; // host client coordinates, read back through GetDC

    // ---- The context menu ----
    // Right-clicks the video window at (10, 10) and, while the plug-in's context menu is shown,
    // hands its handle to inspect, then closes it. The test must have loaded the menu
    // (VOD_LOAD_MENU) and allowed it (VOD_SET_CONTEXT_MENU 1). False when no menu was shown.
    bool inspectContextMenu(const std::function<void(HMENU)>& inspect);

    // ---- The doubles ----
    DoubleControl& doubles();
    void resetDoubles(); // script back to the defaults, log cleared
    void clearCalls();   // log cleared, script kept
    std::vector<const DoubleCall*> callsTo(int op) const;
    int countOf(int op) const { return static_cast<int>(callsTo(op).size()); }
    const DoubleCall* lastCallTo(int op) const; // null when never called
    // "Brastel.open", ... in call order; only those of one library when given.
    std::vector<std::string> operations(int library = -1) const;
    // Runs fn at the start of op (its onCall-th call only when onCall > 0), inside the double.
    void onDoubleCall(int op, std::function<void(const DoubleCall&)> fn, int onCall = 0);
    // The DVD navigator double sending (or posting) a message to the window given to its init.
    intptr_t navigatorSends(UINT message, bool post = false);
    const std::string& doublesVariant() const { return variant_; }
    HMODULE doubleModule(int library) const { return doubleModules_[library]; }
    std::string binDirectory() const; // bin/, where qarnvod.dll lies

  private:
    static LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK getMessageHookProc(int code, WPARAM removal, LPARAM lParam);
    static void DOUBLE_CDECL doubleHookTrampoline(void* context, const DoubleCall* call);
    static void __cdecl onGuardCaught(void* context, const QarnvodGuardedFault* fault);
    void createHost();
    void destroyThreadWindows();
    void recordNotification(HWND window, WPARAM wParam, LPARAM lParam);
    LRESULT onHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::string variant_;
    HMODULE doubleModules_[DOUBLE_LIBRARY_COUNT] = {};
    HMODULE plugin_ = nullptr;
    VodHandleCommandFn entry_ = nullptr;
    HWND host_ = nullptr;
    HHOOK getMessageHook_ = nullptr;
    int callDepth_ = 0;
    StackCheck lastCheck_;
    MSG lastRetrieved_ = {};
    bool retrievedPending_ = false;
    std::vector<Notification> notifications_;
    std::map<int, std::function<void(const Notification&)>> notificationHandlers_;
    std::map<UINT, int> hostCounts_;
    std::vector<std::pair<WPARAM, LPARAM>> hostCommands_;
    std::function<void(const DoubleCall&)> doubleHook_;
    std::vector<std::string> faultsTheGuardsHid_;
};
