#pragma once
// Runs of the game in a persistent folder of the test's own: each run is a fresh engine (the
// shared records loaded anew from data/), so a second run in the same folder is the next start
// of the game. Log lines are caught instead of printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "progress/SaveManager.h"
#include "progress/SavedRecords.h"
#include "records/DeprecatedSaveSystem.h"
#include "records/Item.h"
#include "records/SettingsPreset.h"
#include "records/UpdatedSaveSystem.h"

namespace tbtest {

class SaveFixture : public ::testing::Test {
  protected:
    std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                 ("tb_save_" + std::to_string(::getpid()) + "_" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Not there before the first run writes into it, as on a fresh device.
    std::filesystem::path folder = root / "persistent";
    std::unique_ptr<tb::Engine> engine;
    std::vector<std::string> logged;

    void SetUp() override { std::filesystem::remove_all(root); }
    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(root);
    }

    // A new run of the game: the engine, its data and the persistent folder, nothing loaded yet.
    tb::Engine& newRun(const std::filesystem::path& persistent) {
        engine.reset();
        engine = std::make_unique<tb::Engine>();
        tb::installData(*engine, tb::defaultDataRoot());
        tb::setPersistentFolder(*engine, persistent.string());
        tb::logSink(*engine).write = [this](const std::string& line) { logged.push_back(line); };
        return *engine;
    }
    tb::Engine& newRun() { return newRun(folder); }
    // A start of the game: scene 0 with the placed manager, and its first frame.
    tb::SaveManager& start() {
        newRun();
        engine->scenes.loadScene(0);
        engine->frame(1 / 60.0f);
        return manager();
    }
    tb::SaveManager& manager() {
        tb::SaveManager* m = tb::SaveManager::instance(*engine).get();
        if (!m) throw std::runtime_error("no save manager is registered");
        return *m;
    }

    tb::Preferences& prefs() { return tb::preferences(*engine); }
    template <class T>
    T& record(const std::string& key) {
        return savetest::record<T>(*engine, key);
    }
    tb::UpdatedSaveSystem& updated() { return savetest::updated(*engine); }
    tb::DeprecatedSaveSystem& deprecated() { return savetest::deprecated(*engine); }
    tb::SettingsPreset& settings() { return savetest::settings(*engine); }
    tb::Item& item(const std::string& name) { return record<tb::Item>("records/items/" + name + ".json"); }
    tb::StoreItem entry(const std::string& name, int price = 0) {
        tb::StoreItem e;
        e.item = tb::dataLibrary(*engine).record<tb::Item>(*engine, "records/items/" + name + ".json");
        e.price = price;
        e.bought = true;
        return e;
    }

    // An owned list as item keys with their stored uses.
    using Owned = std::vector<std::pair<std::string, int>>;
    static Owned owned(const std::vector<tb::StoreItem>& list) {
        Owned out;
        for (auto& e : list) out.emplace_back(e.item ? e.item->key : "(none)", e.stackableAmount);
        return out;
    }
    // The placed manager's default items as owned copies: each takes its weapon's live count
    // (3 knives; the blade keeps the record's default count).
    Owned defaults() {
        return {{"records/items/blade.json", item("blade").totalAmount}, {"records/items/knives.json", 3}};
    }

    std::filesystem::path progressFile() const { return folder / "player.data"; }
    std::filesystem::path settingsFile() const { return folder / "playerConfig.data"; }
};

}  // namespace tbtest
