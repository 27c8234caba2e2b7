// Entry of the Wine test programs.
#include "support/test_process.h"

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    test_process::prepare();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
