// Set-up shared by the Windows test programs, before GoogleTest starts.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace test_process {

// A crash ends the process at once with a line that names the test, instead of Wine's debugger.
inline LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    fprintf(stderr, "\n*** unhandled exception 0x%08lX at %p in %s.%s\n",
            info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress,
            test != nullptr ? test->test_suite_name() : "?", test != nullptr ? test->name() : "?");
    fflush(stderr);
    ExitProcess(3);
}

inline void prepare() {
    // CTest reads the test list line by line: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(reportCrash);
}

} // namespace test_process
