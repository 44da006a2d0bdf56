// Grapple step of the player body: target search, crosshair, firing the hook, the pull, the rope,
// the charge bar and the release.
#include <optional>

#include "camera/CameraController.h"
#include "enemies/BodyPart.h"
#include "input/PlayerInputs.h"
#include "input/UIButton.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "player/GrappleHand.h"
#include "player/PlayerController.h"
#include "weapons/PlayerInventory.h"

namespace tb {

namespace {
// World units: a wide search, so a target near the middle of the view is caught without exact aim.
constexpr float kGrappleSearchRadius = 5;
// World units from the target object's position at which a pull has arrived (exactly this does not).
constexpr float kArrivalDistance = 2;
// Steps of the rope curve's parameter.
constexpr float kRopeStep = 0.1f;
}  // namespace

void PlayerController::GrappleHandler() {
    Camera* cam = MainCamera.get();
    PlayerInputs* inputs = playerInputs.get();
    Image* bar = grapplebar.get();

    // Without the camera nothing can be searched for; without the bar, which holds the charge,
    // nothing fires. The pull and its decay go on either way.
    std::optional<RaycastHit> hit;
    if (cam) {
        const Transform& view = cam->transform();
        hit = engine().system<PhysicsWorld>().sphereCast(view.position(), kGrappleSearchRadius,
                                                         view.forward(), grappleDistance, GrappleLayer);
    }
    grapplerayHit = hit ? *hit : RaycastHit{};
    const bool found = hit && hit->collider;
    if (found) grappleCollider = hit->collider;

    Collider* target = grappleCollider.get();
    if (cam && target) {
        // A target behind the camera projects to a mirrored point, and one off screen to the
        // edge or beyond: the crosshair shows only over a target in view.
        const vec3 onScreen = cam->worldToScreenPoint(target->transform().position());
        const bool inView = onScreen.z > 0 && onScreen.x >= 0 && onScreen.x <= float(cam->pixelWidth()) &&
                            onScreen.y >= 0 && onScreen.y <= float(cam->pixelHeight());
        if (RectTransform* mark = crossHairRect(); mark && inView) mark->setPivotScreenPoint(vec2(onScreen));
        if (CanvasGroup* look = crossHairGroup_.get()) look->alpha = inView ? 1.0f : 0.0f;
    }

    float charge = bar ? bar->fillAmount() : 0;
    if (inputs && inputs->Grappled && found) {
        // Not recharged yet: nothing fires, and the rest of the step waits for the next frame.
        if (charge < 1) return;
        if (Animator* hook = grappleHookani.get()) {
            hook->setBool(stopgrappleid, false);
            hook->setTrigger(target->gameObject().compareTag(EnemyTag) ? enemygrappleid : normalgrappleid);
        }
    }
    if (Animator* mark = grappleCrossHair.get()) mark->setBool(isgrappleid, found);

    const float dt = engine().time.deltaTime;
    if (isGrappling) {
        charge = clamp01(charge - grappleDecreaserate * dt);
        // A target that no longer exists cannot pull: the pull ends rather than carry the body on forever.
        if (!target) {
            ReleaseGrapple();
        } else {
            const vec3 aim = target->transform().position();
            const vec3 here = transform().position();
            grappleDir = normalizedOrZero(aim - here) * grappleSpeed;
            drawRope(aim);
            if (glm::distance(here, aim) < kArrivalDistance) {
                slideDir.y = 0;
                ReleaseGrapple();
            }
        }
    } else {
        grappleDir = lerp(grappleDir, vec3(0), dampingGrappleSpeed * dt);
        charge = clamp01(charge + grappleIncreaserate * dt);
    }
    if (UIButton* button = grapplebutton.get()) button->setInteractable(bar && charge == 1);
    if (bar) {
        bar->setFillAmount(charge);
        bar->color = grapplebarColor.evaluate(charge);
    }
}

RectTransform* PlayerController::crossHairRect() {
    Animator* cross = grappleCrossHair.get();
    if (!cross) return nullptr;
    if (!(crossHairRectOf_ == cross)) {
        crossHairRect_ = cross->gameObject().getComponent<RectTransform>();
        crossHairGroup_ = cross->gameObject().getComponent<CanvasGroup>();
        crossHairRectOf_ = cross;
    }
    return crossHairRect_.get();
}

void PlayerController::Grapple() {
    isGrappling = true;
    Collider* target = grappleCollider.get();
    if (LineRenderer* rope = grappleLine.get()) rope->setEnabled(true);
    // Drawn now, so the frame the hook fires shows no rope left from the last pull.
    if (target) drawRope(target->transform().position());
    // Also ends a field-of-view change under way and the hit overlay's fade.
    stopAllSequences();
    if (CameraController* view = cameraController.get()) startSequence(view->SetGrapplingFov());
    if (target && target->gameObject().compareTag("Enemy")) {
        if (BodyPart* zone = target->gameObject().getComponent<BodyPart>()) zone->DisableAi();
        // The weapon is put away while an enemy is pulled in.
        if (PlayerInventory* inventory = playerInventory.get()) inventory->CloseHand();
    }
    isJumping = false;
    if (AudioSource* air = onairad.get()) air->play();
    if (AudioSource* rope = grapplead.get()) rope->play();
}

void PlayerController::drawRope(vec3 aim) {
    LineRenderer* rope = grappleLine.get();
    if (!rope) return;
    rope->setPositionCount(2);
    rope->setPosition(0,
                      GrappleFirePoint ? GrappleFirePoint->transform().position() : transform().position());
    rope->setPosition(1, aim);
}

void PlayerController::ReleaseGrapple() {
    isGrappling = false;
    if (Animator* hook = grappleHookani.get()) hook->setBool(stopgrappleid, true);
    grappleCollider = nullptr;
    if (LineRenderer* rope = grappleLine.get()) rope->setEnabled(false);
    if (GrappleHand* hand = grappleHand.get()) hand->SetTriggerFalse();
    if (PlayerInventory* inventory = playerInventory.get()) inventory->OpenHand();
    stopAllSequences();
    if (CameraController* view = cameraController.get()) startSequence(view->SetNormalFov());
    if (AudioSource* rope = grapplead.get(); rope && rope->isPlaying()) rope->stop();
    if (AudioSource* air = onairad.get(); air && air->isPlaying()) air->stop();
    if (AudioSource* source = ad.get(); source && grappleendsound) source->playOneShot(grappleendsound);
}

vec3 PlayerController::DeCasteljausAlgorithm(vec3 A, vec3 B, vec3 C, vec3 D, float t) const {
    const float u = 1 - t;
    vec3 AB = u * A + t * B;
    vec3 BC = u * B + t * C;
    vec3 CD = u * C + t * D;
    vec3 ABC = u * AB + t * BC;
    vec3 BCD = u * BC + t * CD;
    return u * ABC + t * BCD;
}

void PlayerController::GetBezierCurve(vec3 A, vec3 B, vec3 C, vec3 D, std::vector<vec3>& sections) const {
    sections.clear();
    // Single-precision steps: after ten of them t is just above 1, so the samples stop at 0.9.
    for (float t = 0; t <= 1; t += kRopeStep) sections.push_back(DeCasteljausAlgorithm(A, B, C, D, t));
    sections.push_back(D);
}

void PlayerController::RopePhysics() {
    LineRenderer* rope = grappleLine.get();
    Collider* target = grappleCollider.get();
    if (!rope || !target) return;
    const vec3 aim = target->transform().position();
    GetBezierCurve(aim, aim, vec3(0), vec3(0), allRopeSections);
    rope->setPositionCount(int(allRopeSections.size()));
    for (size_t i = 0; i < allRopeSections.size(); ++i) rope->setPosition(int(i), allRopeSections[i]);
}

}  // namespace tb
