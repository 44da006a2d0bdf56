#pragma once
// Level 1 crowded with enemies, as the level benchmarks measure it: gunners and mellers chasing
// and attacking the player, a fifth of them dead as ragdolls, 60 crates and 40 barrels, and the
// player running a circle with the gun held on fire, on the null backends at 1/60 s a frame.
// The engine and game alone (no benchmark library, no bare Bullet or Detour), so the same scene
// runs natively and in the browser build.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Engine.h"

namespace tb {
class EnemyAI;
class NavMeshAgent;
class PlayerController;
class Rigidbody;
class WeaponHand;
}  // namespace tb

namespace tbbench {

struct CrowdCounts {
    int attacks = 0, playerHits = 0, shots = 0;
    int64_t moving = 0;  // agent-frames above walking speed
};

class CrowdedLevel {
  public:
    static constexpr float kFrameTime = 1 / 60.0f;  // seconds per frame
    static constexpr int kWarmupFrames = 300;       // the dead fall and settle, the living close in

    // Loads the scene with `enemies` in all and runs the warm-up. `systems` runs on the fresh
    // engine before anything loads, so a caller can put its own systems in the frame order; by
    // default the physics world comes first, then the navigation.
    explicit CrowdedLevel(int enemies, const std::function<void(tb::Engine&)>& systems = {});

    // One frame: the player put on the next point of the circle facing along it; every 30th
    // frame a few crates get a shove. Counts what happened when `counts` is given.
    void step(CrowdCounts* counts);

    int livingEnemies() const;
    int deadEnemies() const;
    int looseProps() const;  // crates and barrels (their layers)

    tb::Engine engine;
    tb::PlayerController* player = nullptr;
    tb::WeaponHand* gun = nullptr;
    std::vector<tb::EnemyAI*> living;
    std::vector<tb::NavMeshAgent*> agents;
    std::vector<tb::Rigidbody*> crates;

  private:
    void populate(int extra);
    void kill(tb::EnemyAI& e);
    void holdGunOnFire();
    tb::vec2 centreOf(const char* name);

    int frame_ = 0;
    std::vector<char> attacking_;
};

}  // namespace tbbench
