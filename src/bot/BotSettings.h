#pragma once
// How the playing bot behaves: how late it sees, how well it aims, how fast it turns and how long
// it may take. A shared record (data/records/bot.json), so designers tune the bot as they tune enemies.
#include "platform/data/Record.h"

namespace tb {

class BotSettings : public Record {
  public:
    float reactionTime = 0.25f;   // seconds from something happening to the bot acting on it; 0.2 or more
    float aimError = 3;           // degrees: the largest angle between where it aims and the target
    float aimRefresh = 0.6f;      // seconds between two draws of the aim error (a new correction)
    float timeLimit = 180;        // seconds of game time before the run counts as out of time
    float turnRate = 300;         // degrees per second: the fastest the thumb turns the view
    float turnSmoothing = 0.12f;  // seconds: a turn closes this share of its error per second
    float fireCone = 6;           // degrees: fires when the view is this close to the aim point
    float meleeRange = 2.2f;      // metres from the enemy's feet at which the blade is swung
    float closeIn = 0.8f;         // metres from the enemy's feet it walks up to (bodies stop it sooner)
    float hookFrom = 8;       // metres: a target in sight at least this far is hooked when HOOK is charged
    float hookPointNear = 6;  // metres: a hook target this close above an unwalkable goal is the way up
    float hookRetry = 1;      // seconds after a HOOK tap before it taps again: the throw takes a moment
    float hookSearchRadius =
        5;  // metres around the view in which the hook catches a target (as players learn it)
    float replanInterval = 0.25f;  // seconds between two path searches
    float cornerReach = 0.6f;      // metres: a path corner this close is passed
    float stuckTime = 1.0f;        // seconds without progress before it jumps
    float lookDragReach = 120;     // pixels the look finger drags before it lifts and starts again
};

}  // namespace tb
