/*
 * Copies the level into a ring of reused snapshots, one per observe call, and hands out the newest
 * or the one delayFrames_ older. Call start before observe: it gives every snapshot as many enemy
 * slots as enemies_ has, in the same order, so an index means the same enemy in all of them. Sight
 * is worked out while reading, from the camera's pose in that same frame.
 */
#include "bot/BotPerception.h"

#include <cmath>

#include "enemies/EnemyAI.h"
#include "level/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Image.h"
#include "player/PlayerController.h"
#include "records/SettingsPreset.h"

namespace tb {

namespace {
constexpr float kChestHeight = 1.25f;  // metres above an enemy's feet: the middle of its chest zone
constexpr int kUiLayer = 5, kDeadLayer = 8, kPlayerLayer = 9;

// Yaw is 0 along +z and 90 along +x; pitch is positive looking down, so a forward y of 0.5 gives
// -30. The clamp keeps asin from returning NaN when rounding pushes y just past 1.
float yawOf(vec3 f) { return glm::degrees(std::atan2(f.x, f.z)); }
float pitchOf(vec3 f) { return glm::degrees(-std::asin(glm::clamp(f.y, -1.0f, 1.0f))); }
}  // namespace

LayerMask BotPerception::sightLayers() {
    LayerMask m = LayerMask::all();
    m.bits &= ~((1u << kUiLayer) | (1u << kDeadLayer) | (1u << kPlayerLayer));
    return m;
}

// Rounds up so a partial frame counts as a whole one: 0.21 s at 0.05 s a frame is 4.2, hence 5.
// The small subtraction stops a quotient a hair above a whole number from costing an extra frame.
BotPerception::BotPerception(float reactionTime, float frameTime)
    : delayFrames_(int(std::ceil(reactionTime / frameTime - 1e-4f))) {
    // The newest and the delayed snapshot lie delayFrames_ apart, so the ring needs at least
    // delayFrames_ + 1 slots to hold both.
    ring_.resize(size_t(delayFrames_) + 2);
}

void BotPerception::start(const Engine& world) {
    enemies_.clear();
    names_.clear();
    for (EnemyAI* e : world.findComponents<EnemyAI>(true)) {
        enemies_.emplace_back(e);
        names_.push_back(e->gameObject().name);
    }
    hookPoints_.clear();
    const GameObject* player = world.findWithTag("Player");
    const auto* pc = player ? player->getComponent<PlayerController>() : nullptr;
    hookLayers_ = pc ? pc->GrappleLayer : LayerMask{};
    if (const auto* body = player ? player->getComponent<CharacterController>() : nullptr)
        bodyHalfHeight_ = body->height / 2;
    // Positions are copied once here, leaving out triggers and whatever carries the enemy tag,
    // even if the hook could catch it.
    if (pc)
        for (const Collider* c : world.findComponents<Collider>())
            if (!c->isTrigger && pc->GrappleLayer.contains(c->gameObject().layer()) &&
                !c->gameObject().compareTag(pc->EnemyTag))
                hookPoints_.push_back(c->transform().position());
    for (WorldSnapshot& s : ring_) s.enemies.resize(enemies_.size());
    for (WorldSnapshot& s : ring_)
        for (size_t i = 0; i < names_.size(); ++i) s.enemies[i].name = names_[i];
    player_ = {};
    camera_ = {};
    gameManager_ = {};
    // Makes now and delayed return null again, so snapshots of an earlier level are not handed
    // out.
    taken_ = 0;
}

void BotPerception::observe(const Engine& world) {
    // Overwrites the oldest slot in place, so a pointer from now or delayed should not be kept
    // across frames.
    read(world, ring_[size_t(taken_ % int64_t(ring_.size()))]);
    ++taken_;
}

const WorldSnapshot* BotPerception::now() const {
    return taken_ ? &ring_[size_t((taken_ - 1) % int64_t(ring_.size()))] : nullptr;
}

const WorldSnapshot* BotPerception::delayed() const {
    // With a delay of 4, the first answer comes after the fifth observe, from slot 0.
    if (taken_ <= delayFrames_) return nullptr;
    return &ring_[size_t((taken_ - 1 - delayFrames_) % int64_t(ring_.size()))];
}

void BotPerception::read(const Engine& world, WorldSnapshot& s) const {
    s.frame = world.time.frameCount;
    s.time = world.time.time;
    // The slot still holds an older frame. Without a player, the position, health and hook fields
    // keep those old values, so readers must check hasPlayer first.
    s.hasPlayer = false;
    s.died = false;
    s.grappling = false;
    // Searched for by tag again only once the one found is gone or put away (a continued level
    // makes a new player), not every frame.
    if (!player_ || !player_->gameObject().activeInHierarchy()) {
        GameObject* found = world.findWithTag("Player");
        player_ = Ref<PlayerController>(found ? found->getComponent<PlayerController>() : nullptr);
    }
    if (!camera_ || !camera_->activeInHierarchy()) camera_ = Ref<GameObject>(world.findWithTag("MainCamera"));
    if (!gameManager_) gameManager_ = Ref<GameManager>(world.findComponent<GameManager>());
    if (const PlayerController* pc = player_.get()) {
        s.hasPlayer = true;
        s.position = pc->transform().position();
        s.health = pc->currentHealth;
        s.died = pc->died;
        s.grappling = pc->isGrappling;
        s.lookSensitivity = pc->settingsPreset ? pc->settingsPreset->senstivity : 0;
        const Image* bar = pc->grapplebar.get();
        s.hookCharged = bar && bar->fillAmount() >= 1;
        s.hookReach = pc->grappleDistance;
    }
    if (const GameObject* cam = camera_.get()) {
        const vec3 f = cam->transform().forward();
        s.eye = cam->transform().position();
        s.yaw = yawOf(f);
        s.pitch = pitchOf(f);
    }
    if (const GameManager* gm = gameManager_.get()) {
        s.kills = gm->currentEnemyKilled;
        s.enemyCount = gm->enemyAIs;
        s.coins = gm->currentCoinAmount;
        s.levelCompleted = gm->levelCompleted;
    }
    const PhysicsWorld* physics = world.findSystem<PhysicsWorld>();
    for (size_t i = 0; i < enemies_.size(); ++i) {
        SeenEnemy& seen = s.enemies[i];
        const EnemyAI* e = enemies_[i].get();
        seen.present = e && !e->died && e->gameObject().activeInHierarchy();
        seen.inSight = false;
        // An absent enemy keeps the position and aim point last written to this slot; they mean
        // nothing while present is false.
        if (!seen.present) continue;
        const GameObject& body = e->gameObject();
        seen.position = body.transform().position();
        seen.aimPoint = seen.position + vec3(0, kChestHeight, 0);
        if (!physics || !s.hasPlayer) continue;
        const vec3 to = seen.aimPoint - s.eye;
        const float dist = glm::length(to);
        // The eye is practically at the aim point, and dividing by this distance would give no
        // usable direction.
        if (dist < 1e-3f) {
            seen.inSight = true;
            continue;
        }
        auto hit = physics->raycast(s.eye, to / dist, dist, sightLayers());
        const Transform* hitAt = hit ? hit->transform() : nullptr;
        // The ray ends at the aim point, so no hit means a clear view. A hit on the enemy's own
        // collider, or on one of its children, counts as seeing it too.
        seen.inSight = !hit || (hitAt && hitAt->root() == &body);
    }
}

}  // namespace tb
