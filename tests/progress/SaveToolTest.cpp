// `tetherblade save dump` and `save pack`: the entry function in process, and the real binary.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "SaveFilesFixture.h"
#include "progress/SaveTool.h"
#include "sim/SimTestSupport.h"

namespace {

using namespace tbtest;

struct ToolRun {
    int status;
    std::string out, err;
};

// Feeds the entry function from string streams, so status, output and error text can be checked
// apart without starting a process. The arguments begin at the subcommand: {"pack", file} here is
// "save pack file" on the real command line.
ToolRun tool(std::vector<std::string> args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    int status = tb::runSaveTool(args, in, out, err);
    return {status, out.str(), err.str()};
}

class SaveTool : public SaveFilesFixture {};

TEST_F(SaveTool, PackThenDumpGivesBackTheTextByteForByte) {
    const std::string file = (dir / "any.data").string();
    // The text with a NUL inside needs its explicit length of 3; built from the bare literal it
    // would end after "a".
    const std::string texts[] = {
        "", "{}", "not JSON at all\n", std::string("a\0b", 3), "\xE2\x82\xAC\r\n\t", std::string(300, 'x'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Every pass writes to the same file, so the 3-byte text after the 16-byte one also shows
        // that packing replaces the old contents and leaves no tail.
        ToolRun pack = tool({"pack", file}, text);
        EXPECT_EQ(pack.status, 0) << pack.err;
        EXPECT_EQ(fileBytes(file), tb::packTextContainer(text, file));  // as the game writes it
        ToolRun dump = tool({"dump", file});
        EXPECT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(dump.out, text);
    }
}

TEST_F(SaveTool, DumpShowsWhatTheGameSaved) {
    updated().boughtitems = {entry("gun")};
    updated().Save(progressPath(), settingsPath());
    EXPECT_EQ(tool({"dump", progressPath()}).out, textOf(progressPath()));
    // rfind with start 0 can match only at the very beginning, so this is a "starts with" test.
    EXPECT_EQ(tool({"dump", settingsPath()}).out.rfind(R"({"senstivity":10,)", 0), 0u);
}

TEST_F(SaveTool, DamagedOrMissingFilesAndBadInputExitOneNamingTheFile) {
    const std::string file = (dir / "player.data").string();
    const std::string good = tb::packTextContainer("{\"a\":1}", file);
    // In turn: the last byte missing, only the first ten bytes, plain text that was never packed,
    // and one byte too many.
    for (const std::string& bytes :
         {good.substr(0, good.size() - 1), good.substr(0, 10), std::string("{}"), good + "x"}) {
        putBytes(file, bytes);
        ToolRun dump = tool({"dump", file});
        EXPECT_EQ(dump.status, 1);
        EXPECT_EQ(dump.out, "");
        EXPECT_EQ(dump.err.rfind(file + ": ", 0), 0u) << dump.err;
    }
    ToolRun missing = tool({"dump", (dir / "none.data").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.data"), std::string::npos) << missing.err;

    // Input that is not UTF-8 is refused and the old file stays.
    putBytes(file, good);
    ToolRun pack = tool({"pack", file}, "\xFF\xFE");
    EXPECT_EQ(pack.status, 1);
    EXPECT_NE(pack.err.find(file), std::string::npos) << pack.err;
    EXPECT_EQ(fileBytes(file), good);

    // No command, no file, an unknown command and one argument too many end with the same status
    // as a bad file.
    for (auto args : std::vector<std::vector<std::string>>{{}, {"dump"}, {"show", file}, {"dump", file, "x"}})
        EXPECT_EQ(tool(args).status, 1);
}

TEST_F(SaveTool, TheBinaryPacksFromStandardInputAndDumps) {
    const std::string file = (dir / "cli.data").string();
    const std::string text = R"({"boughtitems":[]})";
    putBytes(dir / "in.txt", text);
    // The quotes keep a path with spaces as one shell argument.
    tbtest::Run pack =
        runCommand(std::string(TB_EXE) + " save pack '" + file + "' < '" + (dir / "in.txt").string() + "'");
    EXPECT_EQ(pack.status, 0);
    EXPECT_EQ(fileBytes(file), tb::packTextContainer(text, file));
    tbtest::Run dump = runCommand(std::string(TB_EXE) + " save dump '" + file + "'");
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out, text);

    putBytes(file, "\x00\x01");
    // 2>&1 joins the error stream to the captured output, where the message is looked for.
    tbtest::Run damaged = runCommand(std::string(TB_EXE) + " save dump '" + file + "' 2>&1");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find(file + ": not a save file"), std::string::npos) << damaged.out;
}

}  // namespace
