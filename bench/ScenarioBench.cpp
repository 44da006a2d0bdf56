// The scenario runner on a light scene with many steps and dumps, against the same scene's frames
// run bare in the same process (the reference): the ratio is what the runner adds to a run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ReferenceRatio.h"
#include "platform/data/DataLibrary.h"
#include "platform/sim/ScenarioRunner.h"

namespace {

using namespace tb;
namespace fs = std::filesystem;

constexpr int kFrames = 600;
constexpr int kObjects = 100;
constexpr float kFrameTime = 1 / 60.0f;

// A data folder with one scene of plain objects.
fs::path writeData() {
    fs::path root = fs::temp_directory_path() / ("tb_scenario_bench_" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    std::ofstream(root / "build.json") << R"({"scenes": ["scenes/things.json"]})";
    json objects = json::array();
    for (int i = 0; i < kObjects; ++i) objects.push_back({{"name", "Thing" + std::to_string(i)}});
    std::ofstream(root / "scenes/things.json") << json{{"objects", objects}}.dump();
    return root;
}

// `steps` set steps spread over the run, or all due after its end (`late`), which costs only
// their reading: what each frame pays for steps that are not due shows alone.
json scenario(int steps, bool late) {
    json s = json::array();
    for (int i = 0; i < steps; ++i)
        s.push_back({{"frame", late ? kFrames + i : i * kFrames / steps},
                     {"set",
                      {{"object", "Thing" + std::to_string(i % kObjects)},
                       {"component", "Transform"},
                       {"field", "localPosition"}}},
                     {"value", {i, 0, 0}}});
    json dumps = json::array();
    for (int i = 0; i < 3; ++i)
        dumps.push_back({{"every", 10},
                         {"object", "Thing" + std::to_string(i)},
                         {"component", "Transform"},
                         {"field", "position"}});
    dumps.push_back(
        {{"frames", {0, kFrames - 1}}, {"object", "Thing9"}, {"component", "GameObject"}, {"field", "name"}});
    return {{"scene", 0}, {"frameTime", kFrameTime}, {"frames", kFrames}, {"steps", s}, {"dump", dumps}};
}

void ScenarioRunAgainstBareFrames(benchmark::State& state) {
    fs::path root = writeData();
    json sc = scenario(int(state.range(0)), state.range(1) != 0);
    ScenarioOptions options;
    options.dataRoot = root.string();
    options.persistentDir = (root / "saves").string();
    auto bare = [&] {
        Engine engine;
        installData(engine, root.string());
        engine.scenes.loadScene(0);
        for (int f = 0; f < kFrames; ++f) engine.frame(kFrameTime);
    };
    auto runner = [&] {
        std::ostringstream out, err;
        if (runScenario(sc, "bench", options, out, err) != kScenarioOk)
            state.SkipWithError(err.str().c_str());
    };
    for (auto _ : state) tbbench::timeAgainstReference(runner, bare, 3, 1).report(state);
    fs::remove_all(root);
}
BENCHMARK(ScenarioRunAgainstBareFrames)
    ->ArgNames({"steps", "late"})
    ->Args({100, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
