#pragma once
// What the bot sees of the level in one frame: where it stands and looks, its health, and every
// enemy of the level with whether it is alive and in sight. Plain values, read from the world
// and never pointing back into it.
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace tb {

struct SeenEnemy {
    std::string name;      // the enemy object's name, for the timeline
    vec3 position{0};      // its feet, world metres
    vec3 aimPoint{0};      // its chest, where a hit counts
    bool present = false;  // alive and in the level (an inactive enemy is not there yet)
    bool inSight = false;  // a ray from the eye reaches it
};

struct WorldSnapshot {
    int32_t frame = 0;
    double time = 0;         // game seconds
    bool hasPlayer = false;  // a living player is in the level
    vec3 position{0};        // the player's body centre
    vec3 eye{0};             // the camera's position
    float yaw = 0;           // the view's heading, degrees (positive turns right)
    float pitch = 0;         // the view's pitch, degrees (positive looks down)
    int health = 0;
    bool died = false;
    bool grappling = false;
    bool hookCharged = false;   // the grapple bar is full: HOOK fires
    float hookReach = 0;        // metres the grapple searches for a target
    float lookSensitivity = 0;  // the settings' look speed: degrees per pixel per second
    int kills = 0;
    int enemyCount = 0;
    int coins = 0;
    bool levelCompleted = false;
    std::vector<SeenEnemy> enemies;  // in the order the level lists them, dead ones included
};

}  // namespace tb
