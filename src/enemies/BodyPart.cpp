/*
 * Relays damage from one limb to the enemy that owns it, then pushes that limb if the hit was the
 * killing one. An enemy that is already dead leaves the `died` flag false, so later hits on it end
 * without a push.
 */
#include "enemies/BodyPart.h"

#include "enemies/EnemyAI.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/data/Registry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "world/LevelContext.h"

namespace tb {

void BodyPart::onCreate() {
    enemyAI = gameObject().getComponentInParent<EnemyAI>();
    rb = gameObject().getComponent<Rigidbody>();
}

void BodyPart::TakeDamage(int damageAmount, vec3 particlepos, vec3 forcedir) {
    EnemyAI* enemy = enemyAI.get();
    if (!enemy) return;
    bool died = false;
    enemy->TakeDamage(damageAmount, particlepos, died);
    if (!died) return;
    vec3 d = forcedir;
    if (d == vec3(0)) {
        Camera* cam = LevelContext::require(engine()).MainCamera.get();
        if (!cam) return;
        d = cam->transform().forward();
    }
    // Must follow the damage call: dying runs EnableRagDoll, which turns the enemy's listed bodies
    // dynamic, and a kinematic body does not respond to an impulse.
    if (Rigidbody* body = rb.get()) body->addForce(d * EnemyAI::kKnockImpulse, ForceMode::Impulse);
}

void BodyPart::DisableAi() {
    if (EnemyAI* enemy = enemyAI.get()) enemy->DisableAi();
}

TB_REGISTER(BodyPart) {
    t.field("bodyPartDamageType", &BodyPart::bodyPartDamageType);
    t.field("enemyAI", &BodyPart::enemyAI);
    t.field("rb", &BodyPart::rb);
    t.method("TakeDamage", &BodyPart::TakeDamage);
    t.method("DisableAi", &BodyPart::DisableAi);
}

}  // namespace tb
