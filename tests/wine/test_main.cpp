// Entry of the Wine test programs.
#include "support/test_process.h"

#include <gmock/gmock.h>

// process_exit_test.cpp: this program started again as a host that ends its process.
bool isExitingHostRun(int argc, char** argv);
int runExitingHost(const char* logPath);

int main(int argc, char** argv) {
    if (isExitingHostRun(argc, argv))
        return runExitingHost(argv[2]);
    test_process::prepare();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
