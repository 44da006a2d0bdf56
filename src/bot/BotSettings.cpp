/*
 * Ties the bot's tuning values to their names in the data record and checks their ranges when a
 * record is read. A new setting needs its field line here to be readable from data, and a range
 * test if some values would break the bot's sums.
 */
#include "bot/BotSettings.h"

#include "platform/data/Registry.h"

namespace tb {

TB_REGISTER(BotSettings) {
    t.field("reactionTime", &BotSettings::reactionTime);
    t.field("aimError", &BotSettings::aimError);
    t.field("aimRefresh", &BotSettings::aimRefresh);
    t.field("timeLimit", &BotSettings::timeLimit);
    t.field("turnRate", &BotSettings::turnRate);
    t.field("turnSmoothing", &BotSettings::turnSmoothing);
    t.field("fireCone", &BotSettings::fireCone);
    t.field("meleeRange", &BotSettings::meleeRange);
    t.field("closeIn", &BotSettings::closeIn);
    t.field("hookFrom", &BotSettings::hookFrom);
    t.field("hookPointNear", &BotSettings::hookPointNear);
    t.field("hookRetry", &BotSettings::hookRetry);
    t.field("hookSearchRadius", &BotSettings::hookSearchRadius);
    t.field("replanInterval", &BotSettings::replanInterval);
    t.field("cornerReach", &BotSettings::cornerReach);
    t.field("stuckTime", &BotSettings::stuckTime);
    t.field("lookDragReach", &BotSettings::lookDragReach);
    // The tests are written as "not in range" on purpose: a comparison with NaN is false, so NaN
    // fails here, while a plain "less than the minimum" test would let it through.
    t.check([](const BotSettings& s, ReadContext& ctx) {
        auto fail = [&](const char* field, const char* message) {
            // The scope puts the field's name into the read context while the failure is reported,
            // so the message can stay short.
            ReadContext::Scope at(ctx, field);
            ctx.fail(message);
        };
        // A person needs at least this long to answer what they see.
        if (!(s.reactionTime >= 0.2f && s.reactionTime <= 2)) fail("reactionTime", "must lie in 0.2..2 s");
        if (!(s.aimError >= 0 && s.aimError < 90)) fail("aimError", "must lie in 0..90 degrees");
        if (!(s.aimRefresh > 0)) fail("aimRefresh", "must be more than 0 s");
        // The upper end also bounds the run's frame count: 3600 s at 60 frames a second is about
        // 216,000 frames, well inside an int.
        if (!(s.timeLimit > 0 && s.timeLimit <= 3600)) fail("timeLimit", "must lie in 0..3600 s (above 0)");
        if (!(s.turnRate > 0)) fail("turnRate", "must be more than 0 degrees per second");
        // turnStep divides the frame time by its smoothing, so a smoothing of 0 would have no
        // meaning there.
        if (!(s.turnSmoothing > 0)) fail("turnSmoothing", "must be more than 0 s");
        if (!(s.fireCone > 0)) fail("fireCone", "must be more than 0 degrees");
        if (!(s.meleeRange > 0)) fail("meleeRange", "must be more than 0 m");
        // This distance and the two hook distances below may be 0, unlike the melee range above.
        if (!(s.closeIn >= 0)) fail("closeIn", "must be 0 m or more");
        if (!(s.hookFrom >= 0)) fail("hookFrom", "must be 0 m or more");
        if (!(s.hookPointNear >= 0)) fail("hookPointNear", "must be 0 m or more");
        if (!(s.hookRetry > 0)) fail("hookRetry", "must be more than 0 s");
        if (!(s.hookSearchRadius > 0)) fail("hookSearchRadius", "must be more than 0 m");
        if (!(s.replanInterval > 0)) fail("replanInterval", "must be more than 0 s");
        if (!(s.cornerReach > 0)) fail("cornerReach", "must be more than 0 m");
        if (!(s.stuckTime > 0)) fail("stuckTime", "must be more than 0 s");
        if (!(s.lookDragReach >= 10)) fail("lookDragReach", "must be 10 pixels or more");
    });
}

}  // namespace tb
