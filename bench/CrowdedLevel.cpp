/*
 * Builds a repeatable crowded fight for measurement and then plays it one fixed frame at a time.
 * The constructor does all the setup: it loads the level, adds enemies and props, holds the fire
 * button down, kills part of the crowd and runs warm-up frames. After that each step puts the
 * player on a circular path, pushes a few crates, runs one engine frame and, if given counters,
 * adds up what happened. The frame counter drives both the path and the pushes, and it keeps
 * running from setup into measurement.
 */
#include "CrowdedLevel.h"

#include <cmath>
#include <string>

#include "enemies/BodyPart.h"
#include "enemies/EnemyAI.h"
#include "platform/data/DataLibrary.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchInput.h"
#include "player/PlayerController.h"
#include "records/Item.h"
#include "weapons/PlayerInventory.h"
#include "weapons/WeaponHand.h"

namespace tbbench {

using namespace tb;

namespace {

constexpr int kLevel = 2;  // level 1's build index
constexpr vec3 kCircleCentre{0, 1.05f, 50};
constexpr float kCircleRadius = 6;    // metres
constexpr float kCircleRate = 0.35f;  // radians per second: about 2 m/s, slower than the enemies
constexpr int kDeadEvery = 5;         // one enemy in five is killed before the measurement
constexpr int kCrates = 60, kBarrels = 40;
constexpr int kKnockEvery = 30;  // frames between pushes on a few crates
// 536,870,912, a quarter of the int range, so adding to it once or twice does not overflow.
constexpr int kHuge = 1 << 29;   // health that outlasts any measurement
constexpr int kCrateLayer = 11, kBarrelLayer = 14;

// Enemies in rows over the yard and the far end of the ground, alternating gunner and meller.
vec3 enemyStart(int i) {
    // Nine to a row, x from -9.6 to 9.6. Enemy 10 is column 1 of row 1: x = -7.2, z = 74.8.
    const int perRow = 9;
    return {-9.6f + 2.4f * float(i % perRow), 0, 78 - 3.2f * float(i / perRow)};
}
vec3 playerAt(int frame) {
    const float a = float(frame) * CrowdedLevel::kFrameTime * kCircleRate;
    return kCircleCentre + vec3(kCircleRadius * std::sin(a), 0, kCircleRadius * std::cos(a));
}

}  // namespace

CrowdedLevel::CrowdedLevel(int enemies, const std::function<void(Engine&)>& systems) {
    if (systems) {
        systems(engine);
    } else {
        engine.system<PhysicsWorld>();
        engine.system<NavMeshSystem>();
    }
    installData(engine, defaultDataRoot());
    // Seeded before the scene loads, so random draws made while loading repeat from run to run
    // too.
    engine.random.setSeed(1);
    engine.scenes.loadScene(kLevel);
    engine.frame(kFrameTime);
    // Enemies the level already has count towards the total. If it has more than asked for, the
    // difference is negative and only the props are added.
    populate(enemies - int(engine.findComponents<EnemyAI>().size()));
    player = engine.findByPath("Player")->getComponent<PlayerController>();
    player->totalHealth = player->currentHealth = kHuge;
    // Must come before the first step, which reads the gun's clip and the player's health.
    holdGunOnFire();
    for (int i = 0; i < 30; ++i) step(nullptr);  // everyone created and on the mesh
    int k = 0;
    for (EnemyAI* e : engine.findComponents<EnemyAI>()) {
        // Indices 0, 5, 10 and so on die: of 12 enemies, 3 die and 9 go into the living list.
        if (k++ % kDeadEvery == 0) {
            kill(*e);
            continue;
        }
        e->currentHealth = kHuge;
        living.push_back(e);
        // Not every enemy need have an agent, so this list does not share indices with the living
        // one.
        if (e->ai) agents.push_back(e->ai.get());
    }
    attacking_.assign(living.size(), 0);
    for (int i = 0; i < kWarmupFrames; ++i) step(nullptr);
}

void CrowdedLevel::populate(int extra) {
    json objects = json::array();
    for (int i = 0; i < extra; ++i) {
        const vec3 p = enemyStart(i);
        objects.push_back({{"template", i % 2 ? "templates/enemy_melee.json" : "templates/enemy_gunner.json"},
                           {"name", "Crowd" + std::to_string(i)},
                           {"position", {p.x, p.y, p.z}},
                           {"rotation", {0, 180, 0}}});
    }
    // Crates in stacks of three along the yard's sides, where the chase brushes them.
    for (int i = 0; i < kCrates; ++i) {
        // Crate 7 is level 1 of stack 2: x = -10.5, y = 1.21, z = 38.2, turned 15 degrees.
        const int stack = i / 3, level = i % 3;
        const float x = stack % 2 ? 10.5f : -10.5f, z = 36 + 2.2f * float(stack / 2);
        objects.push_back({{"template", "templates/crate.json"},
                           {"name", "BenchCrate" + std::to_string(i)},
                           {"position", {x, 0.4f + 0.81f * float(level), z}},
                           {"rotation", {0, 15 * level, 0}}});
    }
    // Barrels apart on the ground's near half, out of the fight: each touch would set one off.
    for (int i = 0; i < kBarrels; ++i)
        objects.push_back({{"template", "templates/barrel.json"},
                           {"name", "BenchBarrel" + std::to_string(i)},
                           {"position", {-9 + 2.0f * float(i % 10), 0.45f, -10 + 2.0f * float(i / 10)}}});
    {
        // The scope closes before the creation steps run, by which time the whole batch has been
        // instantiated.
        Engine::LoadScope scope(engine);
        for (auto& o : objects) instantiateJson(engine, o, "level bench");
    }
    engine.runCreationSteps();
    for (int i = 0; i < kCrates; ++i)
        crates.push_back(engine.findByPath("BenchCrate" + std::to_string(i))->getComponent<Rigidbody>());
}

void CrowdedLevel::kill(EnemyAI& e) {
    // Only the first body part found takes the damage; one hit this large is meant to be enough.
    for (BodyPart* part : e.gameObject().getComponentsInChildren<BodyPart>()) {
        part->TakeDamage(kHuge, part->transform().position(), glm::normalize(vec3(0.3f, 0.2f, 0.9f)));
        break;
    }
}

void CrowdedLevel::holdGunOnFire() {
    auto* inventory = player->gameObject().getComponent<PlayerInventory>();
    TouchInput& touches = engine.system<TouchInput>();
    // At most two taps on the weapon button, with two frames after each before the hand is looked
    // at again.
    for (int i = 0; i < 2 && inventory->currenthand->item->weaponType != WeaponType::Gun; ++i) {
        touches.down(5, centreOf("NextWeaponButton"));
        touches.up(5, centreOf("NextWeaponButton"));
        engine.frame(kFrameTime);
        engine.frame(kFrameTime);
    }
    gun = inventory->currenthand.get();
    // This touch is not lifted here, so the button stays held through the steps that follow.
    touches.down(7, centreOf("FireButton"));
}

vec2 CrowdedLevel::centreOf(const char* name) {
    return engine.findByPath(std::string("Player/Canvas/InputPanel/") + name)
        ->getComponent<RectTransform>()
        ->centre();
}

void CrowdedLevel::step(CrowdCounts* c) {
    const vec3 at = playerAt(frame_), ahead = playerAt(frame_ + 10);
    player->transform().setPosition(at);
    // Heading towards the point ten frames ahead: 0 degrees along +z, 90 along +x.
    player->XaxisClamp = glm::degrees(std::atan2(ahead.x - at.x, ahead.z - at.z));
    if (frame_ % kKnockEvery == 0 && !crates.empty())
        for (int k = 0; k < 3; ++k)
            crates[size_t(frame_ / kKnockEvery * 3 + k) % crates.size()]->addForce(vec3(0, 40, 25),
                                                                                   ForceMode::Impulse);
    const int clip = gun->currentClipSize, health = player->currentHealth;
    engine.frame(kFrameTime);
    ++frame_;
    if (!c) return;
    // Compares before and after the frame: a drop counts once however large it is, and a reload,
    // which raises the clip, counts as nothing.
    c->shots += gun->currentClipSize < clip;
    c->playerHits += player->currentHealth < health;
    for (size_t i = 0; i < living.size(); ++i) {
        const bool now = living[i]->isAttacking;
        // Counts only the change from not attacking to attacking, so an attack lasting 40 frames
        // adds one.
        c->attacks += now && !attacking_[i];
        attacking_[i] = now;
    }
    // Adds the number of moving agents on every counted step; divide by the steps for an average.
    for (NavMeshAgent* a : agents) c->moving += glm::length(a->velocity()) > 0.5f;
}

int CrowdedLevel::livingEnemies() const {
    int n = 0;
    for (EnemyAI* e : engine.findComponents<EnemyAI>()) n += !e->died;
    return n;
}

int CrowdedLevel::deadEnemies() const {
    int n = 0;
    for (EnemyAI* e : engine.findComponents<EnemyAI>()) n += e->died;
    return n;
}

int CrowdedLevel::looseProps() const {
    int n = 0;
    // Goes by layer, so props that came with the level count as well as the added ones.
    for (Rigidbody* rb : engine.findComponents<Rigidbody>())
        n += rb->gameObject().layer() == kCrateLayer || rb->gameObject().layer() == kBarrelLayer;
    return n;
}

}  // namespace tbbench
