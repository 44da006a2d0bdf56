#include "player/PlayerController.h"

#include "camera/CameraController.h"
#include "camera/CameraShakePreset.h"
#include "input/PlayerInputs.h"
#include "level/GameManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsFieldIO.h"
#include "platform/render/Camera.h"
#include "settings/SettingsPreset.h"

namespace tb {

void PlayerController::onCreate() {
    GameObject& go = gameObject();
    playerInputs = go.getComponent<PlayerInputs>();
    cc = go.getComponent<CharacterController>();
    ad = go.getComponent<AudioSource>();
    if (CharacterController* capsule = cc.get()) capsule->height = normalHeight;
    if (settingsPreset) senstivity = settingsPreset->senstivity;
}

void PlayerController::onSceneStart() { gameManager = GameManager::gameManager(); }

void PlayerController::onFrame() {
    if (died) return;
    PlayerInputs* inputs = playerInputs.get();
    CharacterController* capsule = cc.get();
    // The body cannot run without its input state and capsule.
    if (!inputs || !capsule) return;
    inputs->UpdateInputs();
    onSlope = OnSlope();
    LookHandler();
    JumpHandler();
    MoveHandler();
    PhysicsHandler();
    if (died) return;
    capsule->move(moveDir * engine().time.deltaTime);
}

void PlayerController::OnGround(Collider*) {
    if (isGrounded) return;
    if (CameraController* cam = cameraController.get()) cam->InduceStress(1, jumpShake);
    isGrounded = true;
    isJumping = false;
}

void PlayerController::OnAir(Collider*) { isGrounded = false; }

TB_REGISTER(PlayerController) {
    t.field("gameManager", &PlayerController::gameManager);
    t.field("died", &PlayerController::died);
    t.field("ad", &PlayerController::ad);
    t.field("lookvector", &PlayerController::lookvector);
    t.field("allRopeSections", &PlayerController::allRopeSections);
    t.field("normalgrappleid", &PlayerController::normalgrappleid);
    t.field("enemygrappleid", &PlayerController::enemygrappleid);
    t.field("stopgrappleid", &PlayerController::stopgrappleid);
    t.field("isgrappleid", &PlayerController::isgrappleid);
    t.property<RaycastHit>(
        "sloperayHit", [](const PlayerController& p) { return p.sloperayHit; }, nullptr);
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
    t.field("playerInputs", &PlayerController::playerInputs);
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
    t.field("normalHeight", &PlayerController::normalHeight);
    t.field("crouchHeight", &PlayerController::crouchHeight);
    t.field("crouchspeed", &PlayerController::crouchspeed);
    t.field("jumpShake", &PlayerController::jumpShake);
    t.field("forwardjumpSpeed", &PlayerController::forwardjumpSpeed);
    t.field("upjumpSpeed", &PlayerController::upjumpSpeed);
    t.field("fallSpeed", &PlayerController::fallSpeed);
    t.field("grappleJumpSpeed", &PlayerController::grappleJumpSpeed);
    t.field("MainCamera", &PlayerController::MainCamera);
    t.field("cameraController", &PlayerController::cameraController);
    t.field("upwardClampLook", &PlayerController::upwardClampLook);
    t.field("senstivity", &PlayerController::senstivity);
    t.field("smoothRotatespeed", &PlayerController::smoothRotatespeed);
    t.method("OnGround", &PlayerController::OnGround);
    t.method("OnAir", &PlayerController::OnAir);
    t.method("OnSlope", &PlayerController::OnSlope);
    t.method("LookHandler", &PlayerController::LookHandler);
    t.method("JumpHandler", &PlayerController::JumpHandler);
    t.method("MoveHandler", &PlayerController::MoveHandler);
    t.method("PhysicsHandler", &PlayerController::PhysicsHandler);
}

}  // namespace tb
