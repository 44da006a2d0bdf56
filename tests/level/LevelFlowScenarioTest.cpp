// Level 1 played to completion from scene 0, the game's way: the level is loaded through the
// loading manager, the end menu opens, the next level is unlocked and both save files are written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/DataFile.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "sim/SimTestSupport.h"

namespace tbtest {
namespace {

namespace fs = std::filesystem;
using tb::json;

class LevelFlowScenario : public ::testing::Test {
  protected:
    fs::path folder = fs::path(::testing::TempDir()) / ("tb_flow_" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(folder); }
    void TearDown() override { fs::remove_all(folder); }

    // The JSON text a save file holds, through the command line's own reader.
    json saved(const std::string& file) {
        tbtest::Run r = runCommand(std::string(TB_EXE) + " save dump '" + (folder / file).string() + "'");
        EXPECT_EQ(r.status, 0) << file;
        return json::parse(r.out, nullptr, false);
    }
};

TEST_F(LevelFlowScenario, LevelOneFromTheFirstSceneEndsInTheCompletePanelWithTheNextLevelUnlockedAndSaved) {
    tbtest::Run r =
        sim(std::string(TB_TESTS_DIR) + "/scenarios/level1_flow.scenario.json", true, folder.string());
    ASSERT_EQ(r.status, 0) << r.out;
    // "object.field" -> value by frame
    std::map<std::string, std::map<int, json>> dumps;
    std::stringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        json j = json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        dumps[j["object"].get<std::string>() + "." + j["field"].get<std::string>()][j["frame"]] = j["value"];
    }
    auto first = [&](const std::string& k) { return dumps[k].empty() ? json() : dumps[k].begin()->second; };
    auto last = [&](const std::string& k) { return dumps[k].empty() ? json() : dumps[k].rbegin()->second; };
    const std::string panel = "EndMenuManager/EndMenuCanvas/LevelCompletePanel";

    // The loading screen came and went; the level was not there before it.
    bool screenShown = false;
    for (auto& [frame, shown] : dumps["LoadingManager/LoadingCanvas.activeSelf"])
        screenShown |= shown.get<bool>();
    EXPECT_TRUE(screenShown);
    EXPECT_FALSE(last("LoadingManager/LoadingCanvas.activeSelf").get<bool>());
    ASSERT_FALSE(dumps["GameManager.levelCompleted"].empty()) << r.out;
    EXPECT_GT(dumps["GameManager.levelCompleted"].begin()->first, 0);

    EXPECT_TRUE(last("GameManager.levelCompleted").get<bool>());
    EXPECT_EQ(last("GameManager.currentEnemyKilled"), 2);
    EXPECT_EQ(last("GameManager.enemyAIs"), 2);
    EXPECT_FALSE(last("Player.died").get<bool>());

    // The complete panel, with the level's coins, then its late buttons.
    EXPECT_FALSE(first(panel + ".activeSelf").get<bool>());
    EXPECT_TRUE(last(panel + ".activeSelf").get<bool>());
    EXPECT_FALSE(last("EndMenuManager/EndMenuCanvas/LevelFailedPanel.activeSelf").get<bool>());
    int opened = -1;
    for (auto& [frame, shown] : dumps[panel + ".activeSelf"])
        if (shown.get<bool>() && opened < 0) opened = frame;
    ASSERT_GE(opened, 0);
    EXPECT_FALSE(dumps[panel + "/Window/NextLevelButton.activeSelf"][opened].get<bool>());
    EXPECT_TRUE(last(panel + "/Window/NextLevelButton.activeSelf").get<bool>());
    const int coins = last("GameManager.currentCoinAmount").get<int>();
    EXPECT_GT(coins, 0);
    EXPECT_EQ(last(panel + "/Window/CoinAmount.text"), std::to_string(coins));

    // Level 2 unlocked and the coins stored.
    EXPECT_EQ(first("SaveManager.currentLevel"), 1);
    EXPECT_EQ(last("SaveManager.currentLevel"), 2);
    EXPECT_EQ(last("SaveManager.currentCoinamount"), coins);
    tb::Engine engine;
    tb::setPersistentFolder(engine, folder.string());
    EXPECT_EQ(tb::preferences(engine).getInt("Level", -1), 1);  // the highest unlocked level - 1
    EXPECT_EQ(tb::preferences(engine).getInt("Coin", -1), coins);

    // Both save files: the weapons owned (the first start's blade and knives, and the gun the
    // scenario gives before the level, as the store would) and the settings record.
    json progress = saved("player.data");
    ASSERT_TRUE(progress.is_object()) << progress;
    EXPECT_EQ(progress["settingsPreset"]["key"], "records/settings.json");
    ASSERT_EQ(progress["boughtitems"].size(), 3u) << progress;
    const char* weapons[] = {"records/items/blade.json", "records/items/knives.json",
                             "records/items/gun.json"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(progress["boughtitems"][i]["item"]["key"], weapons[i]);
        EXPECT_TRUE(progress["boughtitems"][i]["bought"].get<bool>());
    }
    EXPECT_EQ(progress["boughtitems"][1]["stackableAmount"], 3);

    json settings = saved("playerConfig.data");
    ASSERT_TRUE(settings.is_object()) << settings;
    json record = tb::readDataFile(tb::defaultDataRoot() + "/records/settings.json");
    for (const char* field : {"senstivity", "renderScale", "shadowDistance", "usePostProcessing",
                              "textureQuality", "music", "sfx"})
        EXPECT_EQ(settings[field], record[field]) << field;
    EXPECT_EQ(settings["targetFps"], 60);  // the record's FPS60
}

}  // namespace
}  // namespace tbtest
