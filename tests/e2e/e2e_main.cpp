// Entry of the end-to-end test program: a crash ends the run with a line naming the test, and
// the media written for the run are removed at the end.
#include "support/test_process.h"
#include "test_media.h"

namespace {

class MediaCleanup : public testing::Environment {
  public:
    void TearDown() override { e2e::TestMedia::removeAll(); }
};

} // namespace

int main(int argc, char** argv) {
    test_process::prepare();
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new MediaCleanup);
    return RUN_ALL_TESTS();
}
