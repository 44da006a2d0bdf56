/*
 * Runs the built executable's play and sim commands as child processes and judges them by exit
 * status, printed text and the files they leave. The fixture gives a test its own temporary
 * folder, and play() runs there with no display to find, so relative paths in the arguments land
 * inside it. Where offscreen GL is missing, the screenshot tests expect the matching message or
 * skip. Recorded runs are read back as JSON and handed to sim, which ties the two commands
 * together. The last test needs a window and works outside the fixture, under a virtual X server.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/render/Offscreen.h"
#include "sim/SimTestSupport.h"

namespace {

namespace fs = std::filesystem;

class PlayWithoutDisplay : public ::testing::Test {
  protected:
    // The process id keeps test processes that run side by side apart. Tests within one process
    // reuse the same path in turn, so TearDown has to empty it.
    fs::path dir = fs::temp_directory_path() / ("tb_play_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    // The arguments go into the shell command unquoted, so one string can hold several options,
    // and '' passes an empty value. Error output is merged into the returned text.
    tbtest::Run play(const std::string& args) {
        // No X, no Wayland, and SDL's offscreen driver: nothing counts as a display.
        return tbtest::runCommand("cd '" + dir.string() +
                                  "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen " TB_EXE
                                  " play " +
                                  args + " 2>&1");
    }
    static bool isPng(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        char sig[8] = {};
        in.read(sig, 8);
        // A file that is missing or shorter than 8 bytes leaves the stream in a failed state and
        // is refused here. The explicit length is needed because sig has no terminating zero.
        return in && std::string(sig, 8) == "\x89PNG\r\n\x1a\n";
    }
    std::vector<fs::path> pngs(const fs::path& where) {
        std::vector<fs::path> v;
        // Subfolders are not searched, the order is unspecified, and a folder that does not exist
        // throws.
        for (auto& e : fs::directory_iterator(where))
            if (e.path().extension() == ".png") v.push_back(e.path());
        return v;
    }
};

TEST_F(PlayWithoutDisplay, ASceneAskedForRunsHeadlessAndWritesThreeScreenshots) {
    // The test process probes for GL itself, because the answer decides which outcome play has to
    // report.
    bool gl = tb::OffscreenContext::create(64, 64) != nullptr;
    const fs::path shots = dir / "shots/a";
    auto r = play("--shots shots/a --scene 2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("headless"), std::string::npos) << r.out;
    // Without GL the run must still succeed; it names the null backend and there are no pictures
    // to look at.
    if (!gl) {
        EXPECT_NE(r.out.find("null backend"), std::string::npos) << r.out;
        return;
    }
    EXPECT_NE(r.out.find("screenshots in " + shots.string()), std::string::npos) << r.out;
    EXPECT_TRUE(pngs(dir).empty()) << "nothing lands in the folder play runs in";
    auto files = pngs(shots);
    EXPECT_EQ(files.size(), 3u) << "the first, middle and last frame: " << r.out;
    for (auto& f : files) {
        EXPECT_TRUE(isPng(f)) << f;
        EXPECT_NE(r.out.find(f.filename().string()), std::string::npos) << "each screenshot is reported";
    }
}

// `make play` on a machine without a display: the bot plays level 1 and the run is shown in
// screenshots and one contact sheet, in out/screenshots under the folder play runs in.
TEST_F(PlayWithoutDisplay, WithoutASceneTheBotPlaysLevelOneAndWritesScreenshotsAndASheet) {
    auto r = play("");
    EXPECT_EQ(r.status, 0) << "the bot completes level 1: " << r.out;
    EXPECT_NE(r.out.find("the bot plays level 1 headless"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("level completed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("killed"), std::string::npos) << "the timeline names the kills: " << r.out;
    // What comes before this holds with or without GL, since the bot's run does not depend on
    // being drawn.
    if (!tb::OffscreenContext::create(64, 64)) {
        EXPECT_NE(r.out.find("no screenshots"), std::string::npos) << r.out;
        return;
    }
    const fs::path shots = dir / "out/screenshots";
    EXPECT_NE(r.out.find("screenshots in " + shots.string()), std::string::npos) << r.out;
    auto files = pngs(shots);
    // The contact sheet lies in the same folder and is counted, so this asks for at least three
    // screenshots beside it.
    EXPECT_GE(files.size(), 4u) << r.out;
    EXPECT_TRUE(isPng(shots / "bot_level1_sheet.png")) << r.out;
    for (auto& f : files) {
        EXPECT_TRUE(isPng(f)) << f;
        EXPECT_NE(r.out.find(f.filename().string()), std::string::npos) << "each picture is reported";
    }
}

TEST_F(PlayWithoutDisplay, BadArgumentsFailWithAMessage) {
    // In turn: a scene number out of range, a word where a number belongs, and an option without
    // its value.
    for (std::string args : {"--scene 99", "--scene two", "--shots"}) {
        SCOPED_TRACE(args);
        auto r = play(args);
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(r.out.empty());
    }
}

TEST_F(PlayWithoutDisplay, ARecordPathThatCannotBeWrittenIsRefusedBeforeTheSession) {
    // A folder with the name of the record file gives the second case a path that exists but
    // cannot be a file.
    fs::create_directories(dir / "folder.json");
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--record missing/run.json", "play: cannot record to \"missing/run.json\": cannot be written"},
        {"--record folder.json", "play: cannot record to \"folder.json\": is a folder"},
        {"--record ''", "--record needs a file name"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = play(std::string(c.args) + " --shots shots");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // A check made only when the recording is saved would come after the session had printed
        // "headless" and made its screenshot folder. Both must be absent.
        EXPECT_EQ(r.out.find("headless"), std::string::npos) << "the session ran: " << r.out;
        EXPECT_FALSE(fs::exists(dir / "shots"));
    }
}

TEST_F(PlayWithoutDisplay, ARecordedHeadlessRunIsAScenarioTheSimRunnerReplays) {
    auto r = play("--record run.json --scene 5 --shots shots");
    ASSERT_EQ(r.status, 0) << r.out;
    auto sc = nlohmann::json::parse(std::ifstream(dir / "run.json"));
    EXPECT_EQ(sc["scene"], 5);
    EXPECT_EQ(sc["frames"], 180) << "the headless run's 3 s at 1/60 s";
    auto replay = tbtest::sim((dir / "run.json").string(), true);
    EXPECT_EQ(replay.status, 0) << replay.out;
}

TEST_F(PlayWithoutDisplay, SimWithShotsDrawsTheScenarioAndPrintsTheSameDumps) {
    if (!tb::OffscreenContext::create(64, 64)) GTEST_SKIP() << "offscreen GL is not available";
    // The temporary stream closes at the end of this statement, so the scenario is complete on
    // disk before sim reads it. Frames count from 0, which makes 39 the last of the 40.
    std::ofstream(dir / "look.scenario.json") << R"({"scene": 5, "frames": 40, "frameTime": 0.0166667,
        "dump": [{"frames": [39], "object": "type:Camera", "component": "Transform", "field": "position"}]})";
    const std::string scenario = (dir / "look.scenario.json").string();
    auto drawn = tbtest::runCommand("cd '" + dir.string() + "' && " TB_EXE " sim '" + scenario +
                                    "' --shots shots --every 15 2>&1");
    ASSERT_EQ(drawn.status, 0) << drawn.out;
    auto files = pngs(dir / "shots");
    // Directory order is unspecified. Sorting by name gives frame order here because both frame
    // numbers have two digits.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u) << "frames 15 and 30";
    EXPECT_EQ(files[0].filename(), "look_frame15.png");
    for (auto& f : files) EXPECT_TRUE(isPng(f)) << f;
    auto plain = tbtest::sim(scenario, true);
    ASSERT_EQ(plain.status, 0) << plain.out;
    // The outputs are compared whole, so drawing may not print even one line of its own.
    EXPECT_EQ(drawn.out, plain.out) << "drawing changes nothing the scenario prints";

    auto bad = tbtest::runCommand(TB_EXE " sim '" + scenario + "' --shots shots --every 0 2>&1");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("--every"), std::string::npos) << bad.out;
}

}  // namespace

namespace {

// The windowed path under a virtual X server: SDL turns SIGTERM into a quit, like closing the window.
TEST(PlayInAWindow, RunsUntilQuitThenWritesTheRecordedScenario) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    fs::path dir = fs::temp_directory_path() / ("tb_window_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The desktop libraries (D-Bus, the GL driver) keep allocations past exit; leaks of the game's
    // own code are caught by the headless runs.
    std::ofstream(dir / "session.sh")
        << "cd '" << dir.string() << "'\n"
        << "ASAN_OPTIONS=detect_leaks=0 " TB_EXE
           " play --record run.json --scene 5 > out.txt 2>&1 & p=$!\n"
           "for i in $(seq 600); do grep -q playing out.txt && break; sleep 0.1; done\n"
           "sleep 0.5; kill -TERM $p; wait $p\n";
    // The script starts play in the background and polls its output for "playing" up to 600 times,
    // 0.1 s apart, so for about a minute. Half a second later it sends SIGTERM, which leaves time
    // for some frames. It ends with wait, so its exit status is play's own, and xvfb-run passes
    // that on.
    auto r = tbtest::runCommand("xvfb-run -a sh '" + (dir / "session.sh").string() + "' 2>&1");
    std::ifstream outFile(dir / "out.txt");
    std::string out((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(r.status, 0) << r.out << out;
    EXPECT_NE(out.find("in a window"), std::string::npos) << out;
    // With exceptions off, a missing or broken recording gives a discarded value instead of
    // throwing, so the assertion below can print what play said.
    auto sc = nlohmann::json::parse(std::ifstream(dir / "run.json"), nullptr, false);
    ASSERT_TRUE(sc.is_object()) << out;
    EXPECT_EQ(sc["scene"], 5);
    // How many frames fit in before the signal depends on the machine, so no exact count is
    // expected.
    EXPECT_GT(sc["frames"].get<int>(), 0) << "frames ran at the fixed recording step";
    EXPECT_EQ(tbtest::sim((dir / "run.json").string(), true).status, 0);
    fs::remove_all(dir);
}

}  // namespace
