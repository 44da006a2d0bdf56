// The browser build's figures. The crowded level of CrowdedLevel (level 1 with 50 enemies, a fifth
// dead as ragdolls, crates and barrels, the player circling with the gun on fire; null backends,
// Engine::frame at 1/60 s) runs natively here, the reference, and in WebAssembly in headless
// Chromium (build/web-bench, driven by bench/web_page_bench.py), in alternating batches of the same
// frames, so a machine shared with other work slows both alike. Then the shipped page (build/web),
// served by scripts/serve-web's gzipping handler: page start to its first drawn menu frame over cold
// loads, the download as the server compresses it, and the wasm heap in the menu and in level 3.
//
// Counters: native_mean_ms / native_p99_ms, web_mean_ms / web_p99_ms and ratio / ratio_p99 (page
// over native; goal ratio <= 1.5), ratio_batch_median (the median of the batches' ratios, which
// a burst of other work on the machine moves less), native_setup_s and web_setup_s (scene load
// and warm-up), startup_ms (median of the cold loads, goal <= 2000) with startup_max_ms,
// download_mb (gzip bytes of every file the page needs, goal <= 10), served_mb (all the server
// sent for one cold load, the service worker's own copies included), heap_menu_mb and
// heap_level3_mb (goal <= 256), heap_crowd_mb (the benchmark module's after its frames) and
// heap_crowd_used_mb (how much of it is in use). The label says which goals were missed.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "CrowdedLevel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int kEnemies = 50;
constexpr int kBatch = 30;  // frames per batch: native and page alternate
constexpr int kBatches = 20;
constexpr double kRatioGoal = 1.5, kStartupGoalMs = 2000, kDownloadGoalMb = 10, kHeapGoalMb = 256;
constexpr double kMb = 1024.0 * 1024.0;
const char* const kPython = "/usr/bin/python3";  // Debian's, which has python3-websocket

// The DevTools script as a child process, spoken to a line at a time.
class Script {
  public:
    explicit Script(const std::vector<std::string>& args) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        in_ = fdopen(toChild[1], "w");
        out_ = fdopen(fromChild[0], "r");
    }
    ~Script() {
        if (in_) fclose(in_);  // the script ends when its requests do
        if (out_) fclose(out_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // The script's next answer; {"error": why} when it failed or ended.
    json ask(const std::string& request) {
        if (!request.empty()) {
            fputs((request + "\n").c_str(), in_);
            fflush(in_);
        }
        std::string line;
        for (int c; (c = fgetc(out_)) != EOF && c != '\n';) line += char(c);
        json j = json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object())
            return {{"error", line.empty() ? "the DevTools script ended without an answer" : line}};
        return j;
    }
    bool started() const { return pid_ > 0 && in_ && out_; }

  private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

struct FrameTimes {
    std::vector<double> ms;
    double mean(size_t from = 0) const {
        double s = 0;
        for (size_t i = from; i < ms.size(); ++i) s += ms[i];
        return ms.size() > from ? s / double(ms.size() - from) : 0;
    }
    double p99() const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(0.99 * double(v.size())))];
    }
};

// kBatch native frames, each timed as the page times its own: differences of one chain of readings.
void nativeBatch(tbbench::CrowdedLevel& level, FrameTimes& out) {
    std::vector<Clock::time_point> at(kBatch + 1);
    at[0] = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
        level.step(nullptr);
        at[size_t(i) + 1] = Clock::now();
    }
    for (int i = 0; i < kBatch; ++i)
        out.ms.push_back(
            std::chrono::duration<double, std::milli>(at[size_t(i) + 1] - at[size_t(i)]).count());
}

// The benchmark page's folder: build/web-bench, or $TB_WEB_BENCH_DIR for a module built with other
// flags (its cmake cache variable of the same name puts it there).
fs::path benchDir(const fs::path& root) {
    const char* dir = getenv("TB_WEB_BENCH_DIR");
    return dir && *dir ? fs::path(dir) : root / "build/web-bench";
}

std::optional<std::string> missing(const fs::path& root) {
    for (const char* f : {"index.html", "sw.js", "tetherblade.wasm", "tetherblade.data"})
        if (!fs::exists(root / "build/web" / f))
            return "no build/web/" + std::string(f) + ": build the page with make web";
    for (const char* f : {"index.html", "tb_web_bench.wasm", "tb_web_bench.data"})
        if (!fs::exists(benchDir(root) / f))
            return "no " + (benchDir(root) / f).string() +
                   ": build it with NODE_PATH=/usr/share/nodejs cmake --build --preset web --target "
                   "tb_web_bench";
    if (!fs::exists(kPython)) return std::string("no ") + kPython;
    bool browser = getenv("CHROMIUM") != nullptr;
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    for (size_t from = 0; !browser && from <= path.size();) {
        const size_t to = std::min(path.find(':', from), path.size());
        browser = fs::exists(fs::path(path.substr(from, to - from)) / "chromium");
        from = to + 1;
    }
    if (!browser) return "no chromium on PATH (install Debian's chromium, or set $CHROMIUM)";
    return std::nullopt;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_WebPageAgainstNative(benchmark::State& state) {
    const fs::path root = TB_SOURCE_DIR;
    if (auto why = missing(root)) {
        state.SkipWithError(why->c_str());
        return;
    }
    for (auto _ : state) {
        auto t0 = Clock::now();
        tbbench::CrowdedLevel level(kEnemies);
        const double nativeSetup = std::chrono::duration<double>(Clock::now() - t0).count();

        Script script({kPython, (root / "bench/web_page_bench.py").string(), "--web",
                       (root / "build/web").string(), "--bench", benchDir(root).string(), "--serve",
                       (root / "scripts/serve-web").string(), "--build-list",
                       (root / "data/build.json").string(), "--enemies", std::to_string(kEnemies)});
        if (!script.started()) {
            state.SkipWithError("could not start bench/web_page_bench.py");
            return;
        }
        const json ready = script.ask("");
        if (ready.contains("error")) {
            state.SkipWithError(("the benchmark page: " + ready["error"].get<std::string>()).c_str());
            return;
        }
        FrameTimes native, web;
        std::vector<double> batchRatios;
        double crowdHeap = 0, crowdHeapTop = 0;
        for (int b = 0; b < kBatches; ++b) {
            const size_t from = native.ms.size();
            nativeBatch(level, native);
            const json batch = script.ask("frames " + std::to_string(kBatch));
            if (batch.contains("error")) {
                state.SkipWithError(("the benchmark page: " + batch["error"].get<std::string>()).c_str());
                return;
            }
            for (double t : batch["ms"]) web.ms.push_back(t);
            batchRatios.push_back(web.mean(from) / native.mean(from));
            crowdHeap = batch["heap"];
            crowdHeapTop = batch["heap_top"];
        }
        const json pages = script.ask("pages");
        if (pages.contains("error")) {
            state.SkipWithError(("the game's page: " + pages["error"].get<std::string>()).c_str());
            return;
        }

        auto& c = state.counters;
        c["native_mean_ms"] = native.mean();
        c["native_p99_ms"] = native.p99();
        c["web_mean_ms"] = web.mean();
        c["web_p99_ms"] = web.p99();
        c["ratio"] = web.mean() / native.mean();
        c["ratio_p99"] = web.p99() / native.p99();
        c["ratio_batch_median"] = median(batchRatios);
        c["native_setup_s"] = nativeSetup;
        c["web_setup_s"] = ready["ready"]["setup_ms"].get<double>() / 1000;
        const std::vector<double> startups = pages["startup_ms"];
        c["startup_ms"] = median(startups);
        c["startup_max_ms"] = *std::max_element(startups.begin(), startups.end());
        c["download_mb"] = pages["download_bytes"].get<double>() / kMb;
        c["served_mb"] = pages["served_bytes"].get<double>() / kMb;
        c["heap_menu_mb"] = pages["heap_menu"].get<double>() / kMb;
        c["heap_level3_mb"] = pages["heap_level3"].get<double>() / kMb;
        c["heap_crowd_mb"] = crowdHeap / kMb;
        c["heap_crowd_used_mb"] = crowdHeapTop / kMb;

        std::string missed;
        if (c["ratio"] > kRatioGoal) missed += " ratio";
        if (c["startup_ms"] > kStartupGoalMs) missed += " startup";
        if (c["download_mb"] > kDownloadGoalMb) missed += " download";
        if (std::max(c["heap_menu_mb"].value, c["heap_level3_mb"].value) > kHeapGoalMb) missed += " heap";
        state.SetLabel(missed.empty() ? "all goals met" : "missed:" + missed);
        state.SetIterationTime(web.mean() / 1000);
    }
}
BENCHMARK(BM_WebPageAgainstNative)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
