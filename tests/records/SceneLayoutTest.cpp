#include <gtest/gtest.h>

#include <string>

#include "data/BadDataFolder.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "records/SceneLayout.h"

namespace tb {
namespace {

constexpr const char* kLayoutKey = "records/scene_layout.json";

// The first component of `type` on a root object of a scene or template file; null without one.
const json* rootComponent(const json& file, const std::string& type) {
    auto onObject = [&](const json& object) -> const json* {
        if (object.contains("components"))
            for (const json& component : object.at("components"))
                if (component.value("type", "") == type) return &component;
        return nullptr;
    };
    if (!file.contains("objects")) return onObject(file);
    for (const json& object : file.at("objects"))
        if (const json* found = onObject(object)) return found;
    return nullptr;
}

// The levels are the scenes with a game manager, the three services that tell menus from levels
// read the one layout record, and the save manager's last level is the same level.
TEST(SceneLayoutData, TheLayoutNamesExactlyTheLevelScenesAndEveryServiceReadsIt) {
    Engine engine;
    installData(engine, defaultDataRoot());
    DataLibrary& data = dataLibrary(engine);
    auto layout = data.record<SceneLayout>(engine, kLayoutKey);
    ASSERT_NE(layout, nullptr);
    const auto& list = engine.scenes.buildList;
    for (int i = 0; i < int(list.size()); ++i) {
        SCOPED_TRACE(list[size_t(i)]);
        const json* gameManager = rootComponent(data.file(list[size_t(i)]), "GameManager");
        const bool level = i >= layout->firstLevel && i <= layout->lastLevel;
        EXPECT_EQ(gameManager != nullptr, level) << "build index " << i;
        if (gameManager) {
            EXPECT_EQ(gameManager->value("sceneLayout", ""), kLayoutKey);
        }
    }
    const std::pair<const char*, const char*> services[] = {
        {"templates/services/end_menu.json", "EndMenuManager"},
        {"templates/services/sound_manager.json", "SoundManager"},
    };
    for (const auto& [file, type] : services) {
        const json* service = rootComponent(data.file(file), type);
        ASSERT_NE(service, nullptr) << file;
        EXPECT_EQ(service->value("sceneLayout", ""), kLayoutKey) << file;
    }
    // The level text's "(MAX)" and the unlock limit count the same levels.
    const json* saveManager = rootComponent(data.file("templates/services/save_manager.json"), "SaveManager");
    ASSERT_NE(saveManager, nullptr);
    EXPECT_EQ(saveManager->at("maxLevel").get<int>(), layout->levelNumber(layout->lastLevel));
}

TEST(SceneLayoutData, ALastLevelOutsideTheBuildListOrBeforeTheFirstIsALoadError) {
    struct Case {
        const char* record;
        const char* error;  // "" for none
    } cases[] = {
        {R"({"type": "SceneLayout", "firstLevel": 1, "lastLevel": 2})", ""},
        {R"({"type": "SceneLayout", "firstLevel": 1, "lastLevel": 3})", "/lastLevel: the last level's"},
        {R"({"type": "SceneLayout", "firstLevel": 2, "lastLevel": 1})", "/lastLevel: the last level's"},
        {R"({"type": "SceneLayout", "firstLevel": 1})", "/lastLevel: the last level's"},
        {R"({"type": "SceneLayout", "firstLevel": -1, "lastLevel": 1})", "/firstLevel:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        tbtest::BadDataFolder data(
            "tb_scene_layout", {{"build.json", R"({"scenes": ["a", "b", "c"]})"}, {kLayoutKey, c.record}});
        const std::string error = data.recordError(kLayoutKey);
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "no error");
    }
}

}  // namespace
}  // namespace tb
