#include "weapons/Destroyable.h"

#include <vector>

#include "camera/CameraController.h"
#include "enemies/BodyPart.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsFieldIO.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "player/PlayerController.h"
#include "records/CameraShakePreset.h"
#include "world/DebugOverlay.h"
#include "world/LevelContext.h"

namespace tb {

namespace {

// One blast whose reach is being worked through. The chain runs on an explicit stack, so a line
// of hundreds of props cannot exhaust the call stack.
struct Blast {
    // Held as a Ref because damage dealt during the chain may destroy the prop before its entry is
    // popped.
    Ref<Destroyable> prop;
    vec3 centre{0};
    int enemyDamage = 0;
    int playerDamage = 0;
    size_t next = 0;        // the next collider in reach to handle
    bool propDone = false;  // the prop on collider `next` has been set off already
};

// The engine's chain in progress (one per engine, so two engines never mix their blasts).
struct Chain {
    std::vector<Blast> blasts;
    // Colliders in reach, one list per depth; kept between blasts so a chain allocates only
    // when it goes deeper than any before it.
    std::vector<std::vector<Ref<Collider>>> reach;
    // Receives the raw overlap results, which are copied into Refs at once, so the next query may
    // overwrite it.
    std::vector<Collider*> scratch;
    bool running = false;
};

// Marks the chain running for the length of its loop; a throw from inside (a hit's handler)
// leaves it idle and empty, ready for the next blast, instead of running for good.
class RunningChain {
  public:
    explicit RunningChain(Chain& c) : c_(c) { c_.running = true; }
    RunningChain(const RunningChain&) = delete;
    RunningChain& operator=(const RunningChain&) = delete;
    ~RunningChain() {
        c_.running = false;
        if (!c_.blasts.empty()) {
            for (auto& hits : c_.reach) hits.clear();
            c_.blasts.clear();
        }
    }

  private:
    Chain& c_;
};

}  // namespace

void Destroyable::onCreate() {
    GameObject& go = gameObject();
    rb = go.getComponent<Rigidbody>();
    ad = go.getComponent<AudioSource>();
    if (detonateType == DetonateType::OnCallBack) {
        // Armed props may slide but not tip over until they blow up.
        if (Rigidbody* body = rb.get())
            body->constraints = body->constraints | RigidbodyConstraints::FreezeRotation;
    } else {
        startSequence(DetonateAfterDelay());
    }
}

void Destroyable::onSceneStart() { cameraController = LevelContext::require(engine()).cameraController; }

void Destroyable::onFrame() {
    DebugOverlay::wireSphere(*this, wire_, transform().position(), explosionradius, Color{1, 0.1f, 0.1f, 1});
}

Sequence Destroyable::DetonateAfterDelay() {
    co_await WaitSeconds{detonateTime};
    Detonate();
}

void Destroyable::Detonate() { IntanceDestroy(transform().position()); }

void Destroyable::Destroy(const Collision& other) {
    // A contact counts only if the other object's layer is in `collideLayer`. The push then comes
    // from that object's position, so the prop is thrown away from what touched it.
    if (!other.gameObject || !collideLayer.contains(other.gameObject->layer())) return;
    IntanceDestroy(other.gameObject->transform().position());
}

void Destroyable::ignite(vec3 pos) {
    if (AudioSource* source = ad.get()) source->playOneShot(blastsound);
    if (cameraShakePreset)
        if (CameraController* camera = cameraController.get()) camera->InduceStress(1.0f, cameraShakePreset);
    if (Rigidbody* body = rb.get()) {
        // Lifts the rotation freeze set in onCreate before the force is applied, so the push can
        // also tumble the prop.
        body->constraints = RigidbodyConstraints::None;
        body->addExplosionForce(explosionForce, pos, explosionradius, ForceMode::Force);
    }
    if (ParticleSystem* effect = destroyParticle.get()) effect->play();
    if (LineRenderer* wire = wire_.get()) wire->setEnabled(false);
}

void Destroyable::IntanceDestroy(vec3 pos) {
    if (blown_ || destroyed()) return;
    blown_ = true;
    ignite(pos);

    Chain& c = engine().extension<Chain>();
    const vec3 centre = transform().position();
    const size_t depth = c.blasts.size();
    if (c.reach.size() <= depth) c.reach.resize(depth + 1);
    engine().system<PhysicsWorld>().overlapSphere(centre, explosionradius, hitcollidelayer, c.scratch);
    std::vector<Ref<Collider>>& reach = c.reach[depth];
    reach.clear();
    for (Collider* col : c.scratch) reach.emplace_back(col);
    c.blasts.push_back({Ref<Destroyable>(this), centre, enemydamageAmount, playerdamageAmount});
    // A blast set off from inside a running chain is worked through by that chain's loop.
    if (c.running) return;

    RunningChain running(c);
    while (!c.blasts.empty()) {
        const size_t top = c.blasts.size() - 1;
        Blast& b = c.blasts[top];
        std::vector<Ref<Collider>>& hits = c.reach[top];
        if (b.next >= hits.size()) {
            if (Destroyable* prop = b.prop.get()) prop->engine().destroy(prop);
            hits.clear();
            c.blasts.pop_back();
            continue;
        }
        Collider* col = hits[b.next].get();
        if (!col) {
            ++b.next;
            b.propDone = false;
            continue;
        }
        GameObject& go = col->gameObject();
        if (!b.propDone) {
            b.propDone = true;
            Destroyable* other = go.getComponent<Destroyable>();
            if (other && other != b.prop.get() && !other->blown_) {
                // Pushes its blast on top: it runs in full before this collider's other parts.
                other->IntanceDestroy(other->transform().position());
                continue;
            }
        }
        const vec3 centreOfBlast = b.centre;
        const int enemyDamage = b.enemyDamage;
        const int playerDamage = b.playerDamage;
        ++b.next;
        b.propDone = false;
        Ref<GameObject> target(&go);
        if (BodyPart* zone = go.getComponent<BodyPart>()) {
            vec3 at = go.transform().position();
            zone->TakeDamage(enemyDamage, at, normalizedOrZero(at - centreOfBlast));
        }
        if (GameObject* still = target.get())
            if (PlayerController* player = still->getComponent<PlayerController>())
                player->TakeDamageFrom(playerDamage, centreOfBlast);
    }
}

TB_REGISTER(Destroyable) {
    t.field("rb", &Destroyable::rb);
    t.field("ad", &Destroyable::ad);
    t.field("collideLayer", &Destroyable::collideLayer);
    t.field("hitcollidelayer", &Destroyable::hitcollidelayer);
    t.field("enemydamageAmount", &Destroyable::enemydamageAmount);
    t.field("playerdamageAmount", &Destroyable::playerdamageAmount);
    t.field("detonateType", &Destroyable::detonateType);
    t.field("explosionForce", &Destroyable::explosionForce);
    t.field("explosionradius", &Destroyable::explosionradius);
    t.field("detonateTime", &Destroyable::detonateTime);
    t.field("destroyParticle", &Destroyable::destroyParticle);
    t.field("cameraShakePreset", &Destroyable::cameraShakePreset);
    t.field("cameraController", &Destroyable::cameraController);
    t.field("blastsound", &Destroyable::blastsound);
    t.method("Detonate", &Destroyable::Detonate);
    t.method("Destroy", &Destroyable::Destroy);
    t.method("IntanceDestroy", &Destroyable::IntanceDestroy);
    t.check([](const Destroyable& d, ReadContext& ctx) {
        // NaN fails these too.
        if (!(d.explosionradius >= 0)) ctx.fail("explosionradius must be 0 or more");
        if (!(d.detonateTime >= 0)) ctx.fail("detonateTime must be 0 or more");
    });
}

}  // namespace tb
