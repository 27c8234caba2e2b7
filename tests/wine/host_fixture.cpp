#include "host_fixture.h"

#include "plugin/guard_watch.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- Stack-checking thunk ----------------------------------------------------------------------

namespace {

constexpr uint32_t kSentinelEbx = 0x5EB5EB5E;
constexpr uint32_t kSentinelEsi = 0x51515151;
constexpr uint32_t kSentinelEdi = 0xD1D1D1D1;

} // namespace

// intptr_t qarnvodCheckedCall(fn, ecx, args, count, callerPops, StackCheck* report)
// Frame: [ebp+8] fn, +12 ecx, +16 args, +20 count, +24 callerPops, +28 report. After the three
// pushes the expected stack pointer is ebp-12; it is restored from ebp at the end.
extern "C" intptr_t __cdecl qarnvodCheckedCall(const void*, void*, const intptr_t*, int, int,
                                               StackCheck*);
asm(R"(
    .text
    .globl _qarnvodCheckedCall
    .def _qarnvodCheckedCall; .scl 2; .type 32; .endef
_qarnvodCheckedCall:
    .intel_syntax noprefix
    push ebp
    mov ebp, esp
    push ebx
    push esi
    push edi
    mov ecx, [ebp+20]
    mov edx, [ebp+16]
.LqarnvodPushArgs:
    test ecx, ecx
    jz .LqarnvodCall
    dec ecx
    push dword ptr [edx+ecx*4]
    jmp .LqarnvodPushArgs
.LqarnvodCall:
    mov ebx, 0x5EB5EB5E
    mov esi, 0x51515151
    mov edi, 0xD1D1D1D1
    mov ecx, [ebp+12]
    call dword ptr [ebp+8]
    mov edx, [ebp+28]
    mov [edx+4], ebx
    mov [edx+8], esi
    mov [edx+12], edi
    cmp dword ptr [ebp+24], 0
    je .LqarnvodMeasure
    mov ecx, [ebp+20]
    lea esp, [esp+ecx*4]
.LqarnvodMeasure:
    lea ecx, [ebp-12]
    mov ebx, esp
    sub ebx, ecx
    mov [edx], ebx
    lea esp, [ebp-12]
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
    .att_syntax prefix
)");

static_assert(offsetof(StackCheck, espDelta) == 0 && offsetof(StackCheck, ebx) == 4 &&
                  offsetof(StackCheck, esi) == 8 && offsetof(StackCheck, edi) == 12,
              "the thunk writes these offsets");

bool StackCheck::registersKept() const {
    return ebx == kSentinelEbx && esi == kSentinelEsi && edi == kSentinelEdi;
}

intptr_t checkedCall(const void* function, void* thisPointer, const std::vector<intptr_t>& args,
                     bool callerPops, StackCheck* check) {
    StackCheck local;
    StackCheck* report = check != nullptr ? check : &local;
    return qarnvodCheckedCall(function, thisPointer, args.data(), static_cast<int>(args.size()),
                              callerPops ? 1 : 0, report);
}

// ---- OS exception catcher ----------------------------------------------------------------------

namespace {

// A frame on the FS:[0] chain; the first two fields are the system's registration record.
struct CatchFrame {
    CatchFrame* previous;
    void* handler;
    void* jumpBuffer[5];
    DWORD code;
};

CatchFrame* currentSehFrame() {
    CatchFrame* frame;
    asm volatile("movl %%fs:0, %0" : "=r"(frame));
    return frame;
}

void setSehFrame(CatchFrame* frame) {
    asm volatile("movl %0, %%fs:0" : : "r"(frame) : "memory");
}

extern "C" EXCEPTION_DISPOSITION __cdecl catchFrameHandler(EXCEPTION_RECORD* record,
                                                           void* establisher, CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    auto* frame = static_cast<CatchFrame*>(establisher);
    frame->code = record->ExceptionCode;
    __builtin_longjmp(frame->jumpBuffer, 1);
}

__attribute__((noinline)) DWORD runInCatchFrame(const std::function<void()>& body) {
    CatchFrame frame = {};
    frame.previous = currentSehFrame();
    frame.handler = reinterpret_cast<void*>(&catchFrameHandler);
    setSehFrame(&frame);
    if (__builtin_setjmp(frame.jumpBuffer) == 0) {
        body();
        setSehFrame(frame.previous);
        return 0;
    }
    // The dispatcher's own frames were below ours on the abandoned stack.
    setSehFrame(frame.previous);
    return frame.code;
}

} // namespace

DWORD osExceptionFrom(const std::function<void()>& body) {
    return runInCatchFrame(body);
}

// ---- Helpers -----------------------------------------------------------------------------------

namespace {

const char* const kHostClass = "QarnvodTestHost";
const char* const kLibraryNames[DOUBLE_LIBRARY_COUNT] = {"Brastel", "Velunor", "Tamsic", "Nuvaro",
                                                         "Tresk"};

DoubleControl control; // one per process; the doubles write into it
HostTest* current;     // the running test, for the window procedure and the hook

std::string exeDirectory() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/"));
}

std::string fullPath(const std::string& path) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(full, n) : path;
}

std::string className(HWND window) {
    char name[128] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

void dispatchQueued() {
    MSG msg;
    // Bounded, so that a window that never validates itself cannot hold the test here.
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

struct WindowSearch {
    const char* className;
    HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    if (className(window) == search->className) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND findInTree(HWND root, const char* name) {
    if (className(root) == name)
        return root;
    WindowSearch search = {name, nullptr};
    EnumChildWindows(root, matchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK collectWindow(HWND window, LPARAM lParam) {
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
    return TRUE;
}

std::vector<HWND> threadWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), collectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

} // namespace

// ---- Set-up and teardown -----------------------------------------------------------------------

void HostTest::SetUp() {
    current = this;
    // A play information text left by an earlier test would show on this test's first open.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    getMessageHook_ =
        SetWindowsHookExA(WH_GETMESSAGE, getMessageHookProc, nullptr, GetCurrentThreadId());
    ASSERT_NE(getMessageHook_, nullptr);
    createHost();
    ASSERT_NE(host_, nullptr);
    loadModules();
}

void HostTest::TearDown() {
    for (const std::string& fault : faultsTheGuardsHid_)
        ADD_FAILURE() << fault;
    faultsTheGuardsHid_.clear();
    destroyThreadWindows();
    host_ = nullptr;
    unloadModules();
    UnregisterClassA(kHostClass, GetModuleHandleA(nullptr));
    if (getMessageHook_ != nullptr)
        UnhookWindowsHookEx(getMessageHook_);
    getMessageHook_ = nullptr;
    current = nullptr;
}

void HostTest::loadModules() {
    const char* chosen = std::getenv("QARNVOD_DOUBLES");
    variant_ = chosen != nullptr && *chosen != 0 ? chosen : "cdecl";
    ASSERT_TRUE(variant_ == "cdecl" || variant_ == "stdcall" || variant_ == "msvc")
        << "QARNVOD_DOUBLES must be cdecl, stdcall or msvc, not " << variant_;
    double_control_reset(&control);
    double_control_forget_objects(&control);
    // The doubles come first: the plug-in's imports then bind to these modules by name, not to
    // the stand-ins that lie beside qarnvod.dll.
    const std::string doublesDir = binDirectory() + "\\doubles-" + variant_ + "\\";
    for (int lib = 0; lib < DOUBLE_LIBRARY_COUNT; ++lib) {
        const std::string path = doublesDir + kLibraryNames[lib] + ".dll";
        doubleModules_[lib] = LoadLibraryA(path.c_str());
        ASSERT_NE(doubleModules_[lib], nullptr)
            << "cannot load " << path << " (error " << GetLastError() << ")";
        auto attach = procAddress<void(DOUBLE_CDECL*)(DoubleControl*)>(
            doubleModules_[lib], MAKEINTRESOURCEA(DOUBLE_ORDINAL_ATTACH));
        ASSERT_NE(attach, nullptr) << path << " has no control export";
        attach(&control);
    }
    const std::string pluginPath = binDirectory() + "\\qarnvod.dll";
    plugin_ = LoadLibraryA(pluginPath.c_str());
    ASSERT_NE(plugin_, nullptr) << "cannot load " << pluginPath << " (error " << GetLastError()
                                << ")";
    entry_ = procAddress<VodHandleCommandFn>(plugin_, VOD_EXPORT_NAME);
    ASSERT_NE(entry_, nullptr) << "qarnvod.dll does not export " << VOD_EXPORT_NAME;
    auto watch =
        procAddress<QarnvodWatchGuardsFn>(plugin_, MAKEINTRESOURCEA(QARNVOD_ORDINAL_WATCH_GUARDS));
    ASSERT_NE(watch, nullptr) << "qarnvod.dll has no guard watch (ordinal 2)";
    watch(onGuardCaught, this);
}

// What a guard caught: the fault the doubles' script raises right now, or one the test must
// fail for (reported at its end, with where it was raised).
void __cdecl HostTest::onGuardCaught(void* context, const QarnvodGuardedFault* fault) {
    auto* self = static_cast<HostTest*>(context);
    if (control.raising && fault->code == control.raisingCode &&
        fault->data == control.raisingData) {
        control.raising = 0;
        return;
    }
    char what[300];
    if (fault->code == QARNVOD_GUARDED_CPP_EXCEPTION)
        snprintf(what, sizeof what,
                 "a guard of the plug-in (called at %p) swallowed a C++ exception of type %s",
                 fault->guard, fault->cppType != nullptr ? fault->cppType : "?");
    else
        snprintf(what, sizeof what,
                 "a guard of the plug-in (called at %p) swallowed exception 0x%08X raised at %p "
                 "(data 0x%lx) that no double raised on purpose",
                 fault->guard, static_cast<unsigned>(fault->code), fault->address,
                 static_cast<unsigned long>(fault->data));
    self->faultsTheGuardsHid_.push_back(what);
}

void HostTest::unloadModules() {
    if (plugin_ != nullptr) {
        // The plug-in's windows go first: their procedures live in the module.
        for (HWND window : threadWindows())
            if (window != host_)
                DestroyWindow(window);
        for (const char* name : {"VODWINDOW", "TempWndProc"})
            UnregisterClassA(name, plugin_);
        FreeLibrary(plugin_);
        EXPECT_EQ(GetModuleHandleA("qarnvod.dll"), nullptr)
            << "qarnvod.dll is still loaded after FreeLibrary: the next test would not get a "
               "fresh plug-in";
        for (const char* name : {"VODWINDOW", "TempWndProc"})
            UnregisterClassA(name, plugin_);
    }
    plugin_ = nullptr;
    entry_ = nullptr;
    for (int lib = DOUBLE_LIBRARY_COUNT - 1; lib >= 0; --lib) {
        if (doubleModules_[lib] != nullptr)
            FreeLibrary(doubleModules_[lib]);
        doubleModules_[lib] = nullptr;
    }
    // Whatever is still queued was meant for windows and callbacks that are gone.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr)
            KillTimer(nullptr, msg.wParam);
    }
    retrievedPending_ = false;
}

void HostTest::reloadPlugin() {
    destroyThreadWindows();
    host_ = nullptr;
    unloadModules();
    UnregisterClassA(kHostClass, GetModuleHandleA(nullptr));
    notifications_.clear();
    notificationHandlers_.clear();
    hostCounts_.clear();
    hostCommands_.clear();
    doubleHook_ = nullptr;
    createHost();
    ASSERT_NE(host_, nullptr);
    loadModules();
}

void HostTest::destroyThreadWindows() {
    // Destroying one window may destroy others (children, owned windows); collect again.
    for (int round = 0; round < 4; ++round) {
        std::vector<HWND> windows = threadWindows();
        if (windows.empty())
            break;
        for (HWND window : windows)
            if (IsWindow(window))
                DestroyWindow(window);
    }
}

// ---- The host window ---------------------------------------------------------------------------

void HostTest::createHost() {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = hostWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<const char*>(IDC_ARROW));
    static HBRUSH background = CreateSolidBrush(kHostBackground);
    wc.hbrBackground = background;
    wc.lpszClassName = kHostClass;
    RegisterClassA(&wc);
    host_ = CreateWindowExA(0, kHostClass, "qarnvod test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                            0, kHostWidth, kHostHeight, nullptr, nullptr, GetModuleHandleA(nullptr),
                            nullptr);
    if (host_ == nullptr)
        return;
    resizeHost(kHostWidth, kHostHeight);
    UpdateWindow(host_);
    pump(0);
}

void HostTest::resizeHost(int clientWidth, int clientHeight) {
    // The frame's size depends on how Wine draws it; correct by what the client area turned out.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT client, outer;
        GetClientRect(host_, &client);
        GetWindowRect(host_, &outer);
        int dw = clientWidth - (client.right - client.left);
        int dh = clientHeight - (client.bottom - client.top);
        if (dw == 0 && dh == 0)
            return;
        SetWindowPos(host_, nullptr, 0, 0, outer.right - outer.left + dw,
                     outer.bottom - outer.top + dh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CALLBACK HostTest::hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (current == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    return current->onHostMessage(window, message, wParam, lParam);
}

LRESULT HostTest::onHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++hostCounts_[message];
    if (message == WM_COMMAND)
        hostCommands_.emplace_back(wParam, lParam);
    if (message == kNotifyMessage) {
        recordNotification(window, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void HostTest::recordNotification(HWND window, WPARAM wParam, LPARAM lParam) {
    const bool fromQueue = retrievedPending_ && lastRetrieved_.hwnd == window &&
                           lastRetrieved_.message == kNotifyMessage &&
                           lastRetrieved_.wParam == wParam && lastRetrieved_.lParam == lParam;
    retrievedPending_ = false;
    Notification n;
    n.code = static_cast<int>(wParam);
    n.value = lParam;
    n.sent = !fromQueue;
    n.duringCall = callDepth_ > 0;
    if (n.code == NOTIFY_OPENED && lParam != 0)
        n.text = reinterpret_cast<const char*>(lParam);
    notifications_.push_back(n);
    auto handler = notificationHandlers_.find(n.code);
    if (handler != notificationHandlers_.end())
        handler->second(n);
}

LRESULT CALLBACK HostTest::getMessageHookProc(int code, WPARAM removal, LPARAM lParam) {
    if (code == HC_ACTION && removal == PM_REMOVE && current != nullptr) {
        current->lastRetrieved_ = *reinterpret_cast<const MSG*>(lParam);
        current->retrievedPending_ = true;
    }
    return CallNextHookEx(nullptr, code, removal, lParam);
}

int HostTest::hostSaw(UINT message) const {
    auto it = hostCounts_.find(message);
    return it == hostCounts_.end() ? 0 : it->second;
}

void HostTest::onNotification(int code, std::function<void(const Notification&)> handler) {
    notificationHandlers_[code] = std::move(handler);
}

std::vector<Notification> HostTest::notificationsOf(int code) const {
    std::vector<Notification> found;
    for (const Notification& n : notifications_)
        if (n.code == code)
            found.push_back(n);
    return found;
}

// ---- Calls and the message loop ----------------------------------------------------------------

int HostTest::call(int command, intptr_t p1, intptr_t p2) {
    return callWithWindow(host_, command, p1, p2);
}

int HostTest::callWithWindow(HWND window, int command, intptr_t p1, intptr_t p2) {
    if (entry_ == nullptr) {
        ADD_FAILURE() << "no plug-in loaded";
        return 0;
    }
    StackCheck check;
    ++callDepth_;
    intptr_t result =
        checkedCall(reinterpret_cast<const void*>(entry_), nullptr,
                    {reinterpret_cast<intptr_t>(window), command, p1, p2}, true, &check);
    --callDepth_;
    lastCheck_ = check;
    EXPECT_TRUE(check.balanced()) << "vodHandleCommand(" << command
                                  << ") left the host's stack pointer moved by " << check.espDelta
                                  << " bytes";
    EXPECT_TRUE(check.registersKept())
        << "vodHandleCommand(" << command << ") did not keep EBX, ESI and EDI";
    return static_cast<int>(result);
}

bool HostTest::initPlayer(intptr_t reserve) {
    int result = call(VOD_INIT, reserve, kNotifyMessage);
    EXPECT_EQ(result, 1) << "VOD_INIT failed";
    return result == 1;
}

void HostTest::pump(int ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        dispatchQueued();
        const DWORD elapsed = GetTickCount() - start;
        if (ms <= 0 || elapsed >= static_cast<DWORD>(ms))
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms) - elapsed, QS_ALLINPUT);
    }
}

bool HostTest::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        dispatchQueued();
        if (done())
            return true;
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= static_cast<DWORD>(timeoutMs))
            return false;
        DWORD wait = static_cast<DWORD>(timeoutMs) - elapsed;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait < 10 ? wait : 10, QS_ALLINPUT);
    }
}

// ---- Windows and pixels ------------------------------------------------------------------------

HWND HostTest::findWindow(const char* name) const {
    if (host_ != nullptr) {
        if (HWND found = findInTree(host_, name))
            return found;
    }
    for (HWND window : threadWindows()) {
        if (HWND found = findInTree(window, name))
            return found;
    }
    return nullptr;
}

RECT HostTest::childRect(HWND window) const {
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, host_, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

COLORREF HostTest::pixel(int x, int y) const {
    HDC dc = GetDC(host_);
    COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(host_, dc);
    return color;
}

// ---- The context menu --------------------------------------------------------------------------

namespace {

const std::function<void(HMENU)>* menuInspector;
bool menuInspected;

// A thread timer still fires inside the menu's modal loop: read the menu there, then close it.
void CALLBACK inspectShownMenu(HWND, UINT, UINT_PTR, DWORD) {
    HWND menuWindow = FindWindowA("#32768", nullptr);
    if (menuWindow == nullptr || !IsWindowVisible(menuWindow))
        return;
    auto menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
    if (menu != nullptr && !menuInspected && menuInspector != nullptr) {
        menuInspected = true;
        (*menuInspector)(menu);
    }
    EndMenu();
}

} // namespace

bool HostTest::inspectContextMenu(const std::function<void(HMENU)>& inspect) {
    HWND video = videoWindow();
    if (video == nullptr)
        return false;
    menuInspector = &inspect;
    menuInspected = false;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, inspectShownMenu);
    SendMessageA(video, WM_RBUTTONDOWN, 0, MAKELPARAM(10, 10));
    KillTimer(nullptr, timer);
    menuInspector = nullptr;
    pump();
    return menuInspected;
}

// ---- The doubles -------------------------------------------------------------------------------

DoubleControl& HostTest::doubles() {
    return control;
}

void HostTest::resetDoubles() {
    double_control_reset(&control);
    doubleHook_ = nullptr;
}

void HostTest::clearCalls() {
    double_control_clear_log(&control);
}

std::vector<const DoubleCall*> HostTest::callsTo(int op) const {
    std::vector<const DoubleCall*> calls;
    for (int i = 0; i < control.logCount; ++i)
        if (control.log[i].op == op)
            calls.push_back(&control.log[i]);
    return calls;
}

const DoubleCall* HostTest::lastCallTo(int op) const {
    for (int i = control.logCount - 1; i >= 0; --i)
        if (control.log[i].op == op)
            return &control.log[i];
    return nullptr;
}

std::vector<std::string> HostTest::operations(int library) const {
    std::vector<std::string> names;
    for (int i = 0; i < control.logCount; ++i)
        if (library < 0 || control.log[i].library == library)
            names.push_back(double_op_name(control.log[i].op));
    return names;
}

void DOUBLE_CDECL HostTest::doubleHookTrampoline(void* context, const DoubleCall* call) {
    auto* self = static_cast<HostTest*>(context);
    if (self->doubleHook_)
        self->doubleHook_(*call);
}

void HostTest::onDoubleCall(int op, std::function<void(const DoubleCall&)> fn, int onCall) {
    doubleHook_ = std::move(fn);
    control.hook = doubleHookTrampoline;
    control.hookContext = this;
    control.hookOp = op;
    control.hookOnCall = onCall;
}

intptr_t HostTest::navigatorSends(UINT message, bool post) {
    auto send = procAddress<intptr_t(DOUBLE_CDECL*)(uint32_t, int32_t)>(
        doubleModule(DOUBLE_NUVARO), MAKEINTRESOURCEA(DOUBLE_ORDINAL_DVD_SEND));
    EXPECT_NE(nullptr, send);
    return send != nullptr ? send(message, post ? 1 : 0) : 0;
}

std::string HostTest::binDirectory() const {
    return fullPath(exeDirectory() + "\\..");
}
