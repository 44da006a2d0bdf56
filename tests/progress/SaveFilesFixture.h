#pragma once
// A run of the game's data with its persistent folder in a fresh temporary folder, for tests
// that write progress and settings files. newRun() starts a later run: a new engine whose shared
// records are loaded anew from data, on the same folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "progress/SavedRecords.h"
#include "records/DeprecatedSaveSystem.h"
#include "records/Item.h"
#include "records/SettingsPreset.h"
#include "records/TextContainer.h"
#include "records/UpdatedSaveSystem.h"

namespace tbtest {

namespace fs = std::filesystem;

inline std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void putBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

class SaveFilesFixture : public ::testing::Test {
  protected:
    fs::path dir =
        fs::temp_directory_path() / ("tb_save_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<tb::Engine> engine;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        newRun();
    }
    void TearDown() override {
        engine.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void newRun() {
        engine.reset();
        engine = std::make_unique<tb::Engine>();
        tb::dataLibrary(*engine).root = tb::defaultDataRoot();
        tb::setPersistentFolder(*engine, dir.string());
    }

    std::string progressPath() const { return (dir / "player.data").string(); }
    std::string settingsPath() const { return (dir / "playerConfig.data").string(); }

    template <class T>
    T& record(const std::string& key) {
        return savetest::record<T>(*engine, key);
    }
    tb::UpdatedSaveSystem& updated() { return savetest::updated(*engine); }
    tb::DeprecatedSaveSystem& deprecated() { return savetest::deprecated(*engine); }
    tb::SettingsPreset& settings() { return savetest::settings(*engine); }
    // "blade", "knives", "gun", "rapid_gun"
    std::shared_ptr<tb::Item> item(const std::string& name) {
        return tb::dataLibrary(*engine).record<tb::Item>(*engine, "records/items/" + name + ".json");
    }
    tb::StoreItem entry(const std::string& name, int stored = 0, int price = 1000) {
        tb::StoreItem e;
        e.item = item(name);
        e.stackableAmount = stored;
        e.price = price;
        e.bought = true;
        return e;
    }

    // The text a container file holds (the game's own reader).
    std::string textOf(const std::string& path) const { return tb::readTextContainerFile(path); }
    // A container file holding `text`, however damaged the text is.
    void writeText(const std::string& path, const std::string& text) const {
        putBytes(path, tb::packTextContainer(text, path));
    }
};

}  // namespace tbtest
