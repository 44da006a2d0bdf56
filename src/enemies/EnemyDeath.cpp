// Enemy damage, death and the ragdoll.
#include <algorithm>

#include "camera/CameraController.h"
#include "enemies/EnemyAI.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "records/EnemyConfig.h"
#include "world/LevelContext.h"
#include "world/LevelEvents.h"

namespace tb {

namespace {
void playAt(ParticleSystem* effect, vec3 at) {
    if (!effect) return;
    effect->transform().setPosition(at);
    effect->play();
}
}  // namespace

void EnemyAI::TakeDamage(int damage, vec3 particlepos, bool& _died) {
    if (died) return;
    currentHealth = std::max(currentHealth, 0);
    currentHealth -= std::clamp(damage, 0, currentHealth);
    if (currentHealth == 0) {
        died = true;
        _died = true;
        playAt(DieParticle.get(), particlepos);
        Die();
    } else {
        playAt(HitParticle.get(), particlepos);
    }
}

void EnemyAI::Die() {
    LevelContext& level = LevelContext::require(engine());
    LevelEvents& events = LevelEvents::of(engine());
    events.coinsGained.invoke(config().coingiveAmount);
    if (cameraShakePreset)
        if (CameraController* view = level.cameraController.get())
            view->InduceStress(1.0f, cameraShakePreset);
    events.enemyKilled.invoke();
    if (NavMeshAgent* agent = ai.get()) agent->setEnabled(false);
    // The animation stops here, so a swing under way never reaches its ResetAttack: a dead
    // enemy's blade would go on hurting the player.
    setWeapon(false);
    setAttackCue(false);
    EnableRagDoll();
}

void EnemyAI::DisableAi() {
    if (NavMeshAgent* agent = ai.get()) agent->setEnabled(false);
}

void EnemyAI::EnableRagDoll() {
    for (auto& ref : rigidbodies) {
        Rigidbody* body = ref.get();
        if (!body) continue;
        body->gameObject().setLayer(kDeadLayer);
        body->gameObject().tag = "Untagged";
        body->isKinematic = false;
    }
    if (Animator* anim = ani.get()) anim->setEnabled(false);
    // The bodies turn dynamic now, so the knock of the killing blow that follows lands.
    engine().system<PhysicsWorld>().syncTransforms();
}

void EnemyAI::DisableRagDoll() {
    for (auto& ref : rigidbodies)
        if (Rigidbody* body = ref.get()) body->isKinematic = true;
    if (Animator* anim = ani.get()) anim->setEnabled(true);
}

}  // namespace tb
