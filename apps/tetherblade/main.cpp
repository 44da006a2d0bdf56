// tetherblade play [--record FILE] [--scene N] [--data-dir DIR] [--shots DIR] [--debug-overlay] [--gles]
// tetherblade sim SCENARIO.json [--data-dir DIR] [--shots DIR [--every N] [--gles]] [--debug-overlay]
// tetherblade dev COMMAND [--data-dir DIR]
// tetherblade save dump FILE | save pack FILE < TEXT
// tetherblade bot LEVEL [--data-dir DIR] [--aim-error DEG] [--shots DIR] [--record FILE]
// tetherblade pictures DIR [--size WxH] [--frames N] [--data-dir DIR]
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "BotCommand.h"
#include "Dev.h"
#include "Pictures.h"
#include "Play.h"
#include "platform/sim/ScenarioRunner.h"
#include "progress/SaveTool.h"
#include "world/DebugOverlay.h"

namespace {

// Asked for (--help), usage goes to standard output and succeeds; after a mistake, to standard
// error with status 1.
int usage(bool asked = false) {
    (asked ? std::cout : std::cerr)
        << "usage: tetherblade play [--record FILE] [--scene N] [--data-dir DIR] [--shots DIR] "
           "[--debug-overlay] [--gles]\n"
           "       tetherblade sim SCENARIO.json [--data-dir DIR] [--shots DIR [--every N] [--gles]] "
           "[--debug-overlay]\n"
           "       tetherblade dev COMMAND [--data-dir DIR]   (COMMAND: "
        << tb::devCommands()
        << ")\n"
           "       tetherblade save dump FILE | tetherblade save pack FILE < TEXT\n"
           "       tetherblade bot LEVEL [--data-dir DIR] [--aim-error DEG] [--shots DIR] [--record FILE]\n"
           "       tetherblade pictures DIR [--size WxH] [--frames N] [--data-dir DIR]   (every scene of "
           "the build list)\n"
           "       tetherblade --help\n"
           "--gles draws through OpenGL ES 3.0, as the browser build does, instead of desktop OpenGL\n"
           "sim exits 0 when the scenario ran, 1 for a bad command line, 2 when the scenario is at\n"
           "fault, 3 when the game data did not load (docs/scenarios.md)\n";
    return asked ? 0 : 1;
}

// The bare word help counts only as the mode; the option loop takes just the dashed forms, so help
// can still name a scenario or a command there.
bool isHelp(const std::string& a) { return a == "--help" || a == "-h" || a == "help"; }

// The saves of a sim run without --data-dir: a fresh empty folder, removed when the run ends, so
// every run starts from nothing, prints the same bytes, and leaves the player's own progress alone.
class ScratchFolder {
  public:
    ScratchFolder() {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        std::string pattern = (tmp / "tetherblade-sim-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // Empty when no folder could be made.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string mode = argv[1];
    if (isHelp(mode)) return usage(true);
    if (mode == "save") return tb::runSaveToolOnStandardInput({argv + 2, argv + argc}, std::cout, std::cerr);
    if (mode == "bot") return tb::botCommand({argv + 2, argv + argc}, std::cout, std::cerr);
    if (mode == "pictures") return tb::picturesCommand({argv + 2, argv + argc});
    std::string dataDir, record, scenario, shots, command;
    int scene = -1, every = 30;
    bool debugOverlay = false;  // the editor aids (F3 in a window)
    bool gles = false;          // OpenGL ES 3.0 instead of desktop OpenGL
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n";
                std::exit(1);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h")
            return usage(true);
        else if (a == "--data-dir")
            dataDir = value();
        else if (a == "--record" && mode == "play") {
            record = value();
            if (record.empty()) {
                std::cerr << "--record needs a file name\n";
                return 1;
            }
        } else if (a == "--shots")
            shots = value();
        else if (a == "--debug-overlay")
            debugOverlay = true;
        else if (a == "--gles" && (mode == "play" || mode == "sim"))
            gles = true;
        else if (a == "--every" && mode == "sim") {
            std::string v = value();
            size_t used = 0;
            try {
                every = std::stoi(v, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != v.size() || every < 1) {
                std::cerr << "--every needs a frame count (1 or more), not \"" << v << "\"\n";
                return 1;
            }
        } else if (a == "--scene" && mode == "play") {
            std::string v = value();
            size_t used = 0;
            try {
                scene = std::stoi(v, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != v.size() || scene < 0) {
                std::cerr << "--scene needs a build index (0 or more), not \"" << v << "\"\n";
                return 1;
            }
        } else if (mode == "sim" && scenario.empty() && a.rfind("--", 0) != 0)
            scenario = a;
        else if (mode == "dev" && command.empty() && a.rfind("--", 0) != 0)
            command = a;
        else
            return usage();
    }
    if (mode == "sim") {
        if (scenario.empty()) return usage();
        std::optional<ScratchFolder> scratch;
        if (dataDir.empty()) {
            dataDir = scratch.emplace().path();
            if (dataDir.empty()) {
                std::cerr << "sim: cannot make a folder for the run's saves; give one with --data-dir\n";
                return 1;
            }
        }
        if (!shots.empty()) return tb::simWithShots(scenario, dataDir, shots, every, gles, debugOverlay);
        tb::ScenarioOptions options;
        options.persistentDir = dataDir;
        options.prepare = [debugOverlay](tb::Engine& engine) {
            tb::DebugOverlay::enabled(engine) = debugOverlay;
        };
        return tb::runScenarioFile(scenario, options, std::cout, std::cerr);
    }
    if (mode == "dev") return command.empty() ? usage() : tb::dev(command, dataDir);
    if (mode == "play") {
        tb::PlayOptions options;
        options.persistentDir = dataDir;
        options.recordPath = record;
        options.scene = scene;
        options.shotsDir = shots;
        options.debugOverlay = debugOverlay;
        options.gles = gles;
        return tb::play(options);
    }
    return usage();
}
