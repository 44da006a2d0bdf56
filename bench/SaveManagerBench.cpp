// SaveManager::Save() of the placed manager (both records: the settings file and the progress
// file each, four atomic writes) against the bare POSIX sequence of the same file operations on
// the same paths with the same bytes: write a temporary file, flush it, rename it over the old
// one, flush the folder. Goal: ratio at most 1.2. Run on the disk (temporary folder), where the
// flushes dominate, and in memory (/dev/shm), where what the game adds to the calls shows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ReferenceRatio.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "progress/SaveManager.h"

namespace {

namespace fs = std::filesystem;
using namespace tb;

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One atomic replacement of `path` by `bytes`, with no checks beyond the calls' own results.
void bareAtomicWrite(const std::string& path, const std::string& folder, const std::string& bytes) {
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fsync(fd) != 0)
        throw std::runtime_error("bare write failed: " + tmp);
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error("bare rename failed: " + path);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) throw std::runtime_error("bare folder open failed: " + folder);
    ::fsync(dir);
    ::close(dir);
}

void SaveManagerSaveAgainstBareAtomicWrites(benchmark::State& state) {
    const bool inMemory = state.range(0) != 0;
    if (inMemory && !fs::is_directory("/dev/shm")) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    const fs::path folder = (inMemory ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                            ("tb_bench_save_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    {
        Engine engine;
        installData(engine, defaultDataRoot());
        setPersistentFolder(engine, folder.string());
        engine.scenes.loadScene(0);  // the placed manager: a first start writes both files
        SaveManager* save = SaveManager::instance(engine).get();
        if (!save) {
            state.SkipWithError("scene 0 places no save manager");
            return;
        }
        save->Save();
        const fs::path progress = folder / save->savedatapath, settings = folder / save->savesettingsdatapath;
        // Each record writes the settings file and then the progress file.
        const std::vector<std::pair<std::string, std::string>> writes = {
            {settings.string(), bytesOf(settings)},
            {progress.string(), bytesOf(progress)},
            {settings.string(), bytesOf(settings)},
            {progress.string(), bytesOf(progress)},
        };
        auto project = [&] { save->Save(); };
        auto reference = [&] {
            for (auto& [path, bytes] : writes) bareAtomicWrite(path, folder.string(), bytes);
        };
        for (auto _ : state) tbbench::timeAgainstReference(project, reference, 15).report(state);
        state.counters["bytes"] = double(writes[0].second.size() + writes[1].second.size()) * 2;
    }
    fs::remove_all(folder);
}
BENCHMARK(SaveManagerSaveAgainstBareAtomicWrites)
    ->ArgName("inMemory")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
