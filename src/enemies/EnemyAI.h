#pragma once
// One enemy: notices the player within its find range, chases over the navigation mesh, faces the
// player's camera once close and starts attacks at a fixed rate; attack animations call back to
// fire a pooled bullet (gunner) or switch a blade volume on (meller). Its hit zones (BodyPart)
// forward damage here; at zero health it pays its coins, is counted as killed and falls as a
// ragdoll of its own jointed bodies.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tb {

class Animator;
class CameraShakePreset;
class Collider;
class EnemyConfig;
class GameObject;
class MeshRenderer;
class SkinnedMeshRenderer;
class NavMeshAgent;
class ParticleSystem;
class Rigidbody;

class EnemyAI : public Component {
  public:
    int currentbullet = 0;     // next slot of `bullets` to fire
    bool isAttacking = false;  // an attack animation is under way
    bool gotplayer = false;    // the player is within findrange
    bool died = false;
    float nextfirerate = 0;  // earliest game time of the next attack start, seconds
    int currentHealth = 0;
    Ref<GameObject> player;
    Ref<GameObject> playerCamera;
    int isjumpingid = 0, speedid = 0, attackid = 0, randattackid = 0;
    bool isJumping = false;  // crossing a jump link
    Ref<Animator> ani;
    Ref<NavMeshAgent> ai;  // empty: an enemy that never moves

    std::shared_ptr<EnemyConfig> enemyConfig;
    std::shared_ptr<CameraShakePreset> cameraShakePreset;  // none: no shake on death
    // Gunner Settings
    Ref<GameObject> gunpoint;
    std::vector<Ref<GameObject>> bullets;  // hidden until fired, reused in turn
    // Meller Settings
    Ref<Collider> weapon;  // the blade volume, on only during a swing
    // Particles
    Ref<ParticleSystem> DieParticle;
    Ref<ParticleSystem> HitParticle;
    // Rag Doll Settings
    std::vector<Ref<Rigidbody>> rigidbodies;

    // The attack cue is showing: from an attack's start until its blow lands or the attack ends.
    bool attackCueShowing() const { return cueOn_; }

    void UpdateReferences();
    void GotPlayer();
    void NotGotPlayer();
    // Turns about the vertical axis towards `target`, by lookSpeed x frame time of the way.
    void LookAt(vec3 target, bool applyoffset);
    void LookandShootPlayer();
    // Animation events of the attacks.
    void ShootPlayer();
    void MelleAttack();
    void ResetAttack();

    // A hit: sets `_died` when this call killed the enemy, leaves it untouched otherwise.
    void TakeDamage(int damage, vec3 particlepos, bool& _died);
    void Die();
    // The grapple caught the enemy: it stands still until the player leaves the find range.
    void DisableAi();
    void EnableRagDoll();
    // Back to the animated pose: an editor set-up command, never called by the game.
    void DisableRagDoll();

    void onCreate() override;
    void onSceneStart() override;
    void onFrame() override;

    static constexpr float kKnockImpulse = 500;  // given to the zone that took the killing blow
    static constexpr int kDeadLayer = 8;

  private:
    // The tuning; an enemy made in code before its record is set runs on the record's defaults.
    const EnemyConfig& config() const;
    void setWeapon(bool on);
    void setAttackCue(bool on);

    // The body's renderers (their own material copies) with their resting glow, taken once at
    // scene start so the cue allocates nothing while fighting.
    std::vector<Ref<MeshRenderer>> cueRenderers_;
    std::vector<Ref<SkinnedMeshRenderer>> cueBodies_;  // skinned bodies glow with the cue too
    std::vector<Color> cueBodyRest_;
    std::vector<Color> cueRest_;
    bool cueOn_ = false;
    double cueSince_ = 0;
};

}  // namespace tb
