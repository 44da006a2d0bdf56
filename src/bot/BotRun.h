#pragma once
// Plays one level with the bot, headless, through the engine's own frame loop at a fixed frame
// time and seed, as `sim` runs a scenario; `tetherblade bot LEVEL` and the bot's tests use it.
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bot/BotTimeline.h"

namespace tb {

class Engine;

struct BotRunOptions {
    int level = 1;                              // level number: 1 is the scene layout's first level
    std::string dataRoot;                       // empty: the default data folder
    std::string persistentDir;                  // the run's saves; required
    std::string settings = "records/bot.json";  // the bot's record under the data folder
    std::optional<float> aimError;              // degrees, instead of the record's
    uint64_t seed = 0;
    float frameTime = 1 / 60.0f;  // seconds
    // Runs once the engine exists, before the level loads (to give it a renderer, say).
    std::function<void(Engine&)> prepare;
    // Runs after every frame with the frame's number from 1 (screenshots, a test's probes).
    std::function<void(Engine&, int frame)> afterFrame;
    // Runs once the run has ended, with its last frame's number (a last screenshot, say).
    std::function<void(Engine&, int frame)> finished;
};

struct BotRunResult {
    enum class End { Completed, Died, TimedOut };
    End end = End::TimedOut;
    double time = 0;  // game seconds when it ended
    int frames = 0;
    int buildIndex = 0;  // of the level played
    int health = 0;
    int kills = 0, enemies = 0, coins = 0, hitsTaken = 0, damageTaken = 0;
    std::vector<BotTimeline::Entry> timeline;
};

// A fault in the run's request (a level that is not there); bad data throws the loader's DataError.
class BotRunError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

BotRunResult runBotLevel(const BotRunOptions& options);

// The timeline, one line per entry, and a closing summary line.
void printBotRun(const BotRunResult& result, std::ostream& out);

}  // namespace tb
