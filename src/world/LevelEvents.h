#pragma once
// What actors tell the level, as events: synchronous, so handlers run in the order the calls
// happen. One set per engine; the level's manager and menus listen.
#include "platform/core/EventList.h"
#include "platform/core/Math.h"

namespace tb {

class Engine;

struct LevelEvents {
    EventList<int> coinsGained;        // coins an enemy gave
    EventList<> enemyKilled;           // after its coins
    EventList<vec3> playerDied;        // where a continued game puts the player (zero: at the body)
    EventList<> settingsPanelToggled;  // the settings panel is about to open or close

    static LevelEvents& of(Engine& engine);
};

}  // namespace tb
