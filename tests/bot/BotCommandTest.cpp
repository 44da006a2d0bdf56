// `tetherblade bot` on the command line: what it prints and the exit status it ends with.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "sim/SimTestSupport.h"

namespace tbtest {
namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test processes running at the same time out of each
// other's saves. Standard error is merged into the captured text, so a failure prints both
// streams.
TEST(BotCommand, CompletingLevelOnePrintsTheTimelineAndExitsZero) {
    const fs::path saves = fs::temp_directory_path() / ("tb_bot_cli_" + std::to_string(::getpid()));
    fs::create_directories(saves);
    tbtest::Run r = runCommand(std::string(TB_EXE) + " bot 1 --data-dir '" + saves.string() + "' 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("killed Meller"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("level completed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("kills 2/2"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::is_empty(saves)) << "the run's saves went to --data-dir";
    // The checks above are EXPECTs, which do not return on failure, so the folder is removed even
    // when one of them fails.
    fs::remove_all(saves);
}

// Covers text that is not a level number, a number with no level behind it, and bad options. "inf"
// and "1e10" are there because a floating-point parser would accept them.
TEST(BotCommand, ABadCommandLineExitsOneWithAMessage) {
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c :
         {Case{"", "usage: tetherblade bot LEVEL"}, Case{"0", "LEVEL must be a level number"},
          Case{"one", "LEVEL must be a level number"}, Case{"inf", "LEVEL must be a level number"},
          Case{"1e10", "LEVEL must be a level number"}, Case{"9", "no level 9: the game has levels 1 to 6"},
          Case{"1 --aim-error", "--aim-error needs a value"},
          Case{"1 --aim-error 95", "--aim-error needs degrees"},
          Case{"1 --record /", "--record / is a folder, not a file"},
          Case{"1 2", "usage: tetherblade bot LEVEL"}}) {
        // Names the arguments in a failure message, since the cases share the same two checks.
        SCOPED_TRACE(c.args);
        tbtest::Run r = runCommand(std::string(TB_EXE) + " bot " + c.args + " 2>&1");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace tbtest
