// Enemy set-up, the chase and the attacks.
#include "enemies/EnemyAI.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/data/Registry.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "records/CameraShakePreset.h"
#include "records/EnemyConfig.h"
#include "world/LevelContext.h"

namespace tb {

namespace {
// Hashed once at start-up, so the per-frame animator calls pass an int instead of hashing a
// string.
const int kIsJumpingId = Animator::stringToHash("isJumping");
const int kSpeedId = Animator::stringToHash("Speed");
const int kAttackId = Animator::stringToHash("Attack");
const int kRandAttackId = Animator::stringToHash("RandAttack");
// Squared horizontal length below which a target counts as straight above or below.
constexpr float kNoHeadingSq = 1e-10f;
constexpr float kReachSlack = 0.1f;  // metres; the agent comes to rest a few centimetres either side

// The agent measures its stop along the mesh, but the attack distance runs to the player's body,
// which is higher up (about 1 m for a player on the same floor): stopping at stoppingDistance
// along the floor would leave the enemy just out of reach, chasing for ever without attacking.
float horizontalReach(float reach, float rise) {
    // Pythagoras with the attack distance as the long side: reach 5 and rise 3 give 4, less the
    // slack 3.9. Stopped there, the straight distance is about 4.92, inside the reach of 5. If the
    // rise exceeds the reach, the inner max keeps the root real and the outer one keeps the result
    // from falling to -0.1.
    return std::max(std::sqrt(std::max(reach * reach - rise * rise, 0.0f)) - kReachSlack, 0.0f);
}
}  // namespace

void EnemyAI::onCreate() {
    ani = gameObject().getComponent<Animator>();
    ai = gameObject().getComponent<NavMeshAgent>();
    if (NavMeshAgent* agent = ai.get()) {
        agent->speed = config().moveSpeed;
        agent->acceleration = config().acceleration;
        agent->stoppingDistance = config().stoppingDistance;
    }
    currentHealth = config().TotalHealth;
    // The blade starts off whatever state it was set up in; MelleAttack is what turns it on.
    setWeapon(false);
    isjumpingid = kIsJumpingId;
    speedid = kSpeedId;
    attackid = kAttackId;
    randattackid = kRandAttackId;
}

const EnemyConfig& EnemyAI::config() const {
    // One default record shared by all enemies without their own; being static, it outlives the
    // reference returned here.
    static const EnemyConfig defaults;
    return enemyConfig ? *enemyConfig : defaults;
}

void EnemyAI::onSceneStart() {
    UpdateReferences();
    // The lists are filled once. A second pass would add duplicates and, if the cue were showing,
    // would record the glow as the resting colour.
    if (!cueRenderers_.empty() || !cueBodies_.empty()) return;
    for (auto& ref : rigidbodies) {
        Rigidbody* body = ref.get();
        if (!body) continue;
        for (MeshRenderer* r : body->gameObject().getComponentsInChildren<MeshRenderer>(true)) {
            // Renderer and resting colour are pushed together, since setAttackCue pairs the two
            // lists by index.
            cueRenderers_.emplace_back(r);
            cueRest_.push_back(r->material().emission);
        }
    }
    for (SkinnedMeshRenderer* r : gameObject().getComponentsInChildren<SkinnedMeshRenderer>(true)) {
        cueBodies_.emplace_back(r);
        cueBodyRest_.push_back(r->emission);
    }
}

void EnemyAI::setAttackCue(bool on) {
    // Repeated calls change nothing, so cueSince_ keeps the moment the cue really switched, and
    // the several places that turn it off need not know whether it is on.
    if (on == cueOn_) return;
    cueOn_ = on;
    cueSince_ = engine().time.time;
    const Color glow = config().attackCueColor;
    for (size_t i = 0; i < cueRenderers_.size(); ++i)
        if (MeshRenderer* r = cueRenderers_[i].get()) r->material().emission = on ? glow : cueRest_[i];
    for (size_t i = 0; i < cueBodies_.size(); ++i)
        if (SkinnedMeshRenderer* r = cueBodies_[i].get()) r->emission = on ? glow : cueBodyRest_[i];
}

void EnemyAI::UpdateReferences() {
    LevelContext& level = LevelContext::require(engine());
    player = level.Player;
    Camera* cam = level.MainCamera.get();
    playerCamera = cam ? &cam->gameObject() : nullptr;
}

void EnemyAI::onFrame() {
    const EnemyConfig& cfg = config();
    // Runs ahead of the early returns below, so a cue whose animation event never arrives still
    // goes out after attackCueMax, even when the player is gone.
    if (cueOn_ && engine().time.time - cueSince_ >= cfg.attackCueMax) setAttackCue(false);
    GameObject* target = player.get();
    if (died || !target || !playerCamera) return;
    const float dt = engine().time.deltaTime;
    const vec3 targetPos = target->transform().position();
    const float d = glm::distance(transform().position(), targetPos);
    // The flag makes each call happen on crossing the range, not on every frame. With findrange
    // 20, a distance of 19.9 counts as found and exactly 20 as lost.
    if (d < cfg.findrange && !gotplayer) GotPlayer();
    if (d >= cfg.findrange && gotplayer) NotGotPlayer();

    Animator* anim = ani.get();
    NavMeshAgent* agent = ai.get();
    if (!gotplayer) {
        // Eases the walk animation down to standing instead of cutting it off.
        if (agent && anim) anim->setFloat(speedid, 0, cfg.aniacceleration, dt);
        return;
    }
    if (agent) {
        // While the player is in range, a disabled agent means DisableAi stopped it. GotPlayer
        // runs here only on entering the range, so neither chase nor attack resumes until the
        // player has left and come back.
        if (!agent->enabled()) return;
        // Worked out every frame because the height difference changes as either side moves; it
        // replaces the plain distance set in onCreate.
        agent->stoppingDistance =
            horizontalReach(cfg.stoppingDistance, targetPos.y - transform().position().y);
        agent->setDestination(targetPos);
        isJumping = agent->isOnOffMeshLink();
        if (anim) {
            anim->setBool(isjumpingid, isJumping);
            // The target is just 0 or 1; the damping arguments of setFloat blend between standing
            // and walking.
            const float walk = glm::length(agent->velocity()) > cfg.anistopdistance ? 1.0f : 0.0f;
            anim->setFloat(speedid, walk, cfg.aniacceleration, dt);
        }
        if (d > cfg.stoppingDistance) {
            // On the way it faces the next corner of its path rather than the player, so it looks
            // where it walks around obstacles.
            LookAt(agent->steeringTarget(), false);
            return;
        }
    } else if (d > cfg.stoppingDistance) {
        // An enemy without an agent does not turn either until the player is within attack
        // distance.
        return;
    }
    LookandShootPlayer();
}

void EnemyAI::GotPlayer() {
    gotplayer = true;
    // Enabling the agent on entry also lifts a stop made earlier by DisableAi.
    if (NavMeshAgent* agent = ai.get()) agent->setEnabled(true);
}

void EnemyAI::NotGotPlayer() {
    gotplayer = false;
    if (NavMeshAgent* agent = ai.get()) agent->setEnabled(false);
}

void EnemyAI::LookAt(vec3 target, bool applyoffset) {
    const vec3 u = normalizedOrZero(target - transform().position());
    const vec3 h(u.x, 0, u.z);
    // The vector was normalised before its height was dropped, so this tests the angle, not the
    // distance. Normalising a zero heading would give NaN; a target at the enemy's own position
    // also ends here.
    if (glm::dot(h, h) < kNoHeadingSq) return;
    vec3 euler = quatToEuler(glm::quatLookAtLH(glm::normalize(h), vec3(0, 1, 0)));
    if (applyoffset) euler += config().lookoffset;
    const quat wanted = eulerToQuat(euler);
    // A share of the remaining turn: lookSpeed 5 at 0.02 s covers a tenth of it. The clamp stops a
    // long frame from turning past the target.
    const float t = clamp01(config().lookSpeed * engine().time.deltaTime);
    transform().setRotation(glm::slerp(transform().rotation(), wanted, t));
}

void EnemyAI::LookandShootPlayer() {
    // Stands before the isAttacking test so the enemy keeps tracking the player during its swing
    // or shot.
    if (GameObject* cam = playerCamera.get()) LookAt(cam->transform().position(), true);
    if (isAttacking) return;
    const double now = engine().time.time;
    // A new attack needs both the cooldown and the end of the last one. With firerate 2 and a
    // start at 10 s, the next may begin just after 12 s, or at 13 s if ResetAttack comes only
    // then.
    if (now > nextfirerate) {
        Animator* anim = ani.get();
        if (anim) anim->setTrigger(attackid);
        // Numbers start at 1, which leaves 0 for ResetAttack to write as "no attack chosen".
        if (config().randAttacks >= 1 && anim)
            anim->setInteger(randattackid, engine().random.range(1, config().randAttacks + 1));
        isAttacking = true;
        nextfirerate = float(now + config().firerate);
        setAttackCue(true);
    }
}

void EnemyAI::ShootPlayer() {
    setAttackCue(false);
    if (bullets.empty()) return;
    // The index is a registered field, so it may hold a value that does not fit the list; it is
    // brought back into range before use.
    if (currentbullet < 0 || currentbullet >= int(bullets.size())) currentbullet = 0;
    GameObject* bullet = bullets[size_t(currentbullet)].get();
    // Moves on before the checks below, so one unusable slot cannot block the others: three
    // bullets go 0, 1, 2, 0.
    currentbullet = (currentbullet + 1) % int(bullets.size());
    GameObject* from = gunpoint.get();
    GameObject* target = player.get();
    // A destroyed bullet or a missing aim spends the slot without a shot.
    if (!bullet || !from || !target) return;
    // Detached from its parent, the bullet no longer moves along with it in flight.
    bullet->transform().setParent(nullptr);
    bullet->setActive(true);
    const vec3 start = from->transform().position();
    bullet->transform().setPositionAndRotation(start, quat(1, 0, 0, 0));
    if (Rigidbody* body = bullet->getComponent<Rigidbody>()) {
        // A reused bullet may still carry the speed and spin of its last flight, and the new
        // impulse would add to them.
        body->setVelocity(vec3(0));
        body->setAngularVelocity(vec3(0));
        const vec3 aim = normalizedOrZero(target->transform().position() - start);
        // As an impulse, throwSpeed is divided by the body's mass: 20 on a mass of 2 gives 10 m/s.
        body->addForce(aim * config().throwSpeed, ForceMode::Impulse);
    }
}

void EnemyAI::MelleAttack() {
    // The warning ends as the blow begins; the blade then stays on until ResetAttack or Die.
    setAttackCue(false);
    setWeapon(true);
}

void EnemyAI::ResetAttack() {
    // The one place that clears the flag, so every attack animation has to end with this event or
    // the enemy never attacks again.
    isAttacking = false;
    setAttackCue(false);
    setWeapon(false);
    if (config().randAttacks >= 1)
        if (Animator* anim = ani.get()) anim->setInteger(randattackid, 0);
}

void EnemyAI::setWeapon(bool on) {
    // A gunner may have no blade, in which case this does nothing.
    if (Collider* blade = weapon.get()) blade->setEnabled(on);
}

TB_REGISTER(EnemyAI) {
    t.field("currentbullet", &EnemyAI::currentbullet);
    t.field("isAttacking", &EnemyAI::isAttacking);
    t.field("gotplayer", &EnemyAI::gotplayer);
    t.field("died", &EnemyAI::died);
    t.field("nextfirerate", &EnemyAI::nextfirerate);
    t.field("currentHealth", &EnemyAI::currentHealth);
    t.field("player", &EnemyAI::player);
    t.field("playerCamera", &EnemyAI::playerCamera);
    t.field("isjumpingid", &EnemyAI::isjumpingid);
    t.field("speedid", &EnemyAI::speedid);
    t.field("attackid", &EnemyAI::attackid);
    t.field("randattackid", &EnemyAI::randattackid);
    t.field("isJumping", &EnemyAI::isJumping);
    t.field("ani", &EnemyAI::ani);
    t.field("ai", &EnemyAI::ai);
    t.field("enemyConfig", &EnemyAI::enemyConfig);
    t.field("cameraShakePreset", &EnemyAI::cameraShakePreset);
    t.field("gunpoint", &EnemyAI::gunpoint);
    t.field("bullets", &EnemyAI::bullets);
    t.field("weapon", &EnemyAI::weapon);
    t.field("DieParticle", &EnemyAI::DieParticle);
    t.field("HitParticle", &EnemyAI::HitParticle);
    t.field("rigidbodies", &EnemyAI::rigidbodies);
    t.method("UpdateReferences", &EnemyAI::UpdateReferences);
    t.method("GotPlayer", &EnemyAI::GotPlayer);
    t.method("NotGotPlayer", &EnemyAI::NotGotPlayer);
    t.method("LookAt", &EnemyAI::LookAt);
    t.method("LookandShootPlayer", &EnemyAI::LookandShootPlayer);
    t.method("ShootPlayer", &EnemyAI::ShootPlayer);
    t.method("MelleAttack", &EnemyAI::MelleAttack);
    t.method("ResetAttack", &EnemyAI::ResetAttack);
    t.method("Die", &EnemyAI::Die);
    t.method("DisableAi", &EnemyAI::DisableAi);
    t.method("EnableRagDoll", &EnemyAI::EnableRagDoll);
    t.method("DisableRagDoll", &EnemyAI::DisableRagDoll);
    // The fallback in config() does not excuse loaded data: an enemy read without its record fails
    // here.
    t.check([](const EnemyAI& e, ReadContext& ctx) {
        if (!e.enemyConfig) ctx.fail("an enemy needs its enemyConfig");
    });
}

}  // namespace tb
