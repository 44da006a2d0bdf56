#pragma once
// The store scene (build index 1) entered from scene 0, whose placed save manager loads the save
// files from a fresh temporary persistent folder, run through the engine at 1/60 s per frame and
// driven by taps on its interface.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "camera/StaticCameraController.h"
#include "input/UIButton.h"
#include "level/StoreManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchInput.h"
#include "progress/SaveManager.h"
#include "records/DeprecatedSaveSystem.h"
#include "records/Item.h"
#include "records/UpdatedSaveSystem.h"
#include "settings/SoundManager.h"

namespace tbtest {

inline constexpr float kStoreDt = 1.0f / 60.0f;

// One run of the game on a persistent folder; several runs may share the folder in turn.
struct StoreRun {
    tb::Engine engine;
    tb::StoreManager* store = nullptr;
    std::shared_ptr<tb::AudioClip> buySound = std::make_shared<tb::AudioClip>();
    std::shared_ptr<tb::AudioClip> clickSound = std::make_shared<tb::AudioClip>();

    // Starts scene 0 with the stored balance and unlocked level, then lets `beforeStore` change
    // the loaded progress before the store scene starts.
    StoreRun(const std::string& folder, int coins, int level,
             const std::function<void(StoreRun&)>& beforeStore = nullptr) {
        tb::installData(engine, tb::defaultDataRoot());
        tb::setPersistentFolder(engine, folder);
        tb::preferences(engine).setInt("Coin", coins);
        tb::preferences(engine).setInt("Level", level - 1);
        engine.scenes.loadScene(0);
        listenForInterfaceSounds();
        if (beforeStore) beforeStore(*this);
        engine.scenes.loadScene(1);
        store = engine.findByPath("StoreManager")->getComponent<tb::StoreManager>();
    }

    tb::SaveManager& save() { return *tb::SaveManager::saveManager(engine); }
    tb::UpdatedSaveSystem& updated() { return *save().updatedSaveSystem; }
    tb::DeprecatedSaveSystem& deprecated() { return *save().deprecatedSaveSystem; }
    int storedCoins() { return tb::preferences(engine).getInt("Coin"); }
    tb::Item& item(const std::string& name) {
        return *tb::dataLibrary(engine).record<tb::Item>(engine, "records/items/" + name + ".json");
    }
    tb::StoreItem owned(const std::string& name, int stored = 0, bool bought = true) {
        tb::StoreItem e;
        e.item = tb::dataLibrary(engine).record<tb::Item>(engine, "records/items/" + name + ".json");
        e.stackableAmount = stored;
        e.requiredLevel = 1;
        e.bought = bought;
        return e;
    }
    // The owned entries of a weapon in the updated record.
    int ownedCount(const std::string& name) {
        int n = 0;
        for (auto& e : updated().boughtitems) n += e.item.get() == &item(name);
        return n;
    }
    const tb::StoreItem* ownedEntry(const std::string& name) {
        for (auto& e : updated().boughtitems)
            if (e.item.get() == &item(name)) return &e;
        return nullptr;
    }

    tb::GameObject* ui(const std::string& path) { return engine.findByPath("Canvas/" + path); }
    bool shown(const std::string& path) { return ui(path)->activeInHierarchy(); }
    std::string text(const std::string& path) { return ui(path)->getComponent<tb::Text>()->text; }
    tb::UIButton& button(const std::string& path) { return *ui(path)->getComponent<tb::UIButton>(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kStoreDt);
    }
    // Down and up at an element's centre, then the frame that delivers the click.
    void tap(const std::string& path) {
        tb::vec2 at = ui(path)->getComponent<tb::RectTransform>()->centre();
        auto& touches = engine.system<tb::TouchInput>();
        touches.down(9, at);
        touches.up(9, at);
        frames(1);
    }
    int buySoundsPlaying() { return playing(*buySound); }
    int clickSoundsPlaying() { return playing(*clickSound); }
    tb::SoundManager& soundManager() { return *tb::SoundManager::soundManager(engine); }

  private:
    int playing(const tb::AudioClip& clip) {
        int n = 0;
        for (auto& v : soundManager().buttonAd->voices()) n += v.clip == &clip;
        return n;
    }
    // Gives the sound service a button player and long purchase and click sounds, so each one
    // started is still sounding when a test counts them.
    void listenForInterfaceSounds() {
        tb::SoundManager& sound = soundManager();
        if (!sound.buttonAd) sound.buttonAd = sound.gameObject().addComponent<tb::AudioSource>();
        buySound->length = 5;
        clickSound->length = 5;
        sound.buysound = buySound;
        sound.buttonsounds = {clickSound};
    }
};

class StoreFixture : public ::testing::Test {
  protected:
    std::string folder = (std::filesystem::path(::testing::TempDir()) /
                          ("tb_store_" + std::to_string(::getpid()) + "_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                             .string();
    void SetUp() override {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

}  // namespace tbtest
