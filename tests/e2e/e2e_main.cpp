// Entry of the end-to-end test program: a crash ends the run with a line naming the test, and
// the media written for the run are removed at the end.
#include "test_media.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace {

LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    fprintf(stderr, "\n*** unhandled exception 0x%08lX at %p in %s.%s\n",
            info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress,
            test != nullptr ? test->test_suite_name() : "?", test != nullptr ? test->name() : "?");
    fflush(stderr);
    ExitProcess(3);
}

class MediaCleanup : public testing::Environment {
  public:
    void TearDown() override { e2e::TestMedia::removeAll(); }
};

} // namespace

int main(int argc, char** argv) {
    // CTest reads the test list line by line: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(reportCrash);
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new MediaCleanup);
    return RUN_ALL_TESTS();
}
