#include "FuzzEntries.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string_view>

#include "platform/anim/AnimatorSystem.h"
#include "platform/core/Engine.h"
#include "platform/data/DataFile.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/sim/ScenarioRunner.h"

namespace tbfuzz {

namespace {

namespace fs = std::filesystem;

// Where each NUL-separated part of a data loader input goes, under the data folder.
const char* const kPartFiles[] = {"fuzz/scene.json", "fuzz/t1.json", "fuzz/t2.json",
                                  "fuzz/r1.json",    "fuzz/a1.json", "physics.json"};
constexpr float kFrameTime = 1 / 60.0f;

// A copy of data/ in a temporary folder, made once per process and removed at exit.
struct Workspace {
    fs::path root = fs::temp_directory_path() / ("tb_fuzz_" + std::to_string(::getpid()));
    fs::path data = root / "data";
    fs::path saves = root / "saves";

    Workspace() {
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(tb::defaultDataRoot(), data, fs::copy_options::recursive);
        fs::create_directories(data / "fuzz");
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void put(const char* name, std::string_view text) const {
        std::ofstream(data / name, std::ios::binary | std::ios::trunc)
            .write(text.data(), std::streamsize(text.size()));
    }
    void clearSaves() const {
        std::error_code ec;
        fs::remove_all(saves, ec);
    }
};

const Workspace& workspace() {
    static Workspace w;
    return w;
}

// Discards what the scenario runner prints.
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

template <class F>
void attempt(Outcome& out, F&& step) {
    try {
        step();
    } catch (const tb::DataError& e) {
        if (out.errors++ == 0) out.firstError = e.what();
    }
}

}  // namespace

Outcome loadData(const uint8_t* data, size_t size) {
    const Workspace& w = workspace();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    bool given[std::size(kPartFiles)] = {};
    for (size_t part = 0; part < std::size(kPartFiles); ++part) {
        size_t end = std::min(input.find('\0'), input.size());
        if (part == 0 || end > 0) {  // an empty part leaves its file out
            w.put(kPartFiles[part], input.substr(0, end));
            given[part] = true;
        } else {
            std::error_code ec;
            fs::remove(w.data / kPartFiles[part], ec);
        }
        input.remove_prefix(std::min(end + 1, input.size()));
    }

    Outcome out;
    tb::Engine engine;
    attempt(out, [&] { tb::installData(engine, w.data.string()); });
    tb::setPersistentFolder(engine, w.saves.string());
    w.clearSaves();
    attempt(out, [&] {
        engine.scenes.loadScenePath(kPartFiles[0]);
        for (int i = 0; i < 2; ++i) engine.frame(kFrameTime);
    });
    if (given[1])
        attempt(out, [&] {
            tb::instantiate(engine, tb::TemplateRef{kPartFiles[1]}, tb::vec3(0), tb::quat(1, 0, 0, 0));
            engine.frame(kFrameTime);
        });
    if (given[3]) attempt(out, [&] { tb::dataLibrary(engine).record(engine, kPartFiles[3]); });
    if (given[4]) attempt(out, [&] { engine.system<tb::AnimatorSystem>().controller(kPartFiles[4]); });
    return out;
}

Outcome runScenarioInput(const uint8_t* data, size_t size) {
    const Workspace& w = workspace();
    Outcome out;
    tb::json scenario;
    // Parsed as the runner reads a scenario file, through the common strict reader.
    try {
        scenario = tb::parseDataText(std::string_view(reinterpret_cast<const char*>(data), size),
                                     "fuzz.scenario.json");
    } catch (const tb::DataError& e) {
        out.errors = 1;
        out.firstError = e.what();
        return out;
    }
    if (scenario.is_object() && scenario.contains("frames")) {
        tb::json& frames = scenario["frames"];
        bool many = frames.is_number_unsigned()
                        ? frames.get<uint64_t>() > kMaxScenarioFrames
                        : frames.is_number_integer() && frames.get<int64_t>() > kMaxScenarioFrames;
        if (many) frames = kMaxScenarioFrames;
    }
    w.clearSaves();
    tb::ScenarioOptions options;
    options.dataRoot = w.data.string();
    options.persistentDir = w.saves.string();
    NullBuffer sink;
    std::ostream discard(&sink);
    std::ostringstream errors;
    int status = tb::runScenario(scenario, "fuzz.scenario.json", options, discard, errors);
    if (status != tb::kScenarioOk) {
        out.errors = 1;
        out.firstError = errors.str();
    }
    return out;
}

}  // namespace tbfuzz
