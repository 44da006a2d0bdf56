/*
 * Feeds raw input bytes to the engine's data loader, its scenario runner and the two save systems,
 * and returns how many errors they reported with the text of the first. An entry catches just the
 * error type its readers throw for bad input, so another exception leaves the entry and counts as
 * a crash. The temporary folders and the loaded save records are function statics shared by all
 * later inputs. Each entry therefore rewrites, clears or resets what it uses before it runs, or
 * one input's result would depend on the inputs before it. Nothing here locks that state, so calls
 * must not overlap.
 */
#include "FuzzEntries.h"

#include <unistd.h>

#include <cstdio>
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
#include "platform/io/FileOps.h"
#include "platform/io/Storage.h"
#include "platform/sim/ScenarioRunner.h"
#include "records/DeprecatedSaveSystem.h"
#include "records/Item.h"
#include "records/SaveFileError.h"
#include "records/SaveFileText.h"
#include "records/SettingsPreset.h"
#include "records/UpdatedSaveSystem.h"

namespace tbfuzz {

namespace {

namespace fs = std::filesystem;

// Where each NUL-separated part of a data loader input goes, under the data folder.
const char* const kPartFiles[] = {"fuzz/scene.json", "fuzz/t1.json", "fuzz/t2.json",
                                  "fuzz/r1.json",    "fuzz/a1.json", "physics.json"};
constexpr float kFrameTime = 1 / 60.0f;

// A copy of data/ in a temporary folder, made once per process and removed at exit.
struct Workspace {
    // The process id keeps parallel fuzzing processes apart. root must stay declared first,
    // because data and saves are initialised from it.
    fs::path root = fs::temp_directory_path() / ("tb_fuzz_" + std::to_string(::getpid()));
    fs::path data = root / "data";
    fs::path saves = root / "saves";

    Workspace() {
        // A folder left by an earlier process with the same id must go first, since the copy below
        // fails on files that already exist.
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(tb::defaultDataRoot(), data, fs::copy_options::recursive);
        // An ofstream creates no folders, so put() needs this one to exist for the fuzz/ parts.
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
    // The constructor does not make the saves folder, and removing a missing folder is no error,
    // so this also works before anything was saved.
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
    // Returning the character, and n below, tells the stream that everything was written. Anything
    // less would set its badbit.
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Runs one step and turns a DataError into a count, so the caller's later steps still run. With
// two failing steps the count goes 0, 1, 2, and only the first sets firstError.
template <class F>
void attempt(Outcome& out, F&& step) {
    try {
        step();
    } catch (const tb::DataError& e) {
        if (out.errors++ == 0) out.firstError = e.what();
    }
}

// The persisted state of a save record and its settings, as text, to tell whether a load changed it.
template <class R>
std::string progressState(R& r) {
    return tb::saveFileText(r, "state");
}
std::string settingsState(const tb::SettingsPreset& s) {
    char buf[160];
    // %a prints a float's exact bits in hexadecimal, so two values that %f would round to the same
    // text still differ. Comparing text also lets a NaN match itself, which == would not.
    std::snprintf(buf, sizeof buf, "%a %d %a %a %d %d %a %a", double(s.senstivity), int(s.targetFps),
                  double(s.renderScale), double(s.shadowDistance), int(s.usePostProcessing), s.textureQuality,
                  double(s.music), double(s.sfx));
    return buf;
}

// The shared records a save file touches, loaded once per process (loading items makes their
// sounds, which is slow) and put back as they were loaded before every input.
class SaveRun {
  public:
    std::shared_ptr<tb::UpdatedSaveSystem> updated;
    std::shared_ptr<tb::DeprecatedSaveSystem> deprecated;
    std::shared_ptr<tb::SettingsPreset> settings;

    SaveRun() {
        auto& lib = tb::dataLibrary(engine_);
        lib.root = tb::defaultDataRoot();
        updated = lib.record<tb::UpdatedSaveSystem>(engine_, "records/saves/updated.json");
        deprecated = lib.record<tb::DeprecatedSaveSystem>(engine_, "records/saves/deprecated.json");
        settings = lib.record<tb::SettingsPreset>(engine_, "records/settings.json");
        for (auto& e : fs::directory_iterator(fs::path(lib.root) / "records/items"))
            if (auto item = lib.record<tb::Item>(engine_, "records/items/" + e.path().filename().string()))
                counts_.push_back({item, item->totalAmount});
        updatedItems_ = updated->boughtitems;
        deprecatedItems_ = deprecated->boughtitems;
        settingsPreset_ = updated->settingsPreset;
        // Copies the values, not the pointer: a load writes into the preset itself, and a second
        // pointer would follow those changes.
        settingsValues_ = *settings;
    }
    // The settings restored here are the same eight that settingsState() prints. A new one belongs
    // in both, or it would carry over to the next input and its changes would go unnoticed.
    void reset() {
        updated->boughtitems = updatedItems_;
        deprecated->boughtitems = deprecatedItems_;
        updated->settingsPreset = deprecated->settingsPreset = settingsPreset_;
        settings->senstivity = settingsValues_.senstivity;
        settings->targetFps = settingsValues_.targetFps;
        settings->renderScale = settingsValues_.renderScale;
        settings->shadowDistance = settingsValues_.shadowDistance;
        settings->usePostProcessing = settingsValues_.usePostProcessing;
        settings->textureQuality = settingsValues_.textureQuality;
        settings->music = settingsValues_.music;
        settings->sfx = settingsValues_.sfx;
        for (auto& [item, count] : counts_) item->totalAmount = count;
    }

  private:
    tb::Engine engine_;
    std::vector<std::pair<std::shared_ptr<tb::Item>, int>> counts_;
    std::vector<tb::StoreItem> updatedItems_, deprecatedItems_;
    std::shared_ptr<tb::SettingsPreset> settingsPreset_;
    tb::SettingsPreset settingsValues_;
};

// A folder for the save files, made once per process and removed at exit.
struct SaveFolder {
    fs::path root = fs::temp_directory_path() / ("tb_fuzz_save_" + std::to_string(::getpid()));
    SaveFolder() {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~SaveFolder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string path(const char* name) const { return (root / name).string(); }
    void put(const char* name, std::string_view bytes) const {
        std::ofstream(root / name, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
};

}  // namespace

// The same bytes serve as progress file and settings file, so one input reaches both readers.
// errors is at most 2, one for each system's load of the input, while broken reports a promise the
// save code did not keep. If the settings reader refuses the bytes, for example, errors becomes 1,
// the save and reload is skipped, and the deprecated system still tries them as progress.
SaveOutcome loadSaveFile(const uint8_t* data, size_t size) {
    static const SaveFolder folder;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string progress = folder.path("player.data"), settingsFile = folder.path("playerConfig.data");
    const std::string again = folder.path("again.data"), againSettings = folder.path("againConfig.data");
    SaveOutcome out;
    auto failed = [&](const tb::SaveFileError& e) {
        if (out.errors++ == 0) out.firstError = e.what();
    };

    // Flushes to the disk are what a save costs most and are not what is fuzzed here.
    tb::FileOps ops = tb::FileOps::posix();
    ops.fsync = [](int) { return 0; };
    ops.syncFolder = [](const char*) { return 0; };
    tb::ScopedFileOps noFlushes(std::move(ops));
    // Two runs: the second reads what the first saved, as a later start of the game would.
    static SaveRun run, later;
    run.reset();
    folder.put("player.data", bytes);
    folder.put("playerConfig.data", bytes);
    // Taken after the reset and before the load, so a difference later can only come from the
    // load.
    const std::string before = progressState(*run.updated), settingsBefore = settingsState(*run.settings);
    bool loaded = false;
    try {
        run.updated->Load(progress, settingsFile);
        loaded = true;
    } catch (const tb::SaveFileError& e) {
        // When the progress file is at fault, the settings have already been read and may rightly
        // differ. That is why they are compared only if the error names the settings file.
        failed(e);
        // The file at fault changed nothing; the settings file is read before the progress file.
        if (progressState(*run.updated) != before)
            out.broken = "a failed load changed the owned items: " + std::string(e.what());
        else if (e.file == settingsFile && settingsState(*run.settings) != settingsBefore)
            out.broken = "a failed load changed the settings: " + std::string(e.what());
    }
    if (loaded) {
        // What was read saves and reads back the same in a later run.
        try {
            run.updated->Save(again, againSettings);
            // Clears what the previous input left in the second run, so that a match below must
            // come from the files just saved.
            later.reset();
            later.updated->Load(again, againSettings);
            if (progressState(*later.updated) != progressState(*run.updated) ||
                settingsState(*later.settings) != settingsState(*run.settings))
                out.broken = "a loaded file did not read back the same after a save";
        } catch (const tb::SaveFileError& e) {
            // Goes to broken and not to errors: the input was accepted, so failing now is not the
            // input's doing.
            out.broken = std::string("a loaded file did not save and load again: ") + e.what();
        }
    }

    // The progress reader on every input: a missing settings file is written from memory.
    std::error_code ec;
    fs::remove(settingsFile, ec);
    // Noted just before this load, as run is not reset between the two systems.
    const std::string deprecatedBefore = progressState(*run.deprecated);
    try {
        run.deprecated->Load(progress, settingsFile);
    } catch (const tb::SaveFileError& e) {
        failed(e);
        if (progressState(*run.deprecated) != deprecatedBefore && out.broken.empty())
            out.broken = "a failed load changed the owned items: " + std::string(e.what());
    }
    return out;
}

// Splits the input at NUL bytes into up to six files and loads them with a fresh engine. The bytes
// A, NUL, NUL, B write A to fuzz/scene.json, remove fuzz/t1.json, write B to fuzz/t2.json and
// remove the other three. Bytes after a sixth NUL are ignored.
Outcome loadData(const uint8_t* data, size_t size) {
    const Workspace& w = workspace();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    bool given[std::size(kPartFiles)] = {};
    for (size_t part = 0; part < std::size(kPartFiles); ++part) {
        // Without a further NUL, find gives npos, and min turns that into the rest of the input.
        size_t end = std::min(input.find('\0'), input.size());
        // The first part is written even when empty, so an empty input still gives the loader a
        // scene file to read.
        if (part == 0 || end > 0) {  // an empty part leaves its file out
            w.put(kPartFiles[part], input.substr(0, end));
            given[part] = true;
        } else {
            std::error_code ec;
            // The file may remain from an earlier input, which would then take part in this one.
            fs::remove(w.data / kPartFiles[part], ec);
        }
        // Skips the part and its NUL. The last part may have no NUL, and removing more than the
        // view holds is undefined.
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
    // Only files this input wrote are asked for. Parts 2 and 5 have no step of their own, so they
    // count only where other loading reads them.
    if (given[1])
        attempt(out, [&] {
            tb::instantiate(engine, tb::TemplateRef{kPartFiles[1]}, tb::vec3(0), tb::quat(1, 0, 0, 0));
            engine.frame(kFrameTime);
        });
    if (given[3]) attempt(out, [&] { tb::dataLibrary(engine).record(engine, kPartFiles[3]); });
    if (given[4]) attempt(out, [&] { engine.system<tb::AnimatorSystem>().controller(kPartFiles[4]); });
    return out;
}

// The runner reports failure by status and error stream, not by exception, so errors is 0 or 1
// here. The file name passed along only labels messages; no such file is written.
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
        // Unsigned numbers are compared as unsigned because 18446744073709551615 read as int64_t
        // would be -1 and slip under the cap. Negative, fractional and non-numeric values pass
        // unchanged for the runner to judge.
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
