// Slope test, jump, move and gravity steps of the player body.
#include "input/PlayerInputs.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "player/PlayerController.h"

namespace tb {

namespace {
// Degrees: the physics normal of a surface tilted exactly to the limit comes out a hair off it.
constexpr float kSlopeAngleTolerance = 1e-3f;
}  // namespace

bool PlayerController::OnSlope() {
    const PhysicsWorld& physics = engine().system<PhysicsWorld>();
    std::optional<RaycastHit> hit =
        physics.raycast(transform().position() + slopecheckpos, -kUp, sloperaycastdistance, slopeLayer);
    sloperayHit = hit ? *hit : RaycastHit{};
    if (!hit || isJumping) return false;
    float angle = angleBetween(kUp, hit->normal);
    if (angle < maxSlopeAngle - kSlopeAngleTolerance) return false;
    // Follows the fixed world axes, not the slope's fall line.
    slideDir = normalizedOrZero(glm::cross(kForward, hit->normal)) * (angle / 90.0f * maxslideForce);
    return true;
}

void PlayerController::JumpHandler() {
    PlayerInputs* inputs = playerInputs.get();
    CharacterController* capsule = cc.get();
    if (!inputs || !capsule) return;
    if (inputs->isJumping && !isJumping) {
        if (isGrappling) grappleDir += kUp * grappleJumpSpeed;
        // Last frame's velocity: standing still it points straight down, so the jump goes straight up.
        vec3 n = normalizedOrZero(moveDir);
        jumpDir = vec3(n.x * forwardjumpSpeed, upjumpSpeed, n.z * forwardjumpSpeed);
        isJumping = true;
    }
    if (!isJumping) return;
    float dt = engine().time.deltaTime;
    capsule->move(jumpDir * dt);
    jumpDir.y -= mass * fallSpeed * dt;
}

void PlayerController::MoveHandler() {
    PlayerInputs* inputs = playerInputs.get();
    if (!inputs) return;
    float dt = engine().time.deltaTime;
    CurrentSpeed = lerp(CurrentSpeed, MoveSpeed, Accleration * dt);
    vec2 input = inputs->MoveInput();
    vec3 d = clampLength(transform().forward() * input.y + transform().right() * input.x, 1.0f);
    moveDir = d * CurrentSpeed + slideDir + grappleDir;
    if (!onSlope && glm::length(slideDir) > 0) slideDir = lerp(slideDir, vec3(0), dampingSlideforce * dt);
}

void PlayerController::PhysicsHandler() {
    // Not accumulated: the move step rebuilds moveDir every frame.
    if (!isJumping && !isGrappling) moveDir.y -= mass * gravity * engine().time.deltaTime;
}

}  // namespace tb
