// Where a target's findings go when nobody says: libFuzzer writes a crash-*, leak-*, timeout-* or
// oom-* file into the folder it was started from unless -artifact_prefix names another (a crash
// file of an empty input once got committed from the repository's root that way). Every target
// is linked with this, which gives it tools/fuzz.sh's findings folder for it instead
// (QARNVOD_FUZZ_FINDINGS_FOR_TARGET, set by tests/fuzz/CMakeLists.txt).
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        if (strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) {
            return 0;
        }
    }
    const std::string folder = QARNVOD_FUZZ_FINDINGS_FOR_TARGET;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    static std::string prefix = "-artifact_prefix=" + folder + "/";
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(&prefix[0]);
    arguments.push_back(nullptr);
    *argv = arguments.data();
    *argc += 1;
    return 0;
}
