// `tetherblade pictures`: a bad size, frame count or save folder is refused with a message and
// status 1 before anything is drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim/SimTestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(PicturesCommand, ABadSizeFrameCountOrSaveFolderExitsOneWithAMessage) {
    // The process id in the name keeps two runs of this test at the same time out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("tb_pictures_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A plain file where a folder is wanted: a folder cannot be made at that path, so the last
    // case has to be refused.
    std::ofstream(dir / "a-file") << "not a folder";
    // The single quotes are for the shell, which would split a temporary path with a space in it.
    const std::string out = "'" + (dir / "out").string() + "'";
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {out + " --size 0x10", "--size needs WIDTHxHEIGHT (1 to 4096 each)"},
        {out + " --size 10x99999999999", "--size needs WIDTHxHEIGHT"},
        {out + " --size 4097x10", "--size needs WIDTHxHEIGHT"},
        {out + " --size 12x", "--size needs WIDTHxHEIGHT"},
        {out + " --frames 1e3", "--frames needs a frame count (1 to 36000)"},
        {out + " --frames 36001", "--frames needs a frame count"},
        {out + " --frames 1 --data-dir '" + (dir / "a-file").string() + "'", "is not a folder it can make"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Folds standard error into the text that is searched, so the message is found whichever
        // stream it goes to.
        tbtest::Run r = tbtest::runCommand(std::string(TB_EXE) + " pictures " + c.args + " 2>&1");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    // The cases share one output folder, so a single look after the loop catches a picture left by
    // any of them.
    EXPECT_FALSE(fs::exists(dir / "out" / "main_menu.png")) << "nothing drawn for a refused run";
    fs::remove_all(dir);
}

}  // namespace
