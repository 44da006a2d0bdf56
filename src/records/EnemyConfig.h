#pragma once
// Tuning of one kind of enemy, shared by reference between every enemy that names it.
#include "platform/core/Math.h"
#include "platform/data/Record.h"
#include "records/EnemyType.h"

namespace tb {

class EnemyConfig : public Record {
  public:
    EnemyType enemyType = EnemyType::Gunner;  // for the designer; no behaviour branches on it

    // LocoMotion Setiings
    float moveSpeed = 5;         // agent's top speed, units per second
    float acceleration = 5;      // agent's acceleration, units per second squared
    float aniacceleration = 1;   // damping time of the "Speed" parameter, seconds
    float anistopdistance = 0;   // agent speed above which the walk runs, units per second, 0..10
    float stoppingDistance = 5;  // agent's stopping distance and the attack distance, units
    float findrange = 100;       // the player is noticed closer than this, units

    // Look Settings
    float lookSpeed = 2;  // turning rate factor, per second
    vec3 lookoffset{0};   // Euler degrees added while facing the player to attack

    // Stats
    int TotalHealth = 100;
    float firerate = 2;      // least time between the starts of two attacks, seconds
    int coingiveAmount = 3;  // coins paid on death

    // Gunnner Settings
    float throwSpeed = 50;  // impulse given to a bullet

    // Meller Settings
    int randAttacks = 0;  // number of attack variants; 0: a single attack

    // Attack cue: the body glows in this colour from the start of an attack until its blow
    // (the blade switching on, the shot leaving the gun), so the player sees it coming.
    Color attackCueColor{1.0f, 0.45f, 0.1f, 1};
    float attackCueMax = 1.0f;  // the glow ends after this long even if no blow came, seconds
};

}  // namespace tb
