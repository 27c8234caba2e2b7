// Entry of standin_tests: a crash ends the run with a line naming the test.
#include "support/test_process.h"

int main(int argc, char** argv) {
    test_process::prepare();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
