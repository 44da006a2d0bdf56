// Loading level 1 (build index 2) from scene 0: the synchronous load stalls one frame for all of
// it; the asynchronous load reads and parses on the loader thread, so its frames pay only for
// building the scene at the switch. Figures: the synchronous stall, the asynchronous load's worst
// frame and its main-thread time over all its frames, and the bare-library reference of the work
// moved off the frame (reading and parsing the same files with nlohmann-json alone).
// ratio = worst asynchronous frame / synchronous stall.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"

namespace {

namespace fs = std::filesystem;
using namespace tb;
using Clock = std::chrono::steady_clock;

constexpr int kLevel = 2;
constexpr float kFrame = 1 / 60.0f;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The game at scene 0 in a fresh engine, so nothing of the level is cached yet.
std::unique_ptr<Engine> atTitle(const fs::path& folder) {
    auto engine = std::make_unique<Engine>();
    installData(*engine, defaultDataRoot());
    setPersistentFolder(*engine, folder.string());
    engine->scenes.loadScene(0);
    engine->frame(kFrame);
    return engine;
}

// Every data file the level names, found the way the loader finds them: ".json" strings, to the end.
std::vector<fs::path> levelFiles() {
    std::vector<std::string> queue{"scenes/level1.json"};
    std::set<std::string> seen(queue.begin(), queue.end());
    std::vector<fs::path> files;
    for (size_t i = 0; i < queue.size(); ++i) {
        fs::path p = fs::path(defaultDataRoot()) / queue[i];
        if (!fs::is_regular_file(p)) continue;
        files.push_back(p);
        std::ifstream in(p);
        std::vector<const nlohmann::ordered_json*> stack;
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(in);
        stack.push_back(&j);
        while (!stack.empty()) {
            const auto* v = stack.back();
            stack.pop_back();
            if (v->is_string()) {
                const auto& s = v->get_ref<const std::string&>();
                if (s.size() > 5 && s.ends_with(".json") && seen.insert(s).second) queue.push_back(s);
            } else if (v->is_structured()) {
                for (const auto& c : *v) stack.push_back(&c);
            }
        }
    }
    return files;
}

void LevelLoadSynchronousAgainstAsynchronousFrames(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("tb_bench_load_" + std::to_string(::getpid()));
    const std::vector<fs::path> files = levelFiles();
    double sync = 0, worst = 0, mainThread = 0, reference = 0;
    int runs = 0, frames = 0;
    for (auto _ : state) {
        {
            auto engine = atTitle(folder);
            auto t0 = Clock::now();
            engine->scenes.loadScene(kLevel);
            sync += since(t0);
        }
        {
            auto engine = atTitle(folder);
            auto t0 = Clock::now();
            auto op = engine->scenes.loadSceneAsync(kLevel);
            double runWorst = since(t0), runMain = runWorst;
            while (!op->isDone) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the rest of a frame's time
                auto f0 = Clock::now();
                engine->frame(kFrame);
                const double f = since(f0);
                runWorst = std::max(runWorst, f);
                runMain += f;
                ++frames;
            }
            worst += runWorst;
            mainThread += runMain;
        }
        auto t0 = Clock::now();
        for (const fs::path& p : files) {
            std::ifstream in(p, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
        }
        reference += since(t0);
        ++runs;
    }
    fs::remove_all(folder);
    state.counters["sync_stall_ms"] = sync / runs * 1e3;
    state.counters["async_worst_frame_ms"] = worst / runs * 1e3;
    state.counters["async_main_thread_ms"] = mainThread / runs * 1e3;
    state.counters["async_frames"] = double(frames) / runs;
    state.counters["reference_read_parse_ms"] = reference / runs * 1e3;
    state.counters["files"] = double(files.size());
    state.counters["ratio"] = sync > 0 ? worst / sync : 0;
}
BENCHMARK(LevelLoadSynchronousAgainstAsynchronousFrames)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
