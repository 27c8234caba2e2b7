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

// A failed check of a build with UBSan in trap mode executes an illegal instruction. Seen here
// first, before any handler of the plug-in or a library can take it for an ordinary fault and
// carry on, it ends the process with a line naming the module and the offset in it.
inline LONG WINAPI reportTrap(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != EXCEPTION_ILLEGAL_INSTRUCTION) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const char* address = static_cast<const char*>(info->ExceptionRecord->ExceptionAddress);
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           address, &module)) {
        GetModuleFileNameA(module, name, sizeof name);
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    fprintf(stderr, "\n*** illegal instruction (a failed check?) at %s+0x%lx in %s.%s\n", name,
            static_cast<unsigned long>(address - reinterpret_cast<const char*>(module)),
            test != nullptr ? test->test_suite_name() : "?", test != nullptr ? test->name() : "?");
    fflush(stderr);
    ExitProcess(3);
}

inline void prepare() {
    // CTest reads the test list line by line: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(reportCrash);
    AddVectoredExceptionHandler(1, reportTrap);
}

} // namespace test_process
