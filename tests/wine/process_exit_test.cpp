// A host that ends its process without VOD_TEARDOWN and without unloading the plug-in. At
// process termination the plug-in's unload leaves the windows alone: the host's own state is
// already going, and the system takes the windows with the process. The host process here is
// this program started once more as a child (runExitingHost), which logs what its windows see.
#include "host_fixture.h"

#include <string>

namespace {

const char kChildSwitch[] = "--exiting-host";
const UINT kNotify = WM_APP + 7;
HANDLE childLog = INVALID_HANDLE_VALUE;

void logLine(const char* line) {
    DWORD written = 0;
    WriteFile(childLog, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
    WriteFile(childLog, "\n", 1, &written, nullptr);
}

LRESULT CALLBACK childHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PARENTNOTIFY)
        logLine("host: WM_PARENTNOTIFY");
    return DefWindowProcA(window, message, wParam, lParam);
}

// Put in front of the plug-in's video window and popup: notes their destruction, up to the end
// of the process.
WNDPROC pluginProcedure = nullptr;
LRESULT CALLBACK noteDestruction(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        char name[32] = {};
        GetClassNameA(window, name, sizeof name);
        logLine((std::string("destroyed: ") + name).c_str());
    }
    return CallWindowProcA(pluginProcedure, window, message, wParam, lParam);
}

void watch(HWND window) {
    pluginProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(noteDestruction)));
}

std::string binDirectoryOfThisProgram() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    s = s.substr(0, s.find_last_of("\\/")); // bin\tests
    return s.substr(0, s.find_last_of("\\/"));
}

} // namespace

// The child: a host that starts the player, opens a file in full screen and ends its process.
int runExitingHost(const char* logPath) {
    childLog = CreateFileA(logPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string bin = binDirectoryOfThisProgram();
    for (const char* name : {"Brastel", "Velunor", "Tamsic", "Nuvaro", "Tresk"})
        LoadLibraryA((bin + "\\doubles-cdecl\\" + name + ".dll").c_str());
    HMODULE plugin = LoadLibraryA((bin + "\\qarnvod.dll").c_str());
    auto vod = procAddress<VodHandleCommandFn>(plugin, VOD_EXPORT_NAME);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = childHostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QarnvodExitingHost";
    RegisterClassA(&wc);
    HWND host =
        CreateWindowExA(0, wc.lpszClassName, "exiting host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                        640, 480, nullptr, nullptr, wc.hInstance, nullptr);
    if (vod == nullptr || host == nullptr) {
        logLine("could not start");
        ExitProcess(2);
    }
    vod(host, VOD_INIT, 0, kNotify);
    static char entry[] = "C:\\media\\a.mpg";
    vod(nullptr, VOD_PLAY_FILE, static_cast<int>(reinterpret_cast<intptr_t>(entry)), 1);
    vod(nullptr, VOD_SET_FULLSCREEN, 1, 0);
    HWND popup = FindWindowA("TempWndProc", nullptr);
    if (popup == nullptr) {
        logLine("no full screen");
        ExitProcess(2);
    }
    watch(popup);
    watch(FindWindowExA(popup, nullptr, "VODWINDOW", nullptr));
    logLine("exiting");
    ExitProcess(0);
}

TEST(ProcessExit, WithoutTeardownTheWindowsAreLeftToTheSystem) {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    char logPath[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, logPath);
    std::string log = std::string(logPath) + "qarnvod-exiting-host.log";
    std::string commandLine = std::string("\"") + exe + "\" " + kChildSwitch + " \"" + log + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 30000));
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(0u, exitCode);

    std::string seen;
    HANDLE file = CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        seen.append(buffer, read);
    CloseHandle(file);
    DeleteFileA(log.c_str());
    EXPECT_EQ("exiting\n", seen) << "what the ending host's windows saw";
}

bool isExitingHostRun(int argc, char** argv) {
    return argc == 3 && strcmp(argv[1], kChildSwitch) == 0;
}
