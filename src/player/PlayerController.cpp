/*
 * Runs the player's frame and keeps track of whether the body stands on something. Creation
 * gathers the sibling components and resets the starting state. Each frame then reads input, runs
 * the handlers in a fixed order over shared members such as moveDir and isGrounded, and moves the
 * capsule once at the end. Ground contact arrives separately through OnGround and OnAir, which
 * filter colliders the same way. The registration at the end gives the registry names for the
 * fields and methods.
 */
#include "player/PlayerController.h"

#include "camera/CameraController.h"
#include "input/PlayerInputs.h"
#include "input/UIButton.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsFieldIO.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "player/GrappleHand.h"
#include "records/CameraShakePreset.h"
#include "records/SettingsPreset.h"
#include "weapons/PlayerInventory.h"
#include "world/LevelContext.h"

namespace tb {

// Whatever the component references, the current health and the four animator ids held before is
// overwritten here.
void PlayerController::onCreate() {
    GameObject& go = gameObject();
    playerInputs = go.getComponent<PlayerInputs>();
    cc = go.getComponent<CharacterController>();
    playerInventory = go.getComponent<PlayerInventory>();
    ad = go.getComponent<AudioSource>();
    // The capsule starts at standing height, even if the component was set up with another.
    if (CharacterController* capsule = cc.get()) capsule->height = normalHeight;
    // The preset wins over the component's own value, which stays in force only when there is no
    // preset.
    if (settingsPreset) senstivity = settingsPreset->senstivity;
    currentHealth = totalHealth;
    // The overlay starts fully transparent, so no hit shows before one has landed.
    if (CanvasGroup* overlay = hitEffect.get()) overlay->alpha = 0;
    // The names are hashed once and kept as ids. The strings must match the animator's parameter
    // names letter for letter, as a hash of a misspelt name matches nothing.
    normalgrappleid = Animator::stringToHash("NormalGrapple");
    enemygrappleid = Animator::stringToHash("EnemyGrapple");
    stopgrappleid = Animator::stringToHash("StopGrapple");
    isgrappleid = Animator::stringToHash("isGrappling");
    // The rope stays hidden until a grapple shows it. A GrappleClaw that follows this line rests
    // while it is disabled.
    if (LineRenderer* rope = grappleLine.get()) rope->setEnabled(false);
}

// A level without a manager gets one, which gathers the player and camera for the actors.
void PlayerController::onSceneStart() { LevelContext::require(engine()); }

// The order of the steps is part of the behaviour: input first, then the slope test, then the
// handlers, and the move last. Reordering them would let a step work with values from the frame
// before.
void PlayerController::onFrame() {
    // Death stops the whole frame, input reading included.
    if (died) return;
    PlayerInputs* inputs = playerInputs.get();
    CharacterController* capsule = cc.get();
    // The body cannot run without its input state and capsule.
    if (!inputs || !capsule) return;
    inputs->UpdateInputs();
    // Stored before the handlers run, so that they find this frame's answer in the member.
    onSlope = OnSlope();
    LookHandler();
    GrappleHandler();
    JumpHandler();
    MoveHandler();
    PhysicsHandler();
    // Tested again because died may have been set during the steps above; a player who died in
    // this frame does not move any more.
    if (died) return;
    // moveDir is a velocity, so it is scaled by the frame time: 6 units per second over a frame of
    // 1/60 s moves the capsule 0.1 units. This is the only move in the frame.
    capsule->move(moveDir * engine().time.deltaTime);
}

// The feet stand on solid things only: a pickup's or a volume's trigger, or a collider of the
// player itself, is not ground. A call without a collider (a relay that passes none) is.
bool PlayerController::isGround(const Collider* other) const {
    // Must come first, as the lines below dereference the collider.
    if (!other) return true;
    if (other->isTrigger) return false;
    // Walks from the collider's object up to the root, so a collider on the player itself or at
    // any depth below it is refused, such as one on a hand. Objects elsewhere in the scene run out
    // of parents and pass.
    for (const GameObject* g = &other->gameObject(); g; g = g->transform().parent())
        if (g == &gameObject()) return false;
    return true;
}

void PlayerController::OnGround(Collider* other) {
    // Only the change from air to ground counts. Touching a second floor piece while already
    // standing returns here, so the camera does not shake again.
    if (isGrounded || !isGround(other)) return;
    if (CameraController* cam = cameraController.get()) cam->InduceStress(1, jumpShake);
    // The flags are set before the grapple is released, so ReleaseGrapple() already sees a player
    // who is grounded and not jumping.
    isGrounded = true;
    isJumping = false;
    // Landing ends a grapple that is still running.
    if (isGrappling) ReleaseGrapple();
}

void PlayerController::OnAir(Collider* other) {
    // Uses the same filter as OnGround: leaving a pickup's trigger must not put a standing player
    // in the air.
    if (isGround(other)) isGrounded = false;
}

// The strings are the names the registry knows, separate from the C++ members. Renaming a member
// leaves its string as it was, and changing a string changes the name that data has to use, so odd
// spellings such as "senstivity" and "Accleration" must match on both sides.
TB_REGISTER(PlayerController) {
    t.field("died", &PlayerController::died);
    t.field("ad", &PlayerController::ad);
    t.field("lookvector", &PlayerController::lookvector);
    t.field("allRopeSections", &PlayerController::allRopeSections);
    t.field("normalgrappleid", &PlayerController::normalgrappleid);
    t.field("enemygrappleid", &PlayerController::enemygrappleid);
    t.field("stopgrappleid", &PlayerController::stopgrappleid);
    t.field("isgrappleid", &PlayerController::isgrappleid);
    // The two ray hits go through a getter that returns a copy, with nullptr as the last argument
    // in place of a setter.
    t.property<RaycastHit>(
        "sloperayHit", [](const PlayerController& p) { return p.sloperayHit; }, nullptr);
    t.property<RaycastHit>(
        "grapplerayHit", [](const PlayerController& p) { return p.grapplerayHit; }, nullptr);
    t.field("grappleCollider", &PlayerController::grappleCollider);
    t.field("moveDir", &PlayerController::moveDir);
    t.field("jumpDir", &PlayerController::jumpDir);
    t.field("slideDir", &PlayerController::slideDir);
    t.field("grappleDir", &PlayerController::grappleDir);
    t.field("YaxisClamp", &PlayerController::YaxisClamp);
    t.field("XaxisClamp", &PlayerController::XaxisClamp);
    t.field("isGrappling", &PlayerController::isGrappling);
    t.field("isGrounded", &PlayerController::isGrounded);
    t.field("onSlope", &PlayerController::onSlope);
    t.field("isJumping", &PlayerController::isJumping);
    // None of these references is marked required, which is why onCreate, onFrame and OnGround
    // test each one before using it.
    t.field("playerInputs", &PlayerController::playerInputs);
    t.field("playerInventory", &PlayerController::playerInventory);
    t.field("cc", &PlayerController::cc);
    t.field("CurrentSpeed", &PlayerController::CurrentSpeed);
    t.field("settingsPreset", &PlayerController::settingsPreset);
    t.field("mass", &PlayerController::mass);
    t.field("gravity", &PlayerController::gravity);
    t.field("MoveSpeed", &PlayerController::MoveSpeed);
    t.field("Accleration", &PlayerController::Accleration);
    t.field("slopeLayer", &PlayerController::slopeLayer);
    t.field("slopecheckpos", &PlayerController::slopecheckpos);
    t.field("sloperaycastdistance", &PlayerController::sloperaycastdistance);
    t.field("maxSlopeAngle", &PlayerController::maxSlopeAngle);
    t.field("maxslideForce", &PlayerController::maxslideForce);
    t.field("dampingSlideforce", &PlayerController::dampingSlideforce);
    // onCreate copies this into the capsule's height, so it decides the starting height.
    t.field("normalHeight", &PlayerController::normalHeight);
    t.field("crouchHeight", &PlayerController::crouchHeight);
    t.field("crouchspeed", &PlayerController::crouchspeed);
    t.field("jumpShake", &PlayerController::jumpShake);
    t.field("forwardjumpSpeed", &PlayerController::forwardjumpSpeed);
    t.field("upjumpSpeed", &PlayerController::upjumpSpeed);
    t.field("fallSpeed", &PlayerController::fallSpeed);
    t.field("grappleHand", &PlayerController::grappleHand);
    t.field("GrappleFirePoint", &PlayerController::GrappleFirePoint);
    t.field("GrappleLayer", &PlayerController::GrappleLayer);
    t.field("grappleDistance", &PlayerController::grappleDistance);
    t.field("grappleSpeed", &PlayerController::grappleSpeed);
    t.field("grappleJumpSpeed", &PlayerController::grappleJumpSpeed);
    t.field("dampingGrappleSpeed", &PlayerController::dampingGrappleSpeed);
    t.field("grappleCrossHair", &PlayerController::grappleCrossHair);
    t.field("EnemyTag", &PlayerController::EnemyTag);
    t.field("grappleHookani", &PlayerController::grappleHookani);
    t.field("grappleLine", &PlayerController::grappleLine);
    t.field("grapplebutton", &PlayerController::grapplebutton);
    t.field("grapplebar", &PlayerController::grapplebar);
    t.field("grapplebarColor", &PlayerController::grapplebarColor);
    t.field("grappleDecreaserate", &PlayerController::grappleDecreaserate);
    t.field("grappleIncreaserate", &PlayerController::grappleIncreaserate);
    // HitDirectionCue takes its view direction from this camera and falls back to the player's own
    // transform when it is not set.
    t.field("MainCamera", &PlayerController::MainCamera);
    t.field("playerHands", &PlayerController::playerHands);
    t.field("cameraController", &PlayerController::cameraController);
    t.field("upwardClampLook", &PlayerController::upwardClampLook);
    t.field("senstivity", &PlayerController::senstivity);
    t.field("smoothRotatespeed", &PlayerController::smoothRotatespeed);
    // onCreate copies this into currentHealth, so a starting health is set here and not in the
    // field below.
    t.field("totalHealth", &PlayerController::totalHealth);
    t.field("currentHealth", &PlayerController::currentHealth);
    t.field("healthBar", &PlayerController::healthBar);
    t.field("healthBarColor", &PlayerController::healthBarColor);
    t.field("hitEffect", &PlayerController::hitEffect);
    t.field("hitEffectShowTime", &PlayerController::hitEffectShowTime);
    t.field("onairad", &PlayerController::onairad);
    t.field("grapplead", &PlayerController::grapplead);
    t.field("grappleendsound", &PlayerController::grappleendsound);
    t.field("gethitsounds", &PlayerController::gethitsounds);
    // Both contact methods take the collider that was touched or left; a null one counts as solid
    // ground.
    t.method("OnGround", &PlayerController::OnGround);
    t.method("OnAir", &PlayerController::OnAir);
    t.method("OnSlope", &PlayerController::OnSlope);
    t.method("LookHandler", &PlayerController::LookHandler);
    t.method("GrappleHandler", &PlayerController::GrappleHandler);
    t.method("JumpHandler", &PlayerController::JumpHandler);
    t.method("MoveHandler", &PlayerController::MoveHandler);
    t.method("PhysicsHandler", &PlayerController::PhysicsHandler);
    // GrappleHand calls this method directly when its own Grapple() runs, so the pull can start
    // from the hand as well as by name.
    t.method("Grapple", &PlayerController::Grapple);
    t.method("ReleaseGrapple", &PlayerController::ReleaseGrapple);
    t.method("RopePhysics", &PlayerController::RopePhysics);
    t.method("TakeDamage", &PlayerController::TakeDamage);
    t.method("TakeDamageFrom", &PlayerController::TakeDamageFrom);
    t.method("Die", &PlayerController::Die);
    t.method("ShowHitEffect", &PlayerController::ShowHitEffect);
}

}  // namespace tb
