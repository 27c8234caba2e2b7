// The sample host as a user drives it, run as its own process from beside the plug-in with a
// script: started with no arguments it waits empty; files opened as File > Open opens them and
// dropped onto its window become its playlist, shown with the entry playing and "n / m"; its
// shortcuts play, pause, seek, mute, go full screen and to the next entry, and Ctrl+O shows the
// Open dialog. What it did is read from the log it prints.
#include "ffmpeg_media.h"
#include "plugin_host.h"
#include "test_media.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {

struct HostRun {
    bool finished = false;
    DWORD exitCode = 0;
    std::string log;
};

// Runs qarnvod-host.exe with the script and nothing else on its command line.
HostRun runSampleHost(const std::string& script) {
    HostRun run;
    const std::string scriptFile = TestMedia::file("host-script.txt");
    if (FILE* f = std::fopen(scriptFile.c_str(), "wb")) {
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        return run;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string command =
        "\"" + programFolder() + "\\qarnvod-host.exe\" --script \"" + scriptFile + "\"";
    PROCESS_INFORMATION process = {};
    const bool started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return run;
    }
    // Read as it comes, so that a full pipe never holds the host up; give up after a minute.
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr)) {
            break; // the host is gone and everything it wrote has been read
        }
        if (waiting > 0) {
            std::vector<char> chunk(waiting);
            DWORD read = 0;
            ReadFile(readEnd, chunk.data(), waiting, &read, nullptr);
            run.log.append(chunk.data(), read);
        } else if (GetTickCount() - start > 60000) {
            TerminateProcess(process.hProcess, 99);
            break;
        } else {
            Sleep(20);
        }
    }
    run.finished = WaitForSingleObject(process.hProcess, 5000) == WAIT_OBJECT_0;
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(readEnd);
    DeleteFileA(scriptFile.c_str());
    return run;
}

// The lines of the log in the order given, each found after the one before.
::testing::AssertionResult inOrder(const std::string& log, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = log.find(line, at);
        if (found == std::string::npos) {
            return ::testing::AssertionFailure() << "no \"" << line << "\" after what came before";
        }
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(SampleHost, StartsEmptyPlaysWhatItIsGivenAndFollowsItsShortcuts) {
    const std::string mpg = TestMedia::encoded(mediagen::encodings()[0]);
    const std::string mp4 = TestMedia::encoded(mediagen::encodings()[2]);
    ASSERT_FALSE(mpg.empty() || mp4.empty()) << "ffmpeg could not make the files";
    const std::string avi = TestMedia::smallClip();
    const HostRun run = runSampleHost("wait 300\n"
                                      "open " +
                                      mpg + "|" + mp4 +
                                      "\n"
                                      "wait 800\n"
                                      "press n\n"
                                      "wait 800\n"
                                      "press space\n"
                                      "wait 300\n"
                                      "press right\n"
                                      "wait 300\n"
                                      "press m\n"
                                      "wait 300\n"
                                      "press f\n"
                                      "wait 600\n"
                                      "press f\n"
                                      "wait 600\n"
                                      "drop " +
                                      avi +
                                      "\n"
                                      "wait 800\n"
                                      "press ctrl+o\n"
                                      "wait 800\n"
                                      "cancel\n"
                                      "wait 300\n"
                                      "quit\n");
    ASSERT_TRUE(run.finished) << "the host did not end:\n" << run.log;
    EXPECT_EQ(0u, run.exitCode) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("qarnvod-host:")) << "an error:\n" << run.log;
    EXPECT_TRUE(inOrder(run.log,
                        {
                            "playlist: 0 / 0",
                            "host: opened 2 files",
                            "notify: opened: " + mpg,
                            "playlist: 1 / 2",
                            "script: press n",
                            "notify: opened: " + mp4,
                            "playlist: 2 / 2",
                            "script: press space",
                            "notify: paused",
                            "script: press right",
                            "host: seek to ",
                            "script: press m",
                            "host: mute on",
                            "script: press f",
                            "notify: full screen",
                            "notify: windowed",
                            "host: dropped 1 file",
                            "notify: opened: " + avi,
                            "playlist: 1 / 1",
                            "script: press ctrl+o",
                            "host: open dialog",
                            "script: cancel",
                            "host: open dialog closed without files",
                            "host: closed",
                        }))
        << run.log;
}

// A disc holds still while its menu shows: the play/pause button says so, and follows again once
// a title plays.
TEST(SampleHost, PlayButtonFollowsTheDiscsMenus) {
    const HostRun run = runSampleHost("dvd " + TestMedia::disc() +
                                      "\n"
                                      "wait 800\n"
                                      "dvdmenu title\n"
                                      "wait 500\n"
                                      "play\n"
                                      "wait 800\n"
                                      "quit\n");
    ASSERT_TRUE(run.finished) << "the host did not end:\n" << run.log;
    EXPECT_EQ(0u, run.exitCode) << run.log;
    // A step is logged once it has run: after what it caused at once, before what its posted
    // notifications cause.
    EXPECT_TRUE(inOrder(run.log, {"notify: opened: DVD", "script: dvd", "button: Pause",
                                  "script: wait 800", "button: Play", "script: dvdmenu title",
                                  "script: play", "button: Pause", "host: closed"}))
        << run.log;
}
