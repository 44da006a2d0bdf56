#pragma once
// One weapon as the player holds it: an object on the first-person rig with its own animator,
// audio source and model, tied to one Item. Turns the fire input into attack animations, whose
// events call back into Shoot (the release), ShakeCamera (the kick) and ResetAttack (the end).
// A shot swings (melee), throws a new object (projectile) or casts a hit ray and spends one of
// the clip (gun), the clip fill and the reload showing as the colour of the gun's glow material.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace tb {

class Animator;
class AudioSource;
class Camera;
class CameraController;
class CameraShakePreset;
class Collider;
class GameObject;
class Item;
class ParticleSystem;
class PlayerInventory;
class PlayerSlicer;
struct RaycastHit;

class WeaponHand : public Component {
  public:
    Ref<AudioSource> ad;
    int glowColorId = 0;      // handle of the glow's "_BaseColor" (guns)
    int totalClipSize = 1;    // a gun's bulletclipsize
    int currentClipSize = 1;  // shots left; only guns change it
    bool isAttacking = false;
    int randattackid = 0, holdattackid = 0, attackid = 0;  // "RandAttack", "HoldAttack", "Attack"
    std::shared_ptr<Item> item;
    Ref<PlayerInventory> playerInventory;
    Ref<PlayerSlicer> playerSlicer;  // on the game manager's Player
    Ref<Animator> ani;
    int randomAttacks = 0;  // attack variants drawn 1..randomAttacks; 0 for a single attack
    bool holdFire = false;  // fires continuously while the fire control is held
    std::shared_ptr<CameraShakePreset> cameraShakePreset;  // none: no shake
    LayerMask enemyLayer{};                                // what the gun's ray can hit
    Ref<Collider> triggerEvent;    // a blade's volume, on only during an attack; optional
    Ref<GameObject> WeaponObject;  // the visible model, hidden from a throw until the attack ends
    Ref<CameraController> cameraController;
    Ref<ParticleSystem> muzzleFlash;  // optional

    // Once, by the inventory at scene start: takes the animator and audio source, hides the hand
    // and, for a gun, fills the clip and lights the glow.
    void TakeReferences();
    void OpenHand();
    // Stops the animator and any reload; a reload cut off here starts from zero next time.
    void CloseHand();
    // Every frame the fire control is held, for weapons without holdFire.
    void NormalAttack();
    // Every frame with the fire control's state, for holdFire weapons.
    void HoldAttack(bool value);
    void ShakeCamera();
    void ResetAttack();
    // A touch on the blade's volume; only cuts while an attack runs.
    void CutObject(Collider* other);
    void Shoot();
    // The reload: the glow runs through its gradient over shootCooldown seconds, and the clip
    // refills on the frame after it reaches the end.
    Sequence StartReloadCooldown();

    void onEnable() override;
    void onDisable() override;

  private:
    void MelleShoot();
    void ProjectileShoot();
    void GunShoot();
    void GunHit(const RaycastHit& hit);
    void playAttackSound();
    void setGlow(float fraction);
    void startReload();
    Camera* playerCamera() const;

    bool reloading_ = false;  // the reload sequence runs
};

}  // namespace tb
