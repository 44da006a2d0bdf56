// The bot on the game's own levels, headless at a fixed seed through the engine: the levels it
// finishes today, and proof that it plays by touch alone, since replaying its touches as a
// scenario gives the very same run.
#include <gtest/gtest.h>

#include <unistd.h>
#include <sstream>

#include "bot/BotRun.h"
#include "bot/BotSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/sim/ScenarioRunner.h"
#include "platform/sim/ScenarioTouches.h"
#include "platform/ui/TouchInput.h"

namespace tbtest {
namespace {

std::string freshFolder(const std::string& name) {
    return ::testing::TempDir() + "tb_bot_" + name + "_" + std::to_string(::getpid());
}

struct LevelCase {
    const char* name;
    int level;
    float aimErrorScale;  // times the record's aim error
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class BotLevels : public ::testing::TestWithParam<LevelCase> {};

// Every level of the build list, and the first two with a clumsier aim: a level that only a
// perfect hand finishes is not one a first-time player finishes. Run them alone with
// `ctest -R BotLevels`.
TEST_P(BotLevels, CompletesTheLevelInTimeWithHealthLeft) {
    const LevelCase& c = GetParam();
    tb::BotRunOptions options;
    options.level = c.level;
    options.persistentDir = freshFolder(c.name);
    options.seed = 0;                // as `tetherblade bot` plays
    const float recordAimError = 3;  // data/records/bot.json
    options.aimError = recordAimError * c.aimErrorScale;
    tb::BotRunResult r = tb::runBotLevel(options);
    std::ostringstream story;
    tb::printBotRun(r, story);
    EXPECT_EQ(r.end, tb::BotRunResult::End::Completed) << story.str();
    EXPECT_EQ(r.kills, r.enemies) << story.str();
    EXPECT_GT(r.enemies, 0);
    EXPECT_GT(r.health, 0) << story.str();
    EXPECT_LT(r.time, 180) << story.str();  // the record's time limit
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, BotLevels,
                         ::testing::Values(LevelCase{"Level1", 1, 1}, LevelCase{"Level2", 2, 1},
                                           LevelCase{"Level3", 3, 1}, LevelCase{"Level4", 4, 1},
                                           LevelCase{"Level5", 5, 1}, LevelCase{"Level6", 6, 1},
                                           LevelCase{"Level1WithDoubleAimError", 1, 2},
                                           LevelCase{"Level2WithDoubleAimError", 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BotRun, ALevelThatIsNotThereIsAnErrorNamingTheLevels) {
    tb::BotRunOptions options;
    options.level = 7;
    options.persistentDir = freshFolder("missing");
    try {
        tb::runBotLevel(options);
        FAIL() << "level 7 ran";
    } catch (const tb::BotRunError& e) {
        EXPECT_STREQ(e.what(), "no level 7: the game has levels 1 to 6");
    }
}

// The bot's run recorded as touches and replayed by the scenario runner: if the bot wrote a
// field, called the game or drew from the game's random numbers, the replay's player would
// part from the bot's somewhere along the way.
TEST(BotRun, ReplayingItsTouchesAsAScenarioGivesTheSameRun) {
    constexpr int kEvery = tb::ScenarioRecorder::kDumpEvery;
    // What is compared every kEvery frames: the player's place and health, and both enemies' places.
    struct Watched {
        const char* object;
        const char* component;
        const char* field;
    };
    const Watched watched[] = {{"tag:Player", "Transform", "position"},
                               {"tag:Player", "PlayerController", "currentHealth"},
                               {"Gunner", "Transform", "position"},
                               {"Meller", "Transform", "position"}};
    tb::ScenarioRecorder recorder;
    std::vector<std::string> seen;  // the bot's run: one dump per watched value, in frame order
    int framesRun = 0;
    tb::BotRunOptions options;
    options.level = 1;
    options.seed = 4;
    options.persistentDir = freshFolder("replayed_by_bot");
    options.prepare = [&](tb::Engine& engine) {
        engine.system<tb::TouchInput>().setListener(
            [&](const tb::TouchEvent& e) { recorder.record(framesRun, e); });
    };
    options.afterFrame = [&](tb::Engine& engine, int frame) {
        framesRun = frame;
        if ((frame - 1) % kEvery != 0) return;
        for (const Watched& w : watched)
            seen.push_back(tb::readScenarioField(engine, w.object, w.component, w.field).dump());
    };
    tb::BotRunResult r = tb::runBotLevel(options);
    ASSERT_EQ(r.end, tb::BotRunResult::End::Completed) << "the whole level makes the better proof";

    tb::json sc = recorder.toScenario(2, r.frames, options.frameTime);
    sc["seed"] = options.seed;
    sc["dump"] = tb::json::array();
    for (const Watched& w : watched)
        sc["dump"].push_back(
            {{"every", kEvery}, {"object", w.object}, {"component", w.component}, {"field", w.field}});
    std::ostringstream out, err;
    tb::ScenarioOptions so;
    so.persistentDir = freshFolder("replayed_by_sim");
    ASSERT_EQ(tb::runScenario(sc, "bot replay", so, out, err), tb::kScenarioOk) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    size_t i = 0;
    for (; std::getline(lines, line) && i < seen.size(); ++i) {
        tb::json d = tb::json::parse(line);
        ASSERT_EQ(d["value"].dump(), seen[i]) << "the replay parted from the bot at frame " << d["frame"]
                                              << " in " << d["object"] << " " << d["field"];
    }
    EXPECT_EQ(i, seen.size());
}

}  // namespace
}  // namespace tbtest
