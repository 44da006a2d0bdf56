/*
 * Checks the preference store and the file layer beneath it against real files in a temporary
 * folder. Most tests write a file by hand or through one Preferences object, then open another on
 * the same folder, so what they compare has passed through the disk. The damage tests follow one
 * rule: a file that cannot be understood is replaced by its last good copy or set aside under a
 * number, and if neither can be done it is left untouched. The remaining tests cover atomic
 * writes, the clearing of stale temporaries and the choice of the default folder.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/io/FileOps.h"
#include "platform/io/Preferences.h"

namespace {

namespace fs = std::filesystem;
using tb::PersistentData;
using tb::Preferences;

class StoreTest : public ::testing::Test {
  protected:
    // The process id and the test name keep test processes running side by side out of each
    // other's folders.
    fs::path dir =
        fs::temp_directory_path() / ("tb_prefs_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(StoreTest, ValuesSurviveReopeningAndDeleteAllEmptiesTheStore) {
    {
        // The inner scope destroys this store before the next one opens, so the values below can
        // only come from the file.
        Preferences p(PersistentData(dir.string()));
        p.setInt("Coin", 120);
        p.setFloat("Volume", 0.25f);
        EXPECT_EQ(p.getInt("Coin"), 120);
    }
    Preferences p(PersistentData(dir.string()));
    EXPECT_EQ(p.getInt("Coin"), 120);
    EXPECT_EQ(p.getFloat("Volume"), 0.25f);
    EXPECT_EQ(p.getInt("Level", 1), 1);     // missing key: the fallback
    EXPECT_EQ(p.getFloat("Coin", -1), -1);  // an integer is not read as a float
    p.deleteAll();
    // Opened while p is still alive, so deleteAll itself must have reached the disk without
    // waiting for p's destructor.
    EXPECT_FALSE(Preferences(PersistentData(dir.string())).hasKey("Coin"));
}

TEST_F(StoreTest, ADamagedFileWithoutAGoodCopyGivesAnEmptyStoreAndIsKeptAsideNumbered) {
    fs::create_directories(dir);
    const fs::path file = dir / Preferences::kFileName;
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        // The temporary stream closes at the end of this statement, so the cut-off text is on disk
        // before the store opens.
        std::ofstream(file) << "{\"Coin\": " << n;  // cut off mid-write, and no last good copy
        // Each round saves a valid store at its end, and a good copy left from that would be used
        // instead of starting empty. Removing a file that is not there is no error.
        fs::remove(dir / (std::string(Preferences::kFileName) + ".last"));
        Preferences p(PersistentData(dir.string()));
        EXPECT_FALSE(p.hasKey("Coin"));
        EXPECT_TRUE(p.startedAfresh());
        // The number rises with each damaged file: round 3 must report a name ending in ".bad.3".
        EXPECT_NE(p.notice().find("set aside as " + file.string() + ".bad." + std::to_string(n)), std::string::npos)
            << p.notice();
        EXPECT_TRUE(p.setInt("Coin", 1));
        // A second store reads the value while p is still open, so setInt has written it by
        // itself.
        EXPECT_EQ(Preferences(PersistentData(dir.string())).getInt("Coin"), 1);
    }
    // Each damaged file kept its own number; the three newest are kept.
    for (int n = 1; n <= 5; ++n) {
        const fs::path aside = file.string() + ".bad." + std::to_string(n);
        // After five rounds 1 and 2 are gone and 3, 4 and 5 remain.
        EXPECT_EQ(fs::exists(aside), n >= 3) << aside;
        if (n >= 3) {
            std::ifstream in(aside);
            // Each text carries its round number, so this also shows that no kept file was
            // overwritten by a later one.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"Coin\": " + std::to_string(n));
        }
    }
}

TEST_F(StoreTest, ADamagedFileFallsBackToItsLastGoodCopyWhichTakesItsPlace) {
    {
        Preferences p(PersistentData(dir.string()));
        p.setInt("Coin", 120);
        // The good copy must include this last change too, since Level is expected back below.
        p.setInt("Level", 2);
    }
    const fs::path file = dir / Preferences::kFileName;
    std::ifstream good(file);
    const std::string goodText(std::istreambuf_iterator<char>(good), {});
    // The damaged text holds a different Coin, so a store that salvaged the readable part would
    // give 1 instead of 120.
    std::ofstream(file, std::ios::trunc) << "{\"Coin\": 1";
    {
        Preferences p(PersistentData(dir.string()));
        EXPECT_EQ(p.getInt("Coin"), 120);
        EXPECT_EQ(p.getInt("Level"), 2);
        EXPECT_FALSE(p.startedAfresh());
        EXPECT_NE(p.notice().find("the last good copy was used"), std::string::npos) << p.notice();
    }
    // Put back at once: the next open reads the main file without a word.
    Preferences again(PersistentData(dir.string()));
    EXPECT_EQ(again.getInt("Coin"), 120);
    EXPECT_EQ(again.notice(), "");
    std::ifstream restored(file);
    // The restored file must match the good one byte for byte, not just hold equal values.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(restored), {}), goodText);
}

// Returns an empty string for a file that cannot be opened, so a comparison with expected text
// then fails.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(StoreTest, ValuesOfEveryKindTheFileHoldsSurviveASave) {
    fs::create_directories(dir);
    // Holds kinds of value that have no setter in these tests, such as strings, lists and nested
    // objects, to show that saving one integer keeps the rest.
    const std::string text = R"({
  "Coin": 12,
  "Huge": 99999999999,
  "Name": "blade",
  "Nested": {"a": [1, {"b": null}], "c": 1.5},
  "Negative": -99999999999,
  "Ratio": 0.5,
  "Tags": ["x", 2, true]
}
)";
    std::ofstream(dir / Preferences::kFileName) << text;
    Preferences p(PersistentData(dir.string()));
    EXPECT_EQ(p.getInt("Coin"), 12);
    // Beyond 32 bits reads as the nearest end of the range, never a wrapped value or the fallback.
    EXPECT_EQ(p.getInt("Huge", -1), std::numeric_limits<int>::max());
    EXPECT_EQ(p.getInt("Negative", -1), std::numeric_limits<int>::min());
    EXPECT_EQ(p.getFloat("Ratio"), 0.5f);
    EXPECT_TRUE(p.hasKey("Name"));
    // The key exists but holds a string, so an integer read gives the fallback.
    EXPECT_EQ(p.getInt("Name", 7), 7);
    p.setInt("Coin", 13);
    Preferences q(PersistentData(dir.string()));
    EXPECT_EQ(q.getInt("Coin"), 13);
    auto expected = nlohmann::json::parse(text);  // key order aside
    expected["Coin"] = 13;
    // Only Coin may differ. Huge and Negative must still have their full values in the file,
    // although getInt clamped them on reading.
    EXPECT_EQ(nlohmann::json::parse(slurp(dir / Preferences::kFileName)), expected);
}

TEST_F(StoreTest, FilesThatAreNoStoreAreSetAsideNotOverwritten) {
    // Four ways to be no store: valid JSON that is not an object, a number beyond the range of a
    // double, text after the closing brace, and arrays nested 1000 deep.
    const std::string damaged[] = {"[1, 2]", "{\"Coin\": 1e400}", "{\"Coin\": 5} extra",
                                   "{\"a\": " + std::string(1000, '[') + std::string(1000, ']') + "}"};
    for (const std::string& text : damaged) {
        // Cutting at 40 characters keeps the 2000 brackets of the last case out of the failure
        // message.
        SCOPED_TRACE(text.substr(0, 40));
        // An empty folder for each text makes the number start again, so that ".bad.1" is right
        // every time.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / Preferences::kFileName) << text;
        Preferences p(PersistentData(dir.string()));
        EXPECT_FALSE(p.hasKey("Coin"));
        EXPECT_EQ(slurp(dir / (std::string(Preferences::kFileName) + ".bad.1")), text);
        p.setInt("Coin", 1);
        EXPECT_EQ(Preferences(PersistentData(dir.string())).getInt("Coin"), 1);
    }
}

TEST_F(StoreTest, ADamagedFileThatCannotBeSetAsideIsNeverOverwritten) {
    fs::create_directories(dir);
    std::ofstream(dir / Preferences::kFileName) << "{\"Coin\": 5";
    tb::FileOps ops = tb::FileOps::posix();
    // Fails the way the system call does, with errno set and -1 returned, so the damaged file
    // cannot be moved away.
    ops.rename = [](const char*, const char*) {
        errno = EROFS;
        return -1;
    };
    // Declared before the store and so destroyed after it: renames still fail while p is being
    // destroyed.
    tb::ScopedFileOps noRenames(ops);
    Preferences p(PersistentData(dir.string()));
    p.setInt("Coin", 1);
    EXPECT_FALSE(p.save());
    EXPECT_NE(p.lastError().find("could not be set aside"), std::string::npos) << p.lastError();
    // The damaged text is still there, as it is the only copy left of the player's data.
    EXPECT_EQ(slurp(dir / Preferences::kFileName), "{\"Coin\": 5");
}

TEST_F(StoreTest, AtomicWriteLeavesNoTemporaryAndNamesStayInsideTheFolder) {
    PersistentData d(dir.string());
    ASSERT_TRUE(d.writeAtomic("player.data", "abc"));
    ASSERT_TRUE(d.writeAtomic("player.data", "second"));
    EXPECT_EQ(*d.read("player.data"), "second");
    // A temporary left behind by either write would show up as a second entry.
    for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "player.data");
    // The whole mode is compared, so a permission for group or others fails the test too.
    EXPECT_EQ(fs::status(dir / "player.data").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // A name with separators cannot climb out of the folder.
    EXPECT_EQ(fs::path(d.pathOf("../../etc/x")).parent_path(), dir);
    EXPECT_EQ(fs::path(d.pathOf("G:/player.data")).parent_path(), dir);
    std::string error;
    // Folders cannot be created under /proc, so the write fails for any user and has to explain
    // why.
    EXPECT_FALSE(PersistentData("/proc/no_such_folder/x").writeAtomic("f", "x", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(StoreTest, AFileThatCannotBeReadIsLeftAsItIsAndNeverSavedOver) {
    // A link to itself: stat fails with a loop, as it fails for a file the system refuses to read.
    fs::create_directories(dir);
    const fs::path file = dir / Preferences::kFileName;
    // The link's target is relative to its own folder, so the bare file name leads back to the
    // link itself.
    fs::create_symlink(file.filename(), file);
    Preferences p(PersistentData(dir.string()));
    EXPECT_FALSE(p.startedAfresh());
    EXPECT_NE(p.notice().find("could not be read"), std::string::npos) << p.notice();
    EXPECT_FALSE(p.setInt("Coin", 1));
    // symlink_status looks at the link without following it; following it would end in the same
    // loop.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    // A single entry means that nothing was set aside and no temporary was left.
    for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), file.filename());
}

TEST_F(StoreTest, TemporaryNamesTakenByPlantedLinksAreSkippedAndTheirTargetsNeverWritten) {
    fs::create_directories(dir);
    // Lies beside the test folder, not in it, so TearDown does not remove it and the test does so
    // at its end.
    const fs::path victim = dir.string() + "_victim";
    std::ofstream(victim) << "keep";
    // Links at the first temporary names this process would pick, and at the fixed name of old.
    const std::string target = (dir / "player.data").string();
    fs::create_symlink(victim, target + ".tmp");
    // Takes the names ending in -0 to -31, so a write that opened one of them through its link
    // would change the victim.
    for (int n = 0; n < 32; ++n)
        fs::create_symlink(victim, target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    std::string error;
    EXPECT_TRUE(tb::writeFileAtomic(target, "save bytes", &error)) << error;
    EXPECT_EQ(slurp(target), "save bytes");
    EXPECT_EQ(slurp(victim), "keep");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target + ".tmp")));
    fs::remove(victim);
}

TEST_F(StoreTest, StaleTemporariesOfGoneRunsAreRemovedAndThoseOfALiveRunKept) {
    fs::create_directories(dir);
    // Carries this process's own id, so its owner is certainly running.
    const std::string live = "player.data.tmp-" + std::to_string(::getpid()) + "-7";
    // The second name has ".tmp-" but no process id after it, so it does not count as a temporary
    // of this program.
    const std::string kept[] = {live, "notes.tmp-x", "player.data"};
    // The id 999999999 is above the largest one Linux hands out, so no running process can own
    // these. The first name has no id at all and goes as well.
    const std::string gone[] = {"player.data.tmp", "preferences.json.tmp-999999999-0", "p.tmp-999999999-12"};
    for (const auto& name : kept) std::ofstream(dir / name) << "x";
    for (const auto& name : gone) std::ofstream(dir / name) << "x";
    fs::create_directory(dir / "folder.tmp");  // not a file of ours
    PersistentData(dir.string()).removeStaleTemporaries();
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
    for (const auto& name : gone) EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir / "folder.tmp"));
}

TEST(PersistentFolder, FollowsXdgDataHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied before the variable is changed, because the pointer from getenv may not stay valid
    // after setenv.
    std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(PersistentData::defaultFolder(), "/tmp/xdg/tetherblade");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(PersistentData::defaultFolder(),
              std::string(std::getenv("HOME")) + "/.local/share/tetherblade");
    // Restores the variable for later tests in this process; if it was unset at the start, it is
    // already unset again.
    if (oldXdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
