/*
 * Registers an enemy's tuning values by name and attaches a check that reports values outside
 * their limits. The check reads a filled-in config and changes nothing in it; each complaint is
 * raised under the name of the field concerned.
 */
#include "records/EnemyConfig.h"

#include "platform/data/Registry.h"

namespace tb {

TB_REGISTER(EnemyConfig) {
    t.field("enemyType", &EnemyConfig::enemyType);
    t.field("moveSpeed", &EnemyConfig::moveSpeed);
    t.field("acceleration", &EnemyConfig::acceleration);
    t.field("aniacceleration", &EnemyConfig::aniacceleration);
    t.field("anistopdistance", &EnemyConfig::anistopdistance);
    t.field("stoppingDistance", &EnemyConfig::stoppingDistance);
    t.field("findrange", &EnemyConfig::findrange);
    t.field("lookSpeed", &EnemyConfig::lookSpeed);
    t.field("lookoffset", &EnemyConfig::lookoffset);
    t.field("TotalHealth", &EnemyConfig::TotalHealth);
    t.field("firerate", &EnemyConfig::firerate);
    t.field("coingiveAmount", &EnemyConfig::coingiveAmount);
    t.field("throwSpeed", &EnemyConfig::throwSpeed);
    t.field("randAttacks", &EnemyConfig::randAttacks);
    t.field("attackCueColor", &EnemyConfig::attackCueColor);
    t.field("attackCueMax", &EnemyConfig::attackCueMax);
    t.check([](const EnemyConfig& c, ReadContext& ctx) {
        // The scope object must still be alive when the message is raised, so both stand in one
        // body.
        auto fail = [&](const char* field, const char* message) {
            ReadContext::Scope at(ctx, field);
            ctx.fail(message);
        };
        // The negated form also catches NaN, which fails both comparisons; testing for below 0 or
        // above 10 would let it pass.
        if (!(c.anistopdistance >= 0 && c.anistopdistance <= 10))
            fail("anistopdistance", "must lie in 0..10");
        // 0 is allowed and stands for a single attack.
        if (c.randAttacks < 0) fail("randAttacks", "must be 0 or more");
        if (c.TotalHealth < 1) fail("TotalHealth", "must be 1 or more");
        if (!(c.attackCueMax > 0)) fail("attackCueMax", "must be above 0");
        const Color& cue = c.attackCueColor;
        for (float part : {cue.r, cue.g, cue.b, cue.a})
            if (!(part >= 0 && part <= 1)) fail("attackCueColor", "each part must lie in 0..1");
    });
}

}  // namespace tb
