/*
 * Runs a fixed sequence of dev commands, each as its own process sharing one data folder, and
 * checks exit status and printed balance. Since nothing but the folder links the processes, each
 * expected line depends on the steps before it, so the order of the table matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "sim/SimTestSupport.h"

namespace {

namespace fs = std::filesystem;

// `tetherblade dev COMMAND` on a persistent folder of the test's own, one process per command as
// a developer runs them.
TEST(DevCommands, EachCommandRunsOnTheSavedProgressAndLeavesItForTheNextRun) {
    // The process id keeps parallel runs apart. Clearing leftovers first matters because the first
    // step expects the balance to start from nothing.
    const fs::path folder = fs::temp_directory_path() / ("tb_dev_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    struct Step {
        std::string command;
        int status;
        std::string says;
    };
    // GetCoins adds 5, so two runs print 5 and then 10; the rejected Spend must exit with 1.
    const Step steps[] = {
        {"GetCoins", 0, "GetCoins: coins 5, level 1 of 6"},
        {"GetCoins", 0, "GetCoins: coins 10, level 1 of 6"},
        {"IncreaseLevel", 0, "IncreaseLevel: coins 10, level 2 of 6"},
        {"Save", 0, "Save: coins 10, level 2 of 6"},
        {"Load", 0, "Load: coins 10, level 2 of 6"},
        {"Reset", 0, "Reset: coins 10, level 2 of 6"},  // the running values stay
        {"Load", 0, "Load: coins 0, level 1 of 6"},     // a first start again
        {"Spend", 1, "the commands are Save, Load, IncreaseLevel, GetCoins, Reset"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        auto r = tbtest::runCommand(std::string(TB_EXE) + " dev " + s.command + " --data-dir '" +
                                    folder.string() + "' 2>&1");
        EXPECT_EQ(r.status, s.status) << r.out;
        EXPECT_NE(r.out.find(s.says), std::string::npos) << r.out;
    }
    EXPECT_TRUE(fs::is_regular_file(folder / "player.data"));
    EXPECT_TRUE(fs::is_regular_file(folder / "playerConfig.data"));
    fs::remove_all(folder);
}

}  // namespace
