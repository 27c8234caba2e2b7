#include "soak_host.h"

#include "soak_actions.h"
#include "soak_report.h"
#include "soak_state.h"
#include "support/error_box.h"

namespace {

using test_process::isErrorBox;

const char kHostClass[] = "QarnvodSoakHost";
constexpr UINT kModalTimerPeriodMs = 10;

LRESULT CALLBACK soakHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kSoakNotifyMessage) {
        ++soak.counts.notifications;
        maybeActInside("a notification", 50);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void DOUBLE_CDECL onLibraryCall(void*, const DoubleCall* call) {
    maybeActInside(double_op_name(call->op), 60);
}

// Most error boxes are closed as soon as they show; the others stay until the modal timer,
// which may act inside their loop first.
LRESULT CALLBACK closeBoxesEarly(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (isErrorBox(window)) {
            ++soak.counts.errorBoxes;
            if (soak.nested.chance(70)) {
                PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK findErrorBox(HWND window, LPARAM found) {
    if (IsWindowVisible(window) && isErrorBox(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Runs in every message loop of the thread: the soak's own, the error box's, the context
// menu's.
void CALLBACK visitModalLoops(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findErrorBox, reinterpret_cast<LPARAM>(&box));
    if (box != nullptr) {
        maybeActInside("the error box", 40);
        if (IsWindow(box)) {
            SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
        }
        return;
    }
    HWND menu = FindWindowA("#32768", nullptr);
    if (menu != nullptr && IsWindowVisible(menu)) {
        ++soak.counts.menus;
        maybeActInside("the context menu", 40);
        EndMenu();
    }
}

} // namespace

HWND createSoakHost() {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = soakHostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<const char*>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kHostClass;
    RegisterClassA(&wc);
    HWND host =
        CreateWindowExA(0, kHostClass, "qarnvod soak host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                        800, 600, nullptr, nullptr, wc.hInstance, nullptr);
    if (host != nullptr) {
        SetWindowsHookExA(WH_CBT, closeBoxesEarly, nullptr, GetCurrentThreadId());
        SetTimer(nullptr, 0, kModalTimerPeriodMs, visitModalLoops);
        soak.control.hook = onLibraryCall;
        soak.control.hookContext = nullptr;
        soak.control.hookOp = DOUBLE_OP_NONE;
    }
    return host;
}

void armLibraryHook(int op) {
    soak.control.hookOp = op;
    soak.control.hookOnCall = 0;
}

void pumpQueued(int limit) {
    MSG msg;
    for (int i = 0; i < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void maybeActInside(const char* where, int percent) {
    if (soak.depth >= kSoakMaxDepth || soak.nestedBudget <= 0 || !soak.nested.chance(percent)) {
        return;
    }
    --soak.nestedBudget;
    ++soak.counts.nested;
    ++soak.depth;
    noteAction("inside %s:", where);
    runAction(soak.nested, true);
    --soak.depth;
}
