// Entry of the Wine test programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace {

// A crash ends the process at once with a line that names the test, instead of Wine's debugger.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    fprintf(stderr, "\n*** unhandled exception 0x%08lX at %p in %s.%s\n",
            info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress,
            test != nullptr ? test->test_suite_name() : "?", test != nullptr ? test->name() : "?");
    fflush(stderr);
    ExitProcess(3);
}

} // namespace

int main(int argc, char** argv) {
    // CTest reads the test list line by line: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(reportCrash);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
