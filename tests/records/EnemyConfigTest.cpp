/*
 * Checks that faulty enemy data is reported with its file, the JSON path of the fault and the
 * reason. One data folder holds four records with a single bad field each, plus a scene whose
 * enemy has no config.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/BadDataFolder.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "records/EnemyConfig.h"

namespace tb {
namespace {

TEST(EnemyConfigData, BadTuningAndAMissingRecordNameTheFileAndTheField) {
    // The numeric values sit one step outside their limits (11 against 0..10, -1 against 0, 0
    // against 1), so a limit loosened by one would fail the test.
    tbtest::BadDataFolder data(
        "tb_enemies",
        {{"build.json", R"({"scenes": ["scenes/enemy.json"]})"},
         {"records/slow.json", R"({"type": "EnemyConfig", "anistopdistance": 11})"},
         {"records/variants.json", R"({"type": "EnemyConfig", "randAttacks": -1})"},
         {"records/ghost.json", R"({"type": "EnemyConfig", "TotalHealth": 0})"},
         {"records/kind.json", R"({"type": "EnemyConfig", "enemyType": "Archer"})"},
         {"scenes/enemy.json", R"({"objects": [{"name": "Enemy", "components": [{"type": "EnemyAI"}]}]})"}});
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"records/slow.json", "records/slow.json: /anistopdistance: must lie in 0..10"},
        {"records/variants.json", "records/variants.json: /randAttacks: must be 0 or more"},
        {"records/ghost.json", "records/ghost.json: /TotalHealth: must be 1 or more"},
        {"records/kind.json", "records/kind.json: /enemyType: unknown value \"Archer\""},
    };
    // A substring match lets the error carry extra text around the expected part.
    for (const Case& c : cases) {
        std::string e = data.recordError(c.key);
        EXPECT_NE(e.find(c.expected), std::string::npos) << e;
    }
    // Scene 0 is the sole entry in build.json; path and reason are searched separately, leaving
    // the wording between them free.
    std::string e = data.sceneError(0);
    EXPECT_NE(e.find("scenes/enemy.json: /objects/0/components/0"), std::string::npos) << e;
    EXPECT_NE(e.find("an enemy needs its enemyConfig"), std::string::npos) << e;
}

}  // namespace
}  // namespace tb
