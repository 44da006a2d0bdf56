#pragma once
// The first-person player body and the per-frame heart of a level: refreshes the input, runs the
// slope test, look, jump, move and gravity steps, then moves the character capsule once by the
// resulting velocity. Steps live in PlayerLocomotion.cpp and PlayerLook.cpp.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/RaycastHit.h"

namespace tb {

class AudioSource;
class Camera;
class CameraController;
class CameraShakePreset;
class CharacterController;
class Collider;
class GameManager;
class PlayerInputs;
class SettingsPreset;

class PlayerController : public Component {
  public:
    Ref<GameManager> gameManager;  // taken when the scene starts
    bool died = false;             // the frame step does nothing while set
    Ref<AudioSource> ad;           // the player object's source for one-shot sounds
    vec3 lookvector{0};            // camera angle target before tilt and shake: x = pitch, degrees
    std::vector<vec3> allRopeSections;
    int normalgrappleid = 0, enemygrappleid = 0, stopgrappleid = 0, isgrappleid = 0;
    RaycastHit sloperayHit{};  // last hit of the slope ray; empty (no collider) after a miss
    vec3 moveDir{0};           // velocity of the frame's final capsule move, rebuilt every frame
    vec3 jumpDir{0};           // jump velocity, carried through the arc
    vec3 slideDir{0};          // slope slide velocity
    vec3 grappleDir{0};        // grapple pull velocity, added into moveDir
    float YaxisClamp = 0;      // accumulated pitch, degrees, kept within upwardClampLook
    float XaxisClamp = 0;      // accumulated yaw, degrees, unbounded
    bool isGrappling = false;
    bool isGrounded = false;  // the ground sensor reports contact
    bool onSlope = false;     // this frame's slope test
    bool isJumping = false;   // a jump arc is under way
    Ref<PlayerInputs> playerInputs;
    Ref<CharacterController> cc;
    float CurrentSpeed = 0;  // units per second, moves only towards MoveSpeed
    std::shared_ptr<SettingsPreset> settingsPreset;

    // Physics Settings
    float mass = 70;       // multiplies gravity and the jump's fall rate
    float gravity = 9.8f;  // used while neither jumping nor grappling
    // Locomotion Settings
    float MoveSpeed = 5;    // units per second
    float Accleration = 1;  // per second, rate of CurrentSpeed towards MoveSpeed
    // Slope Settings
    LayerMask slopeLayer{};
    vec3 slopecheckpos{0};  // world-axis offset of the slope ray's origin from the player
    float sloperaycastdistance = 1;
    float maxSlopeAngle = 60;     // degrees from which the player slides
    float maxslideForce = 10;     // slide speed on a vertical surface
    float dampingSlideforce = 1;  // per second, decay of the slide off a slope
    // Crouch Settings (there is no crouch; the capsule takes normalHeight when created)
    float normalHeight = 2;
    float crouchHeight = 1;
    float crouchspeed = 10;
    // Jump Settings
    std::shared_ptr<CameraShakePreset> jumpShake;  // landing shake
    float forwardjumpSpeed = 10;
    float upjumpSpeed = 10;
    float fallSpeed = 9.8f;  // rate at which the jump's vertical speed falls, times mass
    // Grapple Settings (the jump step's boost during a pull)
    float grappleJumpSpeed = 10;
    // Look Settings
    Ref<Camera> MainCamera;  // child of the player; its local rotation carries the pitch
    Ref<CameraController> cameraController;
    vec2 upwardClampLook{0};      // pitch limits, degrees: x lower, y upper
    float senstivity = 0;         // copy of the settings record's, refreshed every look step
    float smoothRotatespeed = 1;  // per second

    // Ground sensor, wired by data to the feet trigger's relay; `other` is not used.
    void OnGround(Collider* other);
    void OnAir(Collider* other);

    // Steps of the frame, in the order the frame step runs them.
    bool OnSlope();
    void LookHandler();
    void JumpHandler();
    void MoveHandler();
    void PhysicsHandler();

    void onCreate() override;
    void onSceneStart() override;
    void onFrame() override;
};

}  // namespace tb
