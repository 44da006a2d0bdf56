/*
 * Writes a small data tree to a temporary directory, points an engine at it, and checks the
 * message of each load failure. Four records each break one field rule and are loaded by key; a
 * scene whose EnemyAI names no config is loaded by index. Both routes go through one helper that
 * turns the thrown DataError into text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "enemies/EnemyConfig.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

TEST(EnemyConfigData, BadTuningAndAMissingRecordNameTheFileAndTheField) {
    // The process id keeps test processes running at once out of each other's files.
    fs::path root = fs::temp_directory_path() / ("tb_enemies_" + std::to_string(::getpid()));
    fs::create_directories(root / "records");
    fs::create_directories(root / "scenes");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything loads it.
    auto put = [&](const std::string& name, const std::string& text) { std::ofstream(root / name) << text; };
    put("build.json", R"({"scenes": ["scenes/enemy.json"]})");
    // 11 is just past the upper limit of 10; likewise -1 and 0 below sit one under their minimums.
    put("records/slow.json", R"({"type": "EnemyConfig", "anistopdistance": 11})");
    put("records/variants.json", R"({"type": "EnemyConfig", "randAttacks": -1})");
    put("records/ghost.json", R"({"type": "EnemyConfig", "TotalHealth": 0})");
    put("records/kind.json", R"({"type": "EnemyConfig", "enemyType": "Archer"})");
    put("scenes/enemy.json", R"({"objects": [{"name": "Enemy", "components": [{"type": "EnemyAI"}]}]})");
    Engine engine;
    installData(engine, root.string());
    auto error = [&](auto&& load) -> std::string {
        try {
            load();
        } catch (const DataError& e) {
            return e.what();
        }
        // Matches none of the expected texts, so a load that wrongly succeeds fails the checks.
        return "no error";
    };
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"records/slow.json", "records/slow.json: /anistopdistance: must lie in 0..10"},
        {"records/variants.json", "records/variants.json: /randAttacks: must be 0 or more"},
        {"records/ghost.json", "records/ghost.json: /TotalHealth: must be 1 or more"},
        {"records/kind.json", "records/kind.json: /enemyType: unknown value \"Archer\""},
    };
    for (const Case& c : cases) {
        std::string e = error([&] { dataLibrary(engine).record(engine, c.key); });
        EXPECT_NE(e.find(c.expected), std::string::npos) << e;
    }
    std::string e = error([&] { engine.scenes.loadScene(0); });
    EXPECT_NE(e.find("scenes/enemy.json: /objects/0/components/0"), std::string::npos) << e;
    EXPECT_NE(e.find("an enemy needs its enemyConfig"), std::string::npos) << e;
    fs::remove_all(root);
}

}  // namespace
}  // namespace tb
