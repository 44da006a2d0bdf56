#pragma once
// A throw-away data folder of hand-written files, loaded into an engine, for load-error tests:
//   BadDataFolder data("tb_items", {{"build.json", ...}, {"records/gun.json", ...}});
//   EXPECT_NE(data.recordError("records/gun.json").find("/bulletclipsize"), npos);
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/DataError.h"
#include "platform/data/DataLibrary.h"

namespace tbtest {

class BadDataFolder {
  public:
    BadDataFolder(const std::string& prefix, const std::vector<std::pair<std::string, std::string>>& files)
        : root_(std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()))) {
        for (auto& [name, text] : files) {
            std::filesystem::create_directories((root_ / name).parent_path());
            std::ofstream(root_ / name) << text;
        }
        tb::installData(engine, root_.string());
    }
    ~BadDataFolder() { std::filesystem::remove_all(root_); }

    // The load error of a shared record, or "no error".
    std::string recordError(const std::string& key) {
        return error([&] { tb::dataLibrary(engine).record(engine, key); });
    }
    // The load error of the scene at a build index, or "no error".
    std::string sceneError(int buildIndex) {
        return error([&] { engine.scenes.loadScene(buildIndex); });
    }

    tb::Engine engine;
    const std::filesystem::path& root() const { return root_; }

    // What `load` throws as a data error (its what()), or "no error".
    template <class F>
    static std::string errorOf(F&& load) {
        return error(std::forward<F>(load));
    }

  private:
    template <class F>
    static std::string error(F&& load) {
        try {
            load();
        } catch (const tb::DataError& e) {
            return e.what();
        }
        return "no error";
    }
    std::filesystem::path root_;
};

}  // namespace tbtest
