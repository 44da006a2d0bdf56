#pragma once
// A player made of code that plays a level through the touch screen alone. Each frame it reads
// the world (perception), picks its next goal (the nearest living enemy by walking distance on
// the navigation mesh, else a point it was sent to), walks the path's corners with the joystick,
// turns the view with look-pad drags no faster than a thumb, and holds FIRE when its target is
// in reach and under the crosshair within its aim error. Everything it answers was seen at least
// a reaction time earlier; it never writes a field or calls the game: its only output is touches.
#include <optional>
#include <vector>

#include "bot/BotFingers.h"
#include "bot/BotPerception.h"
#include "bot/BotSettings.h"
#include "bot/BotSteering.h"
#include "platform/core/Random.h"

namespace tb {

class BotTimeline;
class Engine;
class NavMesh;
class TouchInput;

class Bot {
  public:
    Bot(const BotSettings& settings, float frameTime, uint64_t seed);

    // Where to walk once no enemy is left to fight (nothing: stand still).
    void walkTo(std::optional<vec3> point) { walkGoal_ = point; }
    // Decisions worth telling ("going for Gunner") go here too.
    void tellTo(BotTimeline* timeline) { timeline_ = timeline; }

    // Once the level has loaded.
    void start(const Engine& world);
    // After each frame: what the bot saw.
    void observe(const Engine& world);
    // Before each frame: the touches that answer what it saw a reaction time ago.
    void act(const Engine& world, TouchInput& touches);

    const BotPerception& perception() const { return perception_; }
    int target() const { return target_; }  // index of the enemy it goes for, -1: none
    const std::vector<vec3>& path() const { return corners_; }

  private:
    void plan(const Engine& world, const WorldSnapshot& me, const WorldSnapshot& seen);
    std::optional<vec3> findHookSpot(const Engine& world, const NavMesh& mesh, const WorldSnapshot& me,
                                     vec3 goal) const;
    // Nothing stands between the eye and where a pull towards `hook` ends.
    bool ropeClear(const Engine& world, vec3 eye, vec3 hook) const;
    void drawAimError();
    vec2 walk(const WorldSnapshot& me);

    BotSettings settings_;
    float frameTime_;
    Random aimRandom_;  // its own: the game's generator never sees the bot
    BotPerception perception_;
    BotFingers fingers_;
    BotTimeline* timeline_ = nullptr;

    std::optional<vec3> walkGoal_;
    int target_ = -1;
    double nextPlan_ = 0;
    int plannedPresent_ = -1;  // enemies there in the snapshot of the last plan
    std::vector<vec3> corners_;
    bool walkable_ = false;          // the path reaches the goal on foot
    std::optional<vec3> hookPoint_;  // the hook target that gets it to a goal out of walking reach
    std::optional<vec3> hookSpot_;   // where to stand to hook it
    ViewAngles aimError_;
    double nextAimDraw_ = 0;
    vec3 stuckFrom_{0};
    double stuckSince_ = 0;
    double nextHook_ = 0;
};

}  // namespace tb
