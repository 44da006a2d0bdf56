/*
 * Calls ensureRuntimeDir with XDG_RUNTIME_DIR unset, broken and usable, and checks both the folder
 * it returns and the variable it leaves behind. The fixture restores the variable because it
 * belongs to the whole process.
 */
#include "platform/io/RuntimeDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Restores XDG_RUNTIME_DIR as it was.
class RuntimeDir : public ::testing::Test {
  protected:
    void SetUp() override {
        // Keeps a copy, as later changes may invalidate the pointer; had tells a variable that was
        // empty from one that was not set.
        if (const char* v = std::getenv("XDG_RUNTIME_DIR")) saved = v, had = true;
    }
    void TearDown() override {
        if (had)
            ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::string saved;
    bool had = false;
};

TEST_F(RuntimeDir, AMissingOrBrokenFolderIsReplacedByAPrivateOneThatIsReused) {
    // The empty entry stands for an unset variable, as the branch below shows, not for one set to
    // an empty value.
    for (const char* broken : {"", "relative/run", "/nonexistent/run"}) {
        SCOPED_TRACE(broken);
        if (*broken)
            ::setenv("XDG_RUNTIME_DIR", broken, 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::string dir = tb::ensureRuntimeDir();
        ASSERT_FALSE(dir.empty());
        EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), dir.c_str());
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask drops the file type bits and leaves only the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "only this user may use it";
        EXPECT_EQ(st.st_uid, ::getuid());
        ::unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(tb::ensureRuntimeDir(), dir) << "one folder per process";
    }
}

TEST_F(RuntimeDir, AFolderThatIsThereIsKept) {
    std::string dir = fs::temp_directory_path().string();
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    EXPECT_EQ(tb::ensureRuntimeDir(), dir);
    EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), dir.c_str());
}

}  // namespace
