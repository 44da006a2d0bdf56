// Resting bodies sleep; whatever should move a sleeping body wakes it.
#include "physics/PhysicsFixture.h"

namespace tbtest {

// A 1 m crate resting on a static shelf whose top is 2 m above the ground (on layer 3); the
// crate sits under an empty holder object so that moving a parent can be tried too. (Resting on
// a kinematic body it would never sleep: Bullet wakes whatever touches one every step.)
class PhysicsSleepScene : public PhysicsFixture {
  protected:
    GameObject* shelf = nullptr;
    Rigidbody* crate = nullptr;
    GameObject* holder = nullptr;
    vec3 restPos{0};
    quat restRot{1, 0, 0, 0};

    void build() {
        ground();
        shelf = &box("Shelf", {0, 1.5f, 0}, {3, 1, 3}, 3)->gameObject();
        holder = object("Holder", {0, 0, 0});
        GameObject* go = engine.createObject("Crate", holder);
        go->transform().setPosition({0.2f, 2.51f, -0.1f});
        go->addComponent<BoxCollider>();
        crate = go->addComponent<Rigidbody>();
    }
    // Steps until the crate sleeps: it lands and must then rest for Bullet's 2 s.
    void settle() {
        for (int i = 0; i < 300 && !crate->isSleeping(); ++i) step();
        ASSERT_TRUE(crate->isSleeping()) << "the crate never went to sleep";
        restPos = crate->transform().position();
        restRot = crate->transform().rotation();
    }
    bool movedFromRest() const {
        return glm::distance(crate->transform().position(), restPos) > 0.01f ||
               std::abs(glm::dot(crate->transform().rotation(), restRot)) < 0.9999f;
    }
};

enum class Outcome {
    Moves,     // leaves its resting pose
    Falls,     // drops at least 0.3 m: its support is gone
    CameDown,  // written 1 m up, it falls back instead of hanging there asleep
    Wakes,     // awake after one step (the change alone moves nothing)
    Sleeps,    // left alone: still asleep, not moved
};

class PhysicsWake;
struct WakeCase {
    const char* name;
    std::function<void(PhysicsWake&)> cause;
    Outcome outcome;
};

void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class PhysicsWake : public PhysicsSleepScene, public ::testing::WithParamInterface<WakeCase> {
  public:
    using PhysicsSleepScene::crate;
    using PhysicsSleepScene::engine;
    using PhysicsSleepScene::holder;
    using PhysicsSleepScene::restPos;
    using PhysicsSleepScene::shelf;
    using PhysicsSleepScene::step;
    using PhysicsSleepScene::world;
    GameObject* spawn(const char* name, vec3 pos) { return object(name, pos); }
};

TEST_P(PhysicsWake, ASleepingCrateAnswersTheCause) {
    const WakeCase& c = GetParam();
    build();
    settle();
    if (HasFatalFailure()) return;
    c.cause(*this);
    step();
    if (c.outcome == Outcome::Wakes) {
        EXPECT_FALSE(crate->isSleeping());
        return;
    }
    step(40);
    float y = crate->transform().position().y;
    switch (c.outcome) {
        case Outcome::Moves:
            EXPECT_TRUE(movedFromRest());
            break;
        case Outcome::Falls:
            EXPECT_LT(y, restPos.y - 0.3f);
            break;
        case Outcome::CameDown:
            EXPECT_LT(y, restPos.y + 0.5f);
            break;
        case Outcome::Sleeps:
            EXPECT_TRUE(crate->isSleeping());
            EXPECT_FALSE(movedFromRest());
            break;
        case Outcome::Wakes:
            break;
    }
}

using S = PhysicsWake;
const WakeCase kWakeCases[] = {
    // Pushes and writes on the crate itself.
    {"Impulse",
     [](S& s) {
         s.crate->addForce({3, 0, 0}, ForceMode::Impulse);
     },
     Outcome::Moves},
    {"Force",
     [](S& s) {
         s.crate->addForce({300, 0, 0});
     },
     Outcome::Moves},
    {"Torque",
     [](S& s) {
         s.crate->addTorque({0, 5, 0}, ForceMode::Impulse);
     },
     Outcome::Moves},
    {"ForceAtPosition",
     [](S& s) {
         s.crate->addForceAtPosition({2, 0, 0}, s.restPos + vec3(0, 0.5f, 0), ForceMode::Impulse);
     },
     Outcome::Moves},
    {"Explosion", [](S& s) { s.crate->addExplosionForce(20, s.restPos - vec3(1, 0, 0), 5); }, Outcome::Moves},
    {"Velocity",
     [](S& s) {
         s.crate->setVelocity({2, 0, 0});
     },
     Outcome::Moves},
    {"AngularVelocity",
     [](S& s) {
         s.crate->setAngularVelocity({0, 3, 0});
     },
     Outcome::Moves},
    {"PositionWrite", [](S& s) { s.crate->transform().setPosition(s.restPos + vec3(0, 1, 0)); },
     Outcome::CameDown},
    {"ParentMoved",
     [](S& s) {
         s.holder->transform().setPosition({0, 1, 0});
     },
     Outcome::CameDown},
    {"KinematicRoundTrip",
     [](S& s) {
         s.crate->isKinematic = true;
         s.step();
         s.crate->transform().setPosition(s.restPos + vec3(0, 1, 0));
         s.step(2);  // a kinematic body's velocity is its last move's: let it come to 0
         s.crate->isKinematic = false;
     },
     Outcome::CameDown},
    {"ShapeGrown",
     [](S& s) {
         s.crate->gameObject().getComponent<BoxCollider>()->size = {1, 2, 1};
     },
     Outcome::Moves},
    {"WorldGravityTilted",
     [](S& s) {
         s.world.gravity = {6, -9.81f, 0};
     },
     Outcome::Moves},
    {"AwakeBodyLandsOnIt",
     [](S& s) {
         auto* ball = s.spawn("Ball", s.restPos + vec3(0.3f, 1.5f, 0));
         ball->addComponent<SphereCollider>()->radius = 0.3f;
         ball->addComponent<Rigidbody>()->mass = 5;
     },
     Outcome::Moves},
    // Settings that change how it would move.
    {"MassChanged", [](S& s) { s.crate->mass = 3; }, Outcome::Wakes},
    {"GravityUseChanged", [](S& s) { s.crate->useGravity = false; }, Outcome::Wakes},
    {"ConstraintsChanged", [](S& s) { s.crate->constraints = RigidbodyConstraints::FreezeRotation; },
     Outcome::Wakes},
    // What it rests on goes away or stops holding it.
    {"ShelfDestroyed", [](S& s) { s.engine.destroy(s.shelf); }, Outcome::Falls},
    {"ShelfColliderDisabled", [](S& s) { s.shelf->getComponent<BoxCollider>()->setEnabled(false); },
     Outcome::Falls},
    {"ShelfDeactivated", [](S& s) { s.shelf->setActive(false); }, Outcome::Falls},
    {"ShelfMovedAway",
     [](S& s) {
         s.shelf->transform().setPosition({10, 1.5f, 0});
     },
     Outcome::Falls},
    {"ShelfShrunk",
     [](S& s) {
         s.shelf->getComponent<BoxCollider>()->size = {3, 0.2f, 3};
     },
     Outcome::Falls},
    {"ShelfLayerStopsColliding",
     [](S& s) {
         s.world.setLayerCollision(5, 0, false);
         s.shelf->setLayer(5);
     },
     Outcome::Falls},
    {"LayerMatrixChanged", [](S& s) { s.world.setLayerCollision(3, 0, false); }, Outcome::Falls},
    {"CrateLayerStopsColliding",
     [](S& s) {
         s.world.setLayerCollision(6, 3, false);
         s.crate->gameObject().setLayer(6);
     },
     Outcome::Falls},
    {"ShelfBecomesABody", [](S& s) { s.shelf->addComponent<Rigidbody>(); }, Outcome::Falls},
    // Nothing that concerns it: it sleeps on.
    {"ZeroPushes",
     [](S& s) {
         s.crate->addForce(vec3(0), ForceMode::Impulse);
         s.crate->setVelocity(vec3(0));
         s.crate->setAngularVelocity(vec3(0));
     },
     Outcome::Sleeps},
    {"FarColliderMoves",
     [](S& s) {
         auto* far = s.spawn("Far", {15, 0.5f, 0});
         far->addComponent<BoxCollider>();
         s.step();
         far->transform().setPosition({16, 0.5f, 0});
     },
     Outcome::Sleeps},
    {"FarKinematicBodyMoves",
     [](S& s) {
         auto* far = s.spawn("Mover", {15, 3, 0});
         far->addComponent<BoxCollider>();
         far->addComponent<Rigidbody>()->isKinematic = true;
         for (int i = 0; i < 10; ++i) {
             far->transform().setPosition({15 + 0.1f * float(i), 3, 0});
             s.step();
         }
     },
     Outcome::Sleeps},
};

INSTANTIATE_TEST_SUITE_P(Causes, PhysicsWake, ::testing::ValuesIn(kWakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

using PhysicsSleep = PhysicsSleepScene;

TEST_F(PhysicsSleep, KinematicBodiesNeverSleepAndATriggerSeesASleepingBodyWithoutWakingIt) {
    build();
    GameObject* lift = object("Lift", {5, 3, 0});
    lift->addComponent<BoxCollider>();
    auto* liftBody = lift->addComponent<Rigidbody>();
    liftBody->isKinematic = true;
    settle();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(liftBody->isSleeping()) << "resting for seconds, still awake";
    // A trigger volume carried by a kinematic body sweeps over the sleeping crate.
    GameObject* sweep = object("Sweep", restPos + vec3(-3, 0.3f, 0));
    sweep->addComponent<Rigidbody>()->isKinematic = true;
    sweep->addComponent<BoxCollider>()->isTrigger = true;
    auto* log = sweep->addComponent<NotificationLog>();
    for (int i = 0; i < 30; ++i) {
        sweep->transform().setPosition(restPos + vec3(-3 + 0.2f * float(i), 0.3f, 0));
        step();
    }
    EXPECT_EQ(log->triggerEnter, 1);
    EXPECT_EQ(log->triggerExit, 1);
    EXPECT_TRUE(crate->isSleeping()) << "a trigger pushes nothing";
    EXPECT_FALSE(movedFromRest());
}

}  // namespace tbtest
