#pragma once
// An explosive prop: set off by a hit, a heavy touch, a timer or another blast. Its blast sounds,
// shakes the camera, throws the prop, hurts hit zones and the player in its radius and sets off
// the other props there at once (depth first, each at most once). After it the prop is a loose
// physical object without this behaviour.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "weapons/DetonateType.h"

namespace tb {

class AudioClip;
class AudioSource;
class CameraController;
class CameraShakePreset;
class LineRenderer;
class ParticleSystem;
class Rigidbody;
struct Collision;

class Destroyable : public Component {
  public:
    Ref<Rigidbody> rb;
    Ref<AudioSource> ad;
    LayerMask collideLayer{};     // a contact with one of these layers sets the prop off
    LayerMask hitcollidelayer{};  // what the blast reaches
    int enemydamageAmount = 100;  // to each hit zone in the blast
    int playerdamageAmount = 20;
    DetonateType detonateType = DetonateType::OnCallBack;
    float explosionForce = 100;  // newtons, applied over one physics step to the prop itself
    float explosionradius = 5;   // metres, of the blast and of the push
    float detonateTime = 3;      // seconds, for OnStart
    Ref<ParticleSystem> destroyParticle;
    std::shared_ptr<CameraShakePreset> cameraShakePreset;  // none: no shake
    Ref<CameraController> cameraController;
    std::shared_ptr<AudioClip> blastsound;

    // Blows the prop up at its own position.
    void Detonate();
    // Contact handler for the prop's collision relay.
    void Destroy(const Collision& other);
    // The blast; `pos` is where the push on the prop comes from.
    void IntanceDestroy(vec3 pos);
    bool blownUp() const { return blown_; }

    void onCreate() override;
    void onSceneStart() override;
    // The blast radius as a red wire sphere in the debug overlay.
    void onFrame() override;

  private:
    Sequence DetonateAfterDelay();
    // Sound, shake, push and effect; the blast's reach goes to the chain.
    void ignite(vec3 pos);

    bool blown_ = false;
    Ref<LineRenderer> wire_;
};

}  // namespace tb
