// `tetherblade dev GetCoins` on a persistent folder that something else has tampered with: a
// FIFO, a device node, a link to an endless device, a folder, a huge file, damaged files with and
// without a good last copy, links planted at temporary names. Every row: the command ends (no
// hang), exits as documented, says what it did, and every good file is byte for byte as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "sim/SimTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string, so callers that must tell a missing file
// from an empty one check existence separately.
std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file and follows a link at that path. The temporary stream closes at
// the end of the statement, so the bytes are on file before a command is started.
void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives each test a private root holding the save folder's path and a bystander file. SetUp leaves
// the save folder uncreated, so the first command has to make it, which the permission test relies
// on.
class HostileFolder : public ::testing::Test {
  protected:
    // The folder and victim paths are built from this member, so it must stay declared before
    // them.
    fs::path root = fs::temp_directory_path() /
                    ("tb_hostile_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path folder = root / "saves";
    fs::path victim = root / "victim.txt";  // outside the folder: nothing may ever write it

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root);
        put(victim, "not a save\n");
    }
    void TearDown() override { fs::remove_all(root); }

    // One command of the real executable; a run that hangs is stopped and reads as status 124.
    tbtest::Run dev(const std::string& command, const fs::path& dir) {
        // Standard error is merged in because the tests search messages and results in one string,
        // and the empty standard input keeps a command from waiting on a terminal. The path is
        // single-quoted for the shell, so it must not contain a single quote.
        return tbtest::runCommand("timeout 60 " + std::string(TB_EXE) + " dev " + command + " --data-dir '" +
                                  dir.string() + "' 2>&1 </dev/null");
    }
    // Two earlier runs: 10 coins and the gun bought (the progress file as a tool wrote it).
    void playedBefore() {
        ASSERT_EQ(dev("GetCoins", folder).status, 0);
        ASSERT_EQ(dev("GetCoins", folder).status, 0);
        const std::string file = (folder / "player.data").string();
        auto dump = tbtest::runCommand(std::string(TB_EXE) + " save dump '" + file + "'");
        ASSERT_EQ(dump.status, 0);
        std::string text = dump.out;
        const std::string gun = R"({"item":{"key":"records/items/gun.json"},"stackableAmount":0,"price":1500,)"
                                R"("requiredLevel":1,"bought":true},)";
        // The position found is that of the bracket, so adding 1 inserts just before the first
        // object. The gun text ends in a comma, which turns [{a}] into [{gun},{a}].
        text.insert(text.find("[{") + 1, gun);
        put(root / "in.txt", text);
        // Both copies get the same content, so the gun is still bought when a row destroys the
        // main file and the last copy takes over.
        for (const std::string& f : {file, file + ".last"})
            ASSERT_EQ(tbtest::runCommand(std::string(TB_EXE) + " save pack '" + f + "' < '" +
                                         (root / "in.txt").string() + "'")
                          .status,
                      0);
    }
    // Maps file name to content. The entry itself is examined, not what a link points to: reading
    // a FIFO would block, and reading a link to an endless device would never finish.
    std::map<std::string, std::string> regularFiles() const {
        std::map<std::string, std::string> files;
        for (auto& e : fs::directory_iterator(folder))
            if (fs::is_regular_file(fs::symlink_status(e.path()))) files[e.path().filename()] = bytesOf(e.path());
        return files;
    }
};

// Each row rebuilds a played folder, damages it, runs one command that adds 5 coins and then
// inspects what is left. A recovered balance of 10 therefore shows as 15, and a store that starts
// empty shows as 5.
TEST_F(HostileFolder, EveryRowEndsAsDocumentedAndLeavesEveryGoodFileAsItWas) {
    const std::string prefs = "preferences.json";
    struct Row {
        const char* what;
        std::function<void(const fs::path& folder)> tamper;
        // Put the file expected to be set aside first, because only the first entry is checked for
        // a .bad.1 copy.
        std::vector<std::string> replaced;  // files the row damages (not compared)
        std::string says;                   // in what the command prints
        std::string coins;                  // the balance line, after the command's 5 coins
    };
    const std::string usedCopy = "the last good copy was used";
    const Row rows[] = {
        {"a FIFO in place of the preferences",
         [&](const fs::path& f) { ASSERT_EQ(::mkfifo((f / prefs).c_str(), 0600), 0); }, {prefs},
         "is not a regular file); set aside as " + (folder / prefs).string() + ".bad.1; " + usedCopy, "coins 15"},
        {"a device node in place of the preferences",
         [&](const fs::path& f) { ASSERT_EQ(::mknod((f / prefs).c_str(), S_IFCHR | 0600, makedev(1, 5)), 0); },
         {prefs}, "is not a regular file); set aside as", "coins 15"},
        {"a link to an endless device", [&](const fs::path& f) { fs::create_symlink("/dev/zero", f / prefs); },
         {prefs}, "is not a regular file); set aside as", "coins 15"},
        {"a folder in place of the preferences", [&](const fs::path& f) { fs::create_directory(f / prefs); },
         {prefs}, "is a folder, not a file); set aside as", "coins 15"},
        {"a huge preferences file",
         [&](const fs::path& f) {
             const int fd = ::open((f / prefs).c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_GE(fd, 0);
             // Extends the file without writing data; 100 shifted left by 20 is 104857600, the
             // byte count the expected message contains.
             ASSERT_EQ(::ftruncate(fd, off_t(100) << 20), 0);
             ::close(fd);
         },
         {prefs}, "104857600 bytes, larger than", "coins 15"},
        {"a cut-off preferences file with a good last copy",
         [&](const fs::path& f) { put(f / prefs, "{\"Coin\": 1"); }, {prefs}, usedCopy, "coins 15"},
        {"both copies of the preferences cut off: the progress file is kept",
         [&](const fs::path& f) {
             // Both copies stop in the middle of the object, so neither can be parsed and the 10
             // saved coins are lost.
             put(f / prefs, "{\"Coin\": 1");
             put(f / (prefs + ".last"), "{\"Co");
         },
         {prefs, prefs + ".last"}, "so the store starts empty", "coins 5"},
        {"a FIFO in place of the progress file",
         [&](const fs::path& f) { ASSERT_EQ(::mkfifo((f / "player.data").c_str(), 0600), 0); }, {"player.data"},
         "is not a regular file; set aside as " + (folder / "player.data").string() +
             ".bad.1 and its last good copy put in its place",
         "coins 15"},
        {"a link planted at a temporary name of a run that is gone",
         [&](const fs::path& f) {
             // Opening either name for plain writing would follow the link and overwrite the
             // victim, which the comparison after the run would reveal.
             fs::create_symlink(victim, f / (prefs + ".tmp"));
             fs::create_symlink(victim, f / "player.data.tmp-999999999-0");
         },
         {}, "GetCoins:", "coins 15"},
        {"a stale temporary of a killed run", [&](const fs::path& f) { put(f / (prefs + ".tmp-999999999-3"), "{"); },
         {}, "GetCoins:", "coins 15"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(folder);
        playedBefore();
        auto before = regularFiles();
        // The original is removed first because mkfifo, mknod and the link and folder calls fail
        // on a name already taken. Dropping it from the snapshot keeps it out of the later
        // comparison.
        for (const std::string& f : row.replaced) {
            before.erase(f);
            fs::remove(folder / f);
        }
        row.tamper(folder);

        const tbtest::Run r = dev("GetCoins", folder);
        ASSERT_EQ(r.status, 0) << r.out;  // 124: it hung
        EXPECT_NE(r.out.find(row.says), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("GetCoins: " + row.coins), std::string::npos) << r.out;
        EXPECT_EQ(bytesOf(victim), "not a save\n");

        // The good files are as they were (the gun still bought), except the balance just stored;
        // nothing half-written stays.
        const auto after = regularFiles();
        // Names starting with the preferences name are skipped, since the new balance changes
        // those files and their copies. A missing file compares as "(gone)", so it fails visibly.
        for (const auto& [name, bytes] : before)
            if (name.rfind(prefs, 0) != 0) {
                EXPECT_EQ(after.count(name) ? after.at(name) : "(gone)", bytes) << name;
            }
        // Searching for .tmp anywhere in the name also catches the planted links and stale
        // temporaries, so the command has to clear those too.
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
        // What was damaged is kept aside, not lost, and the next run is quiet.
        if (!row.replaced.empty()) {
            // Looks at the entry itself, so a link that was set aside counts whatever it points
            // to.
            EXPECT_TRUE(fs::exists(fs::symlink_status(folder / (row.replaced[0] + ".bad.1"))));
        }
        // A second process must find nothing damaged, which shows that the first one left the
        // folder repaired and did not merely work around the problem.
        const tbtest::Run next = dev("Load", folder);
        EXPECT_EQ(next.status, 0) << next.out;
        EXPECT_EQ(next.out.find("damaged"), std::string::npos) << next.out;
        auto dump = tbtest::runCommand(std::string(TB_EXE) + " save dump '" + (folder / "player.data").string() + "'");
        EXPECT_NE(dump.out.find("records/items/gun.json"), std::string::npos) << dump.out;
    }
}

TEST_F(HostileFolder, TheFolderAndItsFilesAreTheUsersOnly) {
    // Neither level exists yet, so the command creates both, and the parent must be as private as
    // the folder named on the command line.
    ASSERT_EQ(dev("GetCoins", folder / "deeper").status, 0);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder / "deeper").permissions() & fs::perms::all, fs::perms::owner_all);
    for (auto& e : fs::directory_iterator(folder / "deeper"))
        EXPECT_EQ(e.status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << e.path();
}

TEST_F(HostileFolder, ACommandThatCouldNotStoreSaysSoAndFails) {
    // A regular file as a parent makes creating the folder fail for every user, root included,
    // which permission bits would not ensure.
    put(root / "file", "x");
    const tbtest::Run r = dev("GetCoins", root / "file" / "saves");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("GetCoins: not stored"), std::string::npos) << r.out;
    // The new balance must not be printed when it was not stored.
    EXPECT_EQ(r.out.find("coins 5"), std::string::npos) << r.out;
    EXPECT_EQ(bytesOf(root / "file"), "x");
}

TEST_F(HostileFolder, SavePackReplacesOnlyASaveFileAndNeedsReadableInput) {
    const fs::path node = root / "node", link = root / "link", out = root / "out.data";
    // Creating a device node normally needs root rights on Linux; without them the test ends here.
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    fs::create_symlink(victim, link);
    for (const fs::path& target : {node, link, root}) {
        SCOPED_TRACE(target.string());
        auto r = tbtest::runCommand(std::string(TB_EXE) + " save pack '" + target.string() + "' < '" +
                                    victim.string() + "' 2>&1");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("nothing was written"), std::string::npos) << r.out;
    }
    // If a save had been renamed over the node or the link, the entry would now be a regular file;
    // the victim's bytes show that nothing was written through the link.
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(node)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(bytesOf(victim), "not a save\n");
    // A folder as standard input cannot be read: no empty save is written.
    auto r = tbtest::runCommand(std::string(TB_EXE) + " save pack '" + out.string() + "' < '" + root.string() +
                                "' 2>&1");
    // The shell can open a folder for reading, so the failure comes only when the program reads
    // from it, and it must not be taken for empty input.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("standard input could not be read"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
