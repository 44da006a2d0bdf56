#include "weapons/PlayerSlicer.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Slice.h"
#include "weapons/AutoDeActivated.h"

namespace tb {

void PlayerSlicer::CutObject(Collider* other, GameObject* plane) {
    if (!other || !plane) return;
    GameObject& target = other->gameObject();
    // A piece already cut this frame waits hidden for its removal; a second collider of it
    // touching the blade must not cut it again.
    if (!target.activeInHierarchy() || !CutLayer.contains(target.layer())) return;
    auto cut = SliceObject(&target, plane, SliceMat);
    if (!cut) return;
    GameObject* upper = makeUpperPart(engine(), *cut, target, SliceMat);
    GameObject* lower = makeLowerPart(engine(), *cut, target, SliceMat);
    AddComponenetoSliceObj(upper);
    upper->getComponent<Rigidbody>()->addForce(kUp * kUpperPartPush, ForceMode::Impulse);
    AddComponenetoSliceObj(lower);
    if (ParticleSystem* chips = CutParticle.get()) {
        chips->transform().setPosition(target.transform().position());
        chips->play();
    }
    target.setActive(false);
    engine().destroy(&target);
}

std::optional<SliceResult> PlayerSlicer::SliceObject(GameObject* obj, GameObject* plane,
                                                     std::shared_ptr<Material> mat) {
    if (!obj || !plane) return std::nullopt;
    // The cut-face material is applied when the parts are made.
    const Transform& p = plane->transform();
    // The plane object's position is the point the cut passes through and its up axis is the cut's
    // normal, both in world space.
    return cutObject(*obj, p.position(), p.up());
}

void PlayerSlicer::AddComponenetoSliceObj(GameObject* obj) {
    if (!obj) return;
    auto* box = obj->addComponent<BoxCollider>();
    if (auto* filter = obj->getComponent<MeshFilter>(); filter && filter->mesh())
        box->fitToMesh(*filter->mesh());
    obj->addComponent<Rigidbody>();
    // A long fight leaves no pile of pieces behind; the time is set before the piece is shown.
    auto removal = Component::make<AutoDeActivated>();
    removal->deactiveType = DeactiveType::Destroy;
    removal->deactivatetime = debrisLifetime;
    obj->addComponent(std::move(removal));
}

TB_REGISTER(PlayerSlicer) {
    t.field("CutLayer", &PlayerSlicer::CutLayer);
    t.field("SliceMat", &PlayerSlicer::SliceMat);
    t.field("debrisLifetime", &PlayerSlicer::debrisLifetime);
    t.field("CutParticle", &PlayerSlicer::CutParticle);
    t.check([](const PlayerSlicer& s, ReadContext& ctx) {
        ReadContext::Scope at(ctx, "debrisLifetime");
        if (!(s.debrisLifetime > 0)) ctx.fail("must be more than 0 s");
    });
    t.method("CutObject", &PlayerSlicer::CutObject);
    t.method("AddComponenetoSliceObj", &PlayerSlicer::AddComponenetoSliceObj);
}

}  // namespace tb
