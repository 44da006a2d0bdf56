// Every test process gets its own throw-away data home, so a test that forgets to choose a
// persistent folder (or a game binary it starts) can never write into the player's real saves.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

struct TestDataHome {
    std::string dir;
    TestDataHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tb-test-home-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) {
            dir = made;
            setenv("XDG_DATA_HOME", dir.c_str(), 1);
        }
    }
    ~TestDataHome() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

const TestDataHome home;

}  // namespace
