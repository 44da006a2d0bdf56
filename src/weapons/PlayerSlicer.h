#pragma once
// Cuts what the swinging blade touches in two along the blade's plane: both halves become loose
// physical pieces on layer 0, the upper one knocked up, and the original goes.
#include <memory>
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/geometry/MeshSlicer.h"

namespace tb {

class Collider;
class GameObject;
class Material;
class ParticleSystem;

class PlayerSlicer : public Component {
  public:
    LayerMask CutLayer{};                // only objects on these layers are cut
    std::shared_ptr<Material> SliceMat;  // drawn on the faces a cut exposes
    float debrisLifetime = 20;           // seconds a cut piece lies about before it is removed
    Ref<ParticleSystem> CutParticle;     // optional: a burst of chips played where a cut opens

    static constexpr float kUpperPartPush = 10;  // world-up impulse on the upper piece, newton-seconds

    // From the weapon hand while it attacks: `plane` is the weapon model, whose position and up
    // axis give the cutting plane.
    void CutObject(Collider* other, GameObject* plane);
    // The two parts of `obj`'s mesh cut by `plane`; nothing when the plane misses it.
    std::optional<SliceResult> SliceObject(GameObject* obj, GameObject* plane, std::shared_ptr<Material> mat);
    // A rigid body, a box collider fitted to the object's mesh, and its removal after debrisLifetime.
    void AddComponenetoSliceObj(GameObject* obj);
};

}  // namespace tb
