// Scenarios with scene loads read in slices on the main thread, as the browser reads them, against
// the loader thread: the same bytes, and loads that take the documented frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/sim/ScenarioRunner.h"

namespace {

namespace fs = std::filesystem;
using tb::Engine;

struct LoadEvent {
    int frame;
    bool request;  // a load asked for; otherwise a scene switched in
    std::string scene;
    bool operator==(const LoadEvent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const LoadEvent& e) {
    return os << "frame " << e.frame << (e.request ? " request " : " switch ") << e.scene;
}

struct ScenarioRun {
    int status = -1;
    std::string out, err;
    std::vector<LoadEvent> loads;
};

// The runner in this process with loads read one way, in a persistent folder of its own.
ScenarioRun runScenario(const std::string& file, bool threaded) {
    std::string pattern = (fs::temp_directory_path() / "tb_sliced_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    ScenarioRun run;
    tb::ScenarioOptions options;
    options.persistentDir = pattern;
    options.prepare = [&run, threaded](Engine& engine) {
        engine.scenes.threadedLoads = threaded;
        auto prepare = engine.scenes.prepare;
        engine.scenes.prepare = [&run, &engine, prepare](const std::string& path) {
            run.loads.push_back({engine.time.frameCount, true, path});
            return prepare(path);
        };
        engine.scenes.activeSceneChanged.add([&run, &engine](const std::pair<tb::Scene, tb::Scene>& change) {
            run.loads.push_back({engine.time.frameCount, false, change.second.path});
        });
    };
    std::ostringstream out, err;
    run.status = tb::runScenarioFile(file, options, out, err);
    run.out = out.str();
    run.err = err.str();
    fs::remove_all(pattern);
    return run;
}

std::vector<std::string> scenarioFiles() {
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(TB_TESTS_DIR))
        if (e.path().string().ends_with(".scenario.json")) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

class SlicedSceneLoads : public ::testing::TestWithParam<std::string> {};

TEST_P(SlicedSceneLoads, PrintTheSameBytesAndSwitchInTheSameFramesAsThreadedOnes) {
    ScenarioRun threaded = runScenario(GetParam(), true);
    ScenarioRun sliced = runScenario(GetParam(), false);
    ASSERT_EQ(threaded.status, 0) << threaded.err;
    EXPECT_FALSE(threaded.out.empty());
    EXPECT_EQ(sliced.status, threaded.status) << sliced.err;
    EXPECT_EQ(sliced.out, threaded.out);
    EXPECT_EQ(sliced.err, threaded.err);
    EXPECT_EQ(sliced.loads, threaded.loads);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SlicedSceneLoads, ::testing::ValuesIn(scenarioFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).filename().string();
                             name = name.substr(0, name.find('.'));
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// The menus scenario walks through the store into a level by the loading screen: each load asked
// for in frame F switches in at the start of F + 2, as docs/scenarios.md promises.
TEST(SlicedSceneLoadsTiming, ALoadAskedForInFrameFSwitchesInAtFramePlusTwo) {
    ScenarioRun run = runScenario(std::string(TB_TESTS_DIR) + "/scenarios/menus.scenario.json", false);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_GE(run.loads.size(), 2u);
    // The scene the run starts in is loaded before the first frame, at once.
    EXPECT_EQ(run.loads[0], (LoadEvent{0, true, "scenes/main_menu.json"}));
    EXPECT_EQ(run.loads[1], (LoadEvent{0, false, "scenes/main_menu.json"}));
    size_t asked = 0;
    for (size_t i = 2; i < run.loads.size(); ++i) {
        const LoadEvent& e = run.loads[i];
        if (!e.request) continue;
        ++asked;
        ASSERT_LT(i + 1, run.loads.size()) << e << " never switched in";
        EXPECT_EQ(run.loads[i + 1], (LoadEvent{e.frame + 2, false, e.scene})) << e;
    }
    EXPECT_GE(asked, 3u);  // the store, back to the menu, the level
}

}  // namespace
