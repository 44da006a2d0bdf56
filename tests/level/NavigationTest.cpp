#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "input/UIButton.h"
#include "level/MainMenuManager.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "progress/SaveManager.h"
#include "records/DeprecatedSaveSystem.h"
#include "records/Item.h"
#include "records/SettingsPreset.h"
#include "records/UpdatedSaveSystem.h"
#include "settings/SettingsManager.h"
#include "sim/SimTestSupport.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// The dumped values of a run, by object and field, in the order printed.
std::vector<json> dumped(const std::string& out, const std::string& object, const std::string& field) {
    std::vector<json> values;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] != '{') continue;
        json l = json::parse(line);
        if (l["object"] == object && l["field"] == field) values.push_back(l["value"]);
    }
    return values;
}

bool owns(const std::vector<StoreItem>& items, const std::string& key) {
    return std::any_of(items.begin(), items.end(),
                       [&](const StoreItem& s) { return s.item && s.item->key == key && s.bought; });
}

// A first start of the game walked by taps: the main menu, level 1 (coins earned, paused, the
// sensitivity changed in the settings while paused, resumed, its enemies killed), the end menu
// back to the main menu, the store, a purchase and back; then the program starts again on the
// same persistent folder and finds everything kept.
TEST(Navigation, AWalkThroughEveryMenuKeepsCoinsLevelsWeaponsAndSettingsAcrossARestart) {
    std::string pattern = (fs::temp_directory_path() / "tb_navigation_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    auto run = tbtest::sim(std::string(TB_TESTS_DIR) + "/scenarios/navigation.scenario.json", false, folder);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string& out = run.out;

    EXPECT_EQ(dumped(out, "tag:Player", "name"), (std::vector<json>{"Player"}))
        << "the level button loads level 1";
    // Paused, the settings in the pause menu's place, closed, resumed.
    EXPECT_EQ(dumped(out, "Player/Canvas/PauseMenu", "activeSelf"),
              (std::vector<json>{true, false, true, false}));
    EXPECT_EQ(dumped(out, "Player/Canvas/InputPanel", "activeSelf"), (std::vector<json>{false, true}));
    EXPECT_EQ(dumped(out, "SettingsManager/Canvas/SettingsPanel", "activeSelf"),
              (std::vector<json>{true, false}));
    EXPECT_EQ(dumped(out, "ref:SettingsManager/SettingsManager.settingsPreset", "senstivity"),
              (std::vector<json>{15.5}));
    // Back in the main menu after the level: its coins, the next level unlocked.
    EXPECT_EQ(dumped(out, "Canvas/CoinPanel/CurrentCoinText", "text"), (std::vector<json>{"1600", "100"}));
    EXPECT_EQ(dumped(out, "Canvas/LevelPanel/LevelText", "text"), (std::vector<json>{"2"}));
    EXPECT_EQ(dumped(out, "Canvas/LevelSelect/Level2Button", "isinteractable"), (std::vector<json>{true}));
    // The store's third weapon, bought for 1500.
    EXPECT_EQ(dumped(out, "Canvas/TopBar/CurrentCoinText", "text"), (std::vector<json>{"100"}));

    Engine engine;
    installData(engine, defaultDataRoot());
    setPersistentFolder(engine, folder);
    engine.scenes.loadScene(0);
    engine.frame(1 / 60.0f);
    SaveManager& save = *SaveManager::instance(engine).get();
    EXPECT_EQ(save.currentCoinamount, 100);
    EXPECT_EQ(save.currentLevel, 2);
    EXPECT_EQ(engine.findByPath("Canvas/CoinPanel/CurrentCoinText")->getComponent<Text>()->text, "100");
    EXPECT_EQ(engine.findByPath("Canvas/LevelPanel/LevelText")->getComponent<Text>()->text, "2");
    auto& buttons = engine.findByPath("Canvas")->getComponent<MainMenuManager>()->allsceneButton;
    ASSERT_EQ(buttons.size(), 6u);
    EXPECT_TRUE(buttons[0]->Interactable());
    EXPECT_TRUE(buttons[1]->Interactable());
    for (size_t i = 2; i < buttons.size(); ++i) EXPECT_FALSE(buttons[i]->Interactable()) << i;
    EXPECT_TRUE(owns(save.updatedSaveSystem->boughtitems, "records/items/gun.json"));
    EXPECT_TRUE(owns(save.deprecatedSaveSystem->boughtitems, "records/items/gun.json"));
    EXPECT_FALSE(owns(save.updatedSaveSystem->boughtitems, "records/items/rapid_gun.json"));
    SettingsManager& settings = *SettingsManager::instance(engine).get();
    EXPECT_EQ(settings.settingsPreset->senstivity, 15.5f);
    EXPECT_EQ(settings.senstivitySlider->value(), 15.5f);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tb
