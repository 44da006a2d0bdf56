#pragma once
// The real player and the real enemy templates on a large floor with a navigation mesh and a game
// manager, run through the engine at a fixed 1/60 s frame time with real Bullet and Detour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "enemies/BodyPart.h"
#include "enemies/EnemyAI.h"
#include "level/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/data/DataLibrary.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"
#include "player/PlayerFixture.h"
#include "records/EnemyConfig.h"

namespace tbtest {

// A floor 300 m square whose top is at y = 0, and the navigation bake of the level.
inline constexpr const char* kEnemyLevel = R"([
  {"name": "GameManager", "components": [{"type": "GameManager"}]},
  {"name": "Floor", "position": [0, -0.5, 0], "scale": [300, 1, 300], "components": [{"type": "BoxCollider"}]},
  {"name": "Navigation", "components": [{"type": "NavMeshSettings", "agentRadius": 0.4, "cellSize": 0.3}]}
])";

class EnemyFixture : public PlayerFixture {
  protected:
    tb::EnemyAI* enemy = nullptr;

    // The level, the player at `playerAt` and one enemy from `templ` ("enemy_gunner", "enemy_melee")
    // at the origin facing +z; `enemyOverrides` is a template override object by child path.
    void loadLevel(tb::vec3 playerAt, const std::string& templ = "enemy_gunner",
                   const std::string& enemyOverrides = "{}") {
        tb::json e = {
            {"template", "templates/" + templ + ".json"}, {"name", "Enemy"}, {"position", {0, 0, 0}}};
        e["overrides"] = tb::json::parse(enemyOverrides);
        loadWith(playerAt, e);
    }
    // The same level with an enemy object of the test's own (named "Enemy").
    void loadWith(tb::vec3 playerAt, const tb::json& enemyObject) {
        tb::json level = tb::json::parse(kEnemyLevel);
        level.push_back(enemyObject);
        load(level.dump(), playerAt);
        enemy = engine.findByPath("Enemy")->getComponent<tb::EnemyAI>();
        ASSERT_NE(enemy, nullptr);
    }

    tb::EnemyConfig& config(const std::string& name = "gunner") {
        return *tb::dataLibrary(engine).record<tb::EnemyConfig>(engine, "records/enemies/" + name + ".json");
    }
    // The record's defaults in place of the shipped tuning; before the level loads, as the
    // agent takes its speeds when the enemy is created.
    void useDefaultTuning(const std::string& name = "gunner") {
        const tb::EnemyConfig d;
        tb::EnemyConfig& c = config(name);
        c.moveSpeed = d.moveSpeed;
        c.acceleration = d.acceleration;
        c.aniacceleration = d.aniacceleration;
        c.anistopdistance = d.anistopdistance;
        c.stoppingDistance = d.stoppingDistance;
        c.findrange = d.findrange;
        c.lookSpeed = d.lookSpeed;
        c.lookoffset = d.lookoffset;
        c.TotalHealth = d.TotalHealth;
        c.firerate = d.firerate;
        c.throwSpeed = d.throwSpeed;
        c.randAttacks = d.randAttacks;
    }
    tb::GameManager& manager() { return *tb::GameManager::gameManager(engine); }
    tb::GameObject& part(const std::string& name) { return *engine.findByPath("Enemy/" + name); }
    tb::BodyPart& zone(const std::string& name) { return *part(name).getComponent<tb::BodyPart>(); }
    tb::Rigidbody& body(const std::string& name) { return *part(name).getComponent<tb::Rigidbody>(); }
    tb::vec3 enemyPosition() const { return enemy->transform().position(); }
    float animFloat(const char* name) const { return enemy->ani->getFloat(tb::Animator::stringToHash(name)); }
    int animInt(const char* name) const { return enemy->ani->getInteger(tb::Animator::stringToHash(name)); }

    // Yaw of the enemy's forward in degrees, and the horizontal angle between it and a point.
    float yaw() const {
        const tb::vec3 f = enemy->transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
    float facingError(tb::vec3 p) const {
        tb::vec3 f = enemy->transform().forward(), d = p - enemyPosition();
        f.y = d.y = 0;
        return glm::degrees(
            std::acos(std::clamp(glm::dot(glm::normalize(f), glm::normalize(d)), -1.0f, 1.0f)));
    }

    static constexpr const char* kParts[] = {"Chest", "Head", "LeftArm", "RightArm", "LeftLeg", "RightLeg"};
};

}  // namespace tbtest
