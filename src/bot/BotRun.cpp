/*
 * Turns a level number into a scene, loads it in a fresh engine and lets the bot play it until the
 * level is completed, the player is gone or the time limit runs out. The data folder, the save
 * folder and the seed are set before the scene loads. One shared step runs a frame, counts it and
 * calls the caller's hook, so loading and playing go through the same path. The timeline gathers
 * events from the snapshots and supplies the hit and damage totals at the end.
 */
#include "bot/BotRun.h"

#include <algorithm>
#include <cstdio>

#include "bot/Bot.h"
#include "bot/BotSettings.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/ui/TouchInput.h"
#include "records/SceneLayout.h"

namespace tb {

namespace {
// Frames of a loading scene before the level counts as not there.
constexpr int kMaxLoadFrames = 600;

// Levels count from 1 and build indices from 0. With no layout record and 12 scenes in the build,
// first is 2 and last is 11: level 3 gives index 4, level 10 gives 11, and level 11 throws, naming
// levels 1 to 10.
int buildIndexOf(Engine& engine, int level) {
    auto layout = dataLibrary(engine).record<SceneLayout>(engine, "records/scene_layout.json");
    const int first = layout ? layout->firstLevel : 2;
    const int count = engine.scenes.sceneCountInBuildSettings();
    // The layout may name more levels than the build holds, so the lower of the two ends counts.
    const int last = layout ? std::min(layout->lastLevel, count - 1) : count - 1;
    const int index = first + level - 1;
    if (level < 1 || index > last)
        throw BotRunError("no level " + std::to_string(level) + ": the game has levels 1 to " +
                          std::to_string(last - first + 1));
    return index;
}
}  // namespace

BotRunResult runBotLevel(const BotRunOptions& options) {
    Engine engine;
    installData(engine, options.dataRoot.empty() ? defaultDataRoot() : options.dataRoot);
    engine.scenes.waitForLoads = true;  // loads take the same frames in every run
    if (!options.persistentDir.empty()) setPersistentFolder(engine, options.persistentDir);
    preferences(engine);
    engine.random.setSeed(options.seed);
    auto record = dataLibrary(engine).record<BotSettings>(engine, options.settings);
    if (!record) throw BotRunError(options.settings + " is not a BotSettings record");
    // A copy, so that the aim error override below changes this run's settings and not the loaded
    // record.
    BotSettings settings = *record;
    if (options.aimError) settings.aimError = *options.aimError;
    if (options.prepare) options.prepare(engine);
    const int index = buildIndexOf(engine, options.level);
    engine.scenes.loadScene(index);

    BotRunResult result;
    int frame = 0;
    auto step = [&] {
        engine.frame(options.frameTime);
        ++frame;
        if (options.afterFrame) options.afterFrame(engine, frame);
    };
    while (engine.scenes.activeScene().buildIndex != index) {
        // Loading frames raise the same counter as play does, so result.frames includes them,
        // while result.time starts only once the level is active.
        if (frame >= kMaxLoadFrames)
            throw BotRunError("level " + std::to_string(options.level) + " did not load");
        step();
    }

    Bot bot(settings, options.frameTime, options.seed);
    BotTimeline timeline;
    bot.tellTo(&timeline);
    bot.start(engine);
    TouchInput& touches = engine.system<TouchInput>();
    const double startTime = engine.time.time;
    // The cast cuts the fraction off and the added frame makes up for it: 1 s at 0.3 s a frame
    // gives 3.33, cut to 3, so 4 frames are allowed.
    const int maxFrames = int(settings.timeLimit / options.frameTime) + 1;
    // A first look before the first act. In the loop the order is act, frame, look, so the
    // snapshot judged below already shows what the act led to.
    bot.observe(engine);
    for (int f = 0; f < maxFrames; ++f) {
        bot.act(engine, touches);
        step();
        bot.observe(engine);
        const WorldSnapshot& now = *bot.perception().now();
        timeline.note(now);
        result.time = now.time - startTime;
        result.health = now.health;
        result.kills = now.kills;
        result.enemies = now.enemyCount;
        result.coins = now.coins;
        // Tested before death, so a frame that shows both counts as completed. Leaving the loop
        // without a break keeps the result's default end, TimedOut.
        if (now.levelCompleted) {
            result.end = BotRunResult::End::Completed;
            break;
        }
        if (!now.hasPlayer || now.died) {
            result.end = BotRunResult::End::Died;
            break;
        }
    }
    result.frames = frame;
    result.buildIndex = index;
    result.hitsTaken = timeline.hitsTaken();
    result.damageTaken = timeline.damageTaken();
    const char* end = result.end == BotRunResult::End::Completed ? "level completed"
                      : result.end == BotRunResult::End::Died    ? "died: out of lives"
                                                                 : "out of time";
    // The closing entry has to be added before the entries are copied out, or the result would
    // lack it.
    timeline.add(engine.time.time, end);
    result.timeline = timeline.entries();
    for (BotTimeline::Entry& e : result.timeline) e.time -= startTime;  // from the level's start
    if (options.finished) options.finished(engine, frame);
    engine.quit();
    return result;
}

void printBotRun(const BotRunResult& r, std::ostream& out) {
    for (const BotTimeline::Entry& e : r.timeline) out << BotTimeline::line(e) << '\n';
    char summary[160];
    // Damage is kept as a positive number and the format puts the minus sign before it: two hits
    // costing 30 in total print as "hits taken 2 (-30 health)".
    std::snprintf(summary, sizeof summary,
                  "kills %d/%d, coins %d, hits taken %d (-%d health), health %d, time %.1fs\n", r.kills,
                  r.enemies, r.coins, r.hitsTaken, r.damageTaken, r.health, r.time);
    out << summary;
}

}  // namespace tb
