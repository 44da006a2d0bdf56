#pragma once
// The first-person player body and the per-frame heart of a level: refreshes the input, runs the
// slope test, look, jump, move and gravity steps, then moves the character capsule once by the
// resulting velocity. Steps live in PlayerLocomotion.cpp, PlayerLook.cpp, PlayerGrapple.cpp and
// PlayerHealth.cpp.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/RaycastHit.h"

namespace tb {

class Animator;
class AudioClip;
class AudioSource;
class Camera;
class CameraController;
class CameraShakePreset;
class CanvasGroup;
class CharacterController;
class Collider;
class RectTransform;
class GameObject;
class GrappleHand;
class Image;
class LineRenderer;
class PlayerInputs;
class PlayerInventory;
class SettingsPreset;
class UIButton;

class PlayerController : public Component {
  public:
    bool died = false;                  // the frame step does nothing while set
    Ref<AudioSource> ad;                // the player object's source for one-shot sounds
    vec3 lookvector{0};                 // camera angle target before tilt and shake: x = pitch, degrees
    std::vector<vec3> allRopeSections;  // rope curve points (RopePhysics)
    // Animation parameter handles of "NormalGrapple", "EnemyGrapple", "StopGrapple", "isGrappling".
    int normalgrappleid = 0, enemygrappleid = 0, stopgrappleid = 0, isgrappleid = 0;
    RaycastHit sloperayHit{};       // last hit of the slope ray; empty (no collider) after a miss
    RaycastHit grapplerayHit{};     // this frame's target search; empty after a miss
    Ref<Collider> grappleCollider;  // current target: the last collider the search found
    vec3 moveDir{0};                // velocity of the frame's final capsule move, rebuilt every frame
    vec3 jumpDir{0};                // jump velocity, carried through the arc
    vec3 slideDir{0};               // slope slide velocity
    vec3 grappleDir{0};             // grapple pull velocity, added into moveDir
    float YaxisClamp = 0;           // accumulated pitch, degrees, kept within upwardClampLook
    float XaxisClamp = 0;           // accumulated yaw, degrees, unbounded
    bool isGrappling = false;
    bool isGrounded = false;  // the ground sensor reports contact
    bool onSlope = false;     // this frame's slope test
    bool isJumping = false;   // a jump arc is under way
    Ref<PlayerInputs> playerInputs;
    Ref<PlayerInventory> playerInventory;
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
    // Grapple Settings
    Ref<GrappleHand> grappleHand;      // plays the hook animation
    Ref<GameObject> GrappleFirePoint;  // where the rope leaves the hand
    LayerMask GrappleLayer{};          // layers the target search can hit
    float grappleDistance = 1;         // target search range, world units
    float grappleSpeed = 10;           // pull speed, units per second
    float grappleJumpSpeed = 10;       // upward speed added when a jump starts during a pull
    float dampingGrappleSpeed = 1;     // per second, decay of the pull velocity after a pull
    Ref<Animator> grappleCrossHair;    // on the crosshair element of the interface
    std::string EnemyTag;              // tag of enemy targets
    Ref<Animator> grappleHookani;      // of the hook and hand
    Ref<LineRenderer> grappleLine;     // the rope
    // Grapple Bar Settings
    Ref<UIButton> grapplebutton;       // the same button the input state reads
    Ref<Image> grapplebar;             // its fill amount, 0..1, is the bar's charge
    Gradient grapplebarColor;          // bar colour by charge
    float grappleDecreaserate = 1;     // charge per second lost during a pull
    float grappleIncreaserate = 0.5f;  // charge per second regained otherwise
    // Look Settings
    Ref<Camera> MainCamera;       // child of the player; its local rotation carries the pitch
    Ref<GameObject> playerHands;  // the hands and weapons, hidden at death
    Ref<CameraController> cameraController;
    vec2 upwardClampLook{0};      // pitch limits, degrees: x lower, y upper
    float senstivity = 0;         // copy of the settings record's, refreshed every look step
    float smoothRotatespeed = 1;  // per second
    // Health System
    int totalHealth = 100;
    int currentHealth = 100;      // 0..totalHealth; set to totalHealth when created
    Ref<Image> healthBar;         // filled: currentHealth / totalHealth
    Gradient healthBarColor;      // bar colour by fill amount
    Ref<CanvasGroup> hitEffect;   // full-screen hit overlay, alpha 0 when created
    float hitEffectShowTime = 2;  // seconds the overlay stays opaque before it fades
    // Audio Settings
    Ref<AudioSource> onairad;                              // played during a pull
    Ref<AudioSource> grapplead;                            // played during a pull
    std::shared_ptr<AudioClip> grappleendsound;            // once on `ad` when a pull ends
    std::vector<std::shared_ptr<AudioClip>> gethitsounds;  // one at random for every hit

    // Ground sensor, wired by data to the feet trigger's relay: `other` counts as ground unless it
    // is a trigger or part of the player.
    void OnGround(Collider* other);
    void OnAir(Collider* other);
    bool isGround(const Collider* other) const;

    // Steps of the frame, in the order the frame step runs them.
    bool OnSlope();
    void LookHandler();
    void GrappleHandler();
    void JumpHandler();
    void MoveHandler();
    void PhysicsHandler();

    // Starts the pull; called by the hook animation through GrappleHand.
    void Grapple();
    // Ends a pull: on arrival near the target and on landing.
    void ReleaseGrapple();
    // Rebuilds the rope as a curve from the target to the world origin.
    void RopePhysics();
    // Fills the list with points of the cubic curve A, B, C, D at t = 0, 0.1, ..., then D.
    void GetBezierCurve(vec3 A, vec3 B, vec3 C, vec3 D, std::vector<vec3>& allRopeSections) const;
    // The point of that curve at parameter t.
    vec3 DeCasteljausAlgorithm(vec3 A, vec3 B, vec3 C, vec3 D, float t) const;

    // Every hurt to the player; respawnPoint is where a continued game puts the player if this
    // hit kills, the zero vector meaning at the body.
    void TakeDamage(int damageAmount, vec3 respawnPoint);
    // A hurt from an attacker at `from` (world point): TakeDamage, and the hit-direction cue
    // points there.
    void TakeDamageFrom(int damageAmount, vec3 from);
    // Hits with a known source so far, and where the latest came from.
    int sourcedHits() const { return sourcedHits_; }
    vec3 lastHitFrom() const { return lastHitFrom_; }
    void Die(vec3 respawnPoint);
    // The hit overlay: holds for hitEffectShowTime, then fades over 0.8 s.
    Sequence ShowHitEffect();

    void onCreate() override;
    void onSceneStart() override;
    void onFrame() override;

  private:
    int sourcedHits_ = 0;
    vec3 lastHitFrom_{0};
    // The rope from the fire point to `aim`, straight.
    void drawRope(vec3 aim);
    // The crosshair element's rectangle, looked up once per crosshair rather than every frame,
    // with the group that hides it while its target is out of view.
    RectTransform* crossHairRect();
    Ref<RectTransform> crossHairRect_;
    Ref<CanvasGroup> crossHairGroup_;
    Ref<Animator> crossHairRectOf_;  // the crosshair crossHairRect_ was taken from
};

}  // namespace tb
