/*
 * Runs one weapon in the player's hand, from the fire input to the swing, throw or shot.
 * TakeReferences must come first, then OpenHand and CloseHand bracket the time in use.
 * NormalAttack or HoldAttack drives the animator and isAttacking, Shoot does the work of the
 * weapon's type, and ResetAttack ends a single attack. Guns share currentClipSize with the reload
 * sequence, which refills the clip and drives the glow. A throwing hand reports back to
 * PlayerInventory and drops out of its list when the item runs out.
 */
#include "weapons/WeaponHand.h"

#include <algorithm>

#include "camera/CameraController.h"
#include "enemies/BodyPart.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/DataLibrary.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "player/PlayerController.h"
#include "records/CameraShakePreset.h"
#include "records/Item.h"
#include "records/RegionDamage.h"
#include "weapons/Destroyable.h"
#include "weapons/PlayerInventory.h"
#include "weapons/PlayerSlicer.h"
#include "weapons/Projectile.h"
#include "world/LevelContext.h"

namespace tb {

namespace {
constexpr float kGunPush = 30;  // impulse a gun shot gives a loose body, newton-seconds
constexpr float kThrowPitchMin = 0.7f, kThrowPitchMax = 1.0f;  // playback rate of a throw's sound
}  // namespace

void WeaponHand::onEnable() {
    // The hand is enabled again on each showing, so the lookup is skipped once a controller is
    // set.
    if (cameraController) return;
    cameraController = LevelContext::require(engine()).cameraController;
}

// Prepares the hand and leaves it put away: object hidden, animator and blade volume off.
// PlayerInventory calls it for the hands on the rig before it opens one.
void WeaponHand::TakeReferences() {
    ani = gameObject().getComponent<Animator>();
    ad = gameObject().getComponent<AudioSource>();
    attackid = Animator::stringToHash("Attack");
    randattackid = Animator::stringToHash("RandAttack");
    holdattackid = Animator::stringToHash("HoldAttack");
    gameObject().setActive(false);
    if (GameObject* owner = LevelContext::require(engine()).Player.get())
        playerSlicer = owner->getComponent<PlayerSlicer>();
    if (Animator* a = ani.get()) a->setEnabled(false);
    if (Collider* blade = triggerEvent.get()) blade->setEnabled(false);
    if (item && item->weaponType == WeaponType::Gun) {
        // The colour id must be known before setGlow uses it. Clip and glow are set up for guns
        // only; other hands keep the clip value they already have.
        glowColorId = Material::propertyId("_BaseColor");
        totalClipSize = currentClipSize = item->bulletclipsize;
        setGlow(float(currentClipSize) / float(totalClipSize));
    }
}

void WeaponHand::OpenHand() {
    if (Animator* a = ani.get()) a->setEnabled(true);
    // A gun put away while empty gets its reload started again here, from zero, because the
    // elapsed time is lost with the stopped sequence.
    if (currentClipSize == 0) startReload();
}

void WeaponHand::CloseHand() {
    if (Animator* a = ani.get()) a->setEnabled(false);
    stopAllSequences();
    // A stopped sequence never reaches its own reset of this flag, and left true it would keep
    // startReload from starting another.
    reloading_ = false;
}

void WeaponHand::onDisable() { reloading_ = false; }  // hiding the hand ends its reload

// Called every frame while fire is held. The isAttacking flag lets one attack through and blocks
// the rest until ResetAttack clears it.
void WeaponHand::NormalAttack() {
    if (holdFire) return;
    if (currentClipSize == 0) {
        // An empty clip also ends the attack state, since switchBy refuses to change weapons while
        // it is set.
        isAttacking = false;
        return;
    }
    if (isAttacking) return;
    if (Animator* a = ani.get()) {
        a->setTrigger(attackid);
        // The upper bound is left out of the draw, so with randomAttacks at 3 the value is 1, 2 or
        // 3. ResetAttack puts back 0, which is therefore never drawn.
        if (randomAttacks >= 1) a->setInteger(randattackid, 1 + engine().random.range(0, randomAttacks));
    }
    isAttacking = true;
    if (Collider* blade = triggerEvent.get()) blade->setEnabled(true);
}

void WeaponHand::HoldAttack(bool value) {
    if (!holdFire) return;
    // Firing stops when the clip runs empty even if the input is still held, and starts again by
    // itself once the reload has refilled the clip.
    bool firing = currentClipSize != 0 && value;
    isAttacking = firing;
    if (Animator* a = ani.get()) a->setBool(holdattackid, firing);
}

void WeaponHand::ShakeCamera() {
    if (!cameraShakePreset) return;
    if (CameraController* c = cameraController.get()) c->InduceStress(1.0f, cameraShakePreset);
}

void WeaponHand::ResetAttack() {
    if (holdFire) return;
    isAttacking = false;
    if (randomAttacks >= 1)
        if (Animator* a = ani.get()) a->setInteger(randattackid, 0);
    // ProjectileShoot hides the model as the throw leaves the hand; this brings the next one into
    // view.
    if (GameObject* model = WeaponObject.get()) model->setActive(true);
    if (Collider* blade = triggerEvent.get()) blade->setEnabled(false);
}

void WeaponHand::CutObject(Collider* other) {
    // The blade can touch things while the hand is idle, and those touches must not cut.
    if (!isAttacking) return;
    if (PlayerSlicer* slicer = playerSlicer.get()) slicer->CutObject(other, WeaponObject.get());
}

void WeaponHand::Shoot() {
    // The three shoot methods and playAttackSound read item without a test of their own, so this
    // check covers them.
    if (!item) return;
    switch (item->weaponType) {
        case WeaponType::Melle:
            MelleShoot();
            break;
        case WeaponType::Projectile:
            ProjectileShoot();
            break;
        case WeaponType::Gun:
            GunShoot();
            break;
    }
}

void WeaponHand::playAttackSound() {
    AudioSource* source = ad.get();
    const auto& sounds = item->attacksSound;
    if (!source || sounds.empty()) return;
    // Picks an index from 0 to size - 1; the empty list was ruled out above because it has no
    // valid index.
    source->playOneShot(sounds[size_t(engine().random.range(0, int(sounds.size())))]);
}

void WeaponHand::MelleShoot() {
    // The blade's volume does the damage; the swing only sounds, once per sound.
    if (AudioSource* source = ad.get(); !source || source->isPlaying()) return;
    playAttackSound();
}

void WeaponHand::ProjectileShoot() {
    if (AudioSource* source = ad.get()) source->pitch = engine().random.range(kThrowPitchMin, kThrowPitchMax);
    playAttackSound();

    PlayerInventory* inventory = playerInventory.get();
    if (!inventory) return;
    GameObject* throwPoint = inventory->ThrowTemplatePos.get();
    Camera* camera = playerCamera();
    if (throwPoint && camera && !item->ThrowTemplate.empty()) {
        // The camera's angles plus the item's offset only turn the model. The flight follows the
        // throw point's forward axis instead.
        quat orientation = eulerToQuat(camera->transform().eulerAngles() + item->ThrowRotOffset);
        Transform& from = throwPoint->transform();
        GameObject* thrown = instantiate(engine(), item->ThrowTemplate, from.position(), orientation);
        // One vector serves twice: as the impulse that launches the body and as velocityDir, whose
        // length Projectile reuses for its swerve. A ThrowSpeed of 20 gives an impulse of 20,
        // which is 20 m/s for a body of 1 kg at rest.
        const vec3 launch = from.forward() * item->ThrowSpeed;
        if (Projectile* projectile = thrown->getComponent<Projectile>()) projectile->velocityDir = launch;
        if (Rigidbody* body = thrown->getComponent<Rigidbody>()) body->addForce(launch, ForceMode::Impulse);
    }
    if (GameObject* model = WeaponObject.get()) model->setActive(false);

    // The live count and the stored one are separate and both are spent. DecreaseItemAmount
    // charges whichever hand is current, so it must run before OpenDeafaultWeapon below makes
    // another hand current.
    item->DecreaseAmount();
    inventory->DecreaseItemAmount();
    inventory->setAmountText(item->totalAmount);
    if (item->totalAmount != 0) return;
    // The last use is gone: this hand leaves the switching order for the rest of the scene.
    isAttacking = false;
    CloseHand();
    gameObject().setActive(false);
    // Erasing shifts the positions in the list, so handindex may no longer fit. OpenDeafaultWeapon
    // then resets it and opens the first hand left, or none if the list is empty; this hand is
    // hidden beforehand so that two models don't show at once.
    std::erase(inventory->weaponHands, Ref<WeaponHand>(this));
    inventory->OpenDeafaultWeapon();
}

void WeaponHand::GunShoot() {
    if (AudioSource* source = ad.get()) source->playOneShot(item->shootSound);
    if (Camera* camera = playerCamera()) {
        // The ray starts at the camera and follows its view, not the muzzle, so shots land at the
        // centre of the view. It reaches hitRange and meets only enemyLayer.
        Transform& eye = camera->transform();
        if (auto hit = engine().system<PhysicsWorld>().raycast(eye.position(), eye.forward(), item->hitRange,
                                                               enemyLayer))
            GunHit(*hit);
    }
    // A miss spends its shot too.
    currentClipSize = std::clamp(currentClipSize - 1, 0, totalClipSize);
    setGlow(float(currentClipSize) / float(totalClipSize));
    if (currentClipSize == 0) startReload();
    if (ParticleSystem* flash = muzzleFlash.get()) flash->play();
}

void WeaponHand::GunHit(const RaycastHit& hit) {
    Collider* collider = hit.collider.get();
    if (!collider) return;
    // Hit zones, props and projectiles take a shot their own way; whatever else has a body is
    // pushed away from the hit point.
    if (BodyPart* zone = collider->gameObject().getComponent<BodyPart>()) {
        ApplyRegionDamage(item->bodyPartDamages, zone->bodyPartDamageType,
                          [&](int damage) { zone->TakeDamage(damage, hit.point, vec3(0)); });
    } else if (Destroyable* prop = collider->gameObject().getComponent<Destroyable>()) {
        prop->IntanceDestroy(hit.point);
    } else if (Projectile* projectile = collider->gameObject().getComponent<Projectile>()) {
        if (Rigidbody* body = projectile->rb.get()) {
            vec3 away = normalizedOrZero(body->transform().position() - hit.point);
            // The push is as strong as the projectile's velocityDir is long, so one with a zero
            // velocityDir isn't moved.
            body->addForce(away * glm::length(projectile->velocityDir), ForceMode::Impulse);
        }
    } else if (Rigidbody* body = collider->gameObject().getComponent<Rigidbody>()) {
        // A hit exactly at the body's position has no direction; the zero vector then gives no
        // push instead of an invalid one.
        vec3 away = normalizedOrZero(body->transform().position() - hit.point);
        body->addForce(away * kGunPush, ForceMode::Impulse);
    }
}

void WeaponHand::startReload() {
    // One reload at a time: a second one running beside the first (an open hand opened again at
    // the end of a grapple) would refill a clip emptied later too early.
    if (!reloading_) startSequence(StartReloadCooldown());
}

// Refills the clip in one go at the end of the cooldown, raising the glow frame by frame on the
// way. With a cooldown of 2 s and frames of 0.5 s the glow goes 0.25, 0.5, 0.75, 1, and the next
// pass fills the clip. The time lives in a local, so an interrupted reload keeps no progress.
Sequence WeaponHand::StartReloadCooldown() {
    if (!item) co_return;
    Ref<WeaponHand> self(this);
    reloading_ = true;
    float elapsed = 0;
    for (;;) {
        const float cooldown = item->shootCooldown;
        // Tested before the division below, so a cooldown of 0 refills at once and is never
        // divided by.
        if (!(elapsed < cooldown)) {
            currentClipSize = totalClipSize;
            reloading_ = false;
            co_return;
        }
        // Capped at the cooldown, so a long frame can't push the glow fraction above 1.
        elapsed = std::clamp(elapsed + engine().time.deltaTime, 0.0f, cooldown);
        setGlow(elapsed / cooldown);
        co_await NextFrame{};
        // The hand may have been destroyed during the wait, so its members must not be touched
        // before this test.
        if (!self) co_return;
    }
}

// Takes 0 for empty and 1 for full, so the same gradient falls with the shots and rises with the
// reload. Without an item or a glow material it does nothing.
void WeaponHand::setGlow(float fraction) {
    if (Material* glow = item ? item->glowMat.get() : nullptr)
        glow->setColor(glowColorId, item->reloadGlowMat.evaluate(fraction));
}

// Returns null if a link in the chain is missing, and the callers then skip the ray or the throw.
// The playerController link is filled in by PlayerInventory::onSceneStart, so shots depend on that
// having run.
Camera* WeaponHand::playerCamera() const {
    PlayerInventory* inventory = playerInventory.get();
    PlayerController* player = inventory ? inventory->playerController.get() : nullptr;
    return player ? player->MainCamera.get() : nullptr;
}

TB_REGISTER(WeaponHand) {
    t.field("ad", &WeaponHand::ad);
    t.field("glowColorId", &WeaponHand::glowColorId);
    t.field("totalClipSize", &WeaponHand::totalClipSize);
    t.field("currentClipSize", &WeaponHand::currentClipSize);
    t.field("isAttacking", &WeaponHand::isAttacking);
    t.field("randattackid", &WeaponHand::randattackid);
    t.field("holdattackid", &WeaponHand::holdattackid);
    t.field("attackid", &WeaponHand::attackid);
    t.field("item", &WeaponHand::item);
    t.field("playerInventory", &WeaponHand::playerInventory);
    t.field("playerSlicer", &WeaponHand::playerSlicer);
    t.field("ani", &WeaponHand::ani);
    t.field("randomAttacks", &WeaponHand::randomAttacks);
    t.field("holdFire", &WeaponHand::holdFire);
    t.field("cameraShakePreset", &WeaponHand::cameraShakePreset);
    t.field("enemyLayer", &WeaponHand::enemyLayer);
    t.field("triggerEvent", &WeaponHand::triggerEvent);
    t.field("WeaponObject", &WeaponHand::WeaponObject);
    t.field("cameraController", &WeaponHand::cameraController);
    t.field("muzzleFlash", &WeaponHand::muzzleFlash);
    t.method("TakeReferences", &WeaponHand::TakeReferences);
    t.method("OpenHand", &WeaponHand::OpenHand);
    t.method("CloseHand", &WeaponHand::CloseHand);
    t.method("NormalAttack", &WeaponHand::NormalAttack);
    t.method("HoldAttack", &WeaponHand::HoldAttack);
    t.method("ShakeCamera", &WeaponHand::ShakeCamera);
    t.method("ResetAttack", &WeaponHand::ResetAttack);
    t.method("CutObject", &WeaponHand::CutObject);
    t.method("Shoot", &WeaponHand::Shoot);
    t.method("StartReloadCooldown", &WeaponHand::StartReloadCooldown);
    // Both links are required: without an item the hand can't shoot or reload, and without the
    // inventory there is no camera to aim from and no throw.
    t.check([](const WeaponHand& hand, ReadContext& ctx) {
        if (!hand.item) ctx.fail("a weapon hand needs its item");
        if (!hand.playerInventory) ctx.fail("a weapon hand needs its playerInventory");
    });
}

}  // namespace tb
