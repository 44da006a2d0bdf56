// Humanoid ragdolls falling onto a level and settling: through the engine (objects with rigid
// bodies, colliders and joints, one engine frame per physics tick) against bare Bullet doing the
// same scene in the same process, once with Bullet's sleeping on and once with it off.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BareBroadphase.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {

using namespace tb;

// Runs one ragdoll scene three ways, through the engine and in bare Bullet with and without
// sleeping, and reports the time per tick and the ratios. Both scene types build from the same
// tables of parts, joints and level boxes and from ragdollPose, so they start from the same poses,
// masses and limits; a changed table changes both sides. timeRun builds a scene, times its ticks
// and then hands it to a callback that reads the end state. The mean pelvis heights gathered there
// show whether the runs settled alike, without which the ratios would compare different work.
constexpr int kTicks = 300;  // 6 s: the fall takes about 1 s, the rest is settling
constexpr float kDt = 0.02f;
constexpr float kAngularDrag = 0.05f;  // the Rigidbody default

// One body of the rig, in rig space (standing upright, feet near y = 0, facing +z).
struct Part {
    const char* name;
    int parent;     // index of the part it hangs from in the hierarchy, -1 for the root
    bool capsule;   // else a box
    int direction;  // capsule axis: 0 x, 1 y
    // A capsule's height counts both round caps, so the straight part is height - 2 * radius: the
    // shin's 0.44 with radius 0.055 leaves 0.33.
    vec3 dims;      // box: edge lengths; capsule: (radius, height, 0)
    vec3 center;
    float mass;  // kilograms
};

// Order matters: a parent stands before its children, because the engine scene looks up the
// parent's object while creating the child. Joints refer to parts by index here, and index 0 must
// stay the root, since both scenes take it as the pelvis whose height is measured.
const Part kParts[] = {
    {"Pelvis", -1, false, 1, {0.32f, 0.2f, 0.2f}, {0, 1.0f, 0}, 10},
    {"Chest", 0, false, 1, {0.36f, 0.4f, 0.22f}, {0, 1.32f, 0}, 15},
    {"Head", 1, true, 1, {0.1f, 0.28f, 0}, {0, 1.68f, 0}, 4},
    {"UpperArmL", 1, true, 0, {0.05f, 0.3f, 0}, {-0.36f, 1.45f, 0}, 2},
    {"LowerArmL", 3, true, 0, {0.045f, 0.28f, 0}, {-0.66f, 1.45f, 0}, 1.5f},
    {"UpperArmR", 1, true, 0, {0.05f, 0.3f, 0}, {0.36f, 1.45f, 0}, 2},
    {"LowerArmR", 5, true, 0, {0.045f, 0.28f, 0}, {0.66f, 1.45f, 0}, 1.5f},
    {"ThighL", 0, true, 1, {0.07f, 0.45f, 0}, {-0.1f, 0.66f, 0}, 7},
    {"ShinL", 7, true, 1, {0.055f, 0.44f, 0}, {-0.1f, 0.2f, 0}, 4},
    {"ThighR", 0, true, 1, {0.07f, 0.45f, 0}, {0.1f, 0.66f, 0}, 7},
    {"ShinR", 9, true, 1, {0.055f, 0.44f, 0}, {0.1f, 0.2f, 0}, 4},
};
constexpr int kPartCount = int(std::size(kParts));

// A joint on part `child` to its hierarchy parent, in rig space.
struct JointSpec {
    // Index into kParts. It must name a part with a parent: the root's -1 would index before the
    // start of the bodies array.
    int child;
    bool hinge;  // else cone-twist
    vec3 anchor;
    vec3 axis;       // twist axis (cone-twist) or hinge axis
    vec3 swingAxis;  // cone-twist only
    float a, b, c;   // cone-twist: swing1, swing2, twist; hinge: min, max (degrees)
};

// One joint for each part but the root. Anchors lie in the small gap between two parts: the left
// upper arm ends at x = -0.51, the lower arm starts at -0.52, and the elbow is at -0.515. The
// elbows have opposite axes so that the same range of 0 to 140 degrees bends both arms as mirror
// images.
const JointSpec kJoints[] = {
    {1, false, {0, 1.11f, 0}, {0, 1, 0}, {1, 0, 0}, 30, 30, 20},       // spine
    {2, false, {0, 1.53f, 0}, {0, 1, 0}, {1, 0, 0}, 40, 40, 40},       // neck
    {3, false, {-0.2f, 1.45f, 0}, {-1, 0, 0}, {0, 0, 1}, 70, 70, 40},  // shoulder
    {4, true, {-0.515f, 1.45f, 0}, {0, 1, 0}, {}, 0, 140, 0},          // elbow
    {5, false, {0.2f, 1.45f, 0}, {1, 0, 0}, {0, 0, 1}, 70, 70, 40},    // shoulder
    {6, true, {0.515f, 1.45f, 0}, {0, -1, 0}, {}, 0, 140, 0},          // elbow
    {7, false, {-0.1f, 0.89f, 0}, {0, -1, 0}, {1, 0, 0}, 60, 30, 15},  // hip
    {8, true, {-0.1f, 0.43f, 0}, {1, 0, 0}, {}, 0, 140, 0},            // knee
    {9, false, {0.1f, 0.89f, 0}, {0, -1, 0}, {1, 0, 0}, 60, 30, 15},   // hip
    {10, true, {0.1f, 0.43f, 0}, {1, 0, 0}, {}, 0, 140, 0},            // knee
};

struct LevelBox {
    vec3 center, size;
};
// The first box is the floor, with its top at y = 0 (-0.5 plus half of 1). The others stand on it,
// so each has a center height of half its own height.
const LevelBox kLevel[] = {
    {{0, -0.5f, 0}, {80, 1, 80}},  {{-6, 0.5f, -4}, {3, 1, 3}}, {{5, 0.75f, 3}, {2, 1.5f, 4}},
    {{-2, 0.4f, 7}, {6, 0.8f, 1}}, {{8, 0.5f, -6}, {2, 1, 2}},  {{0, 0.3f, -9}, {4, 0.6f, 4}},
};

// Where ragdoll i starts: a grid, dropped from staggered heights, turned and tipped over.
void ragdollPose(int i, vec3& origin, quat& rot) {
    // Ten to a row, with i / 10 as an integer division picking the row. Ragdoll 13 starts at x = 3
    // * 2.2 - 10 = -3.4, y = 1 + 1 * 0.7 = 1.7, z = 1 * 2.5 - 6 = -3.5.
    origin = {float(i % 10) * 2.2f - 10, 1.0f + float(i % 3) * 0.7f, float(i / 10) * 2.5f - 6};
    // The right factor acts first: the rig is tipped about its own x axis, then turned about the
    // vertical. Ragdoll 13 tips by 20 + 1 * 15 = 35 degrees and turns by 481, which is 121.
    rot = glm::angleAxis(glm::radians(float(i) * 37), vec3(0, 1, 0)) *
          glm::angleAxis(glm::radians(20 + float(i % 4) * 15), vec3(1, 0, 0));
}

// Per-second damping of the engine's drag model: v *= 1 / (1 + drag * dt) each step.
float dampingOf(float drag) { return 1 - std::pow(1 / (1 + drag * kDt), 1 / kDt); }

// ---------------------------------------------------------------- through the engine

struct EngineScene {
    Engine engine;
    std::vector<Rigidbody*> pelvises;

    explicit EngineScene(int ragdolls) {
        for (const LevelBox& b : kLevel) {
            GameObject* go = engine.createObject("Level");
            go->transform().setPosition(b.center);
            go->addComponent<BoxCollider>()->size = b.size;
        }
        for (int r = 0; r < ragdolls; ++r) {
            vec3 origin;
            quat rot;
            ragdollPose(r, origin, rot);
            GameObject* objs[kPartCount];
            Rigidbody* bodies[kPartCount];
            for (int i = 0; i < kPartCount; ++i) {
                const Part& p = kParts[i];
                GameObject* go = engine.createObject(p.name, p.parent >= 0 ? objs[p.parent] : nullptr);
                // The pose is worked out from the rig's origin, not as an offset from the parent
                // object, although the part is created under that parent. Rotation is about the
                // rig origin at the feet.
                go->transform().setPosition(origin + rot * p.center);
                go->transform().setRotation(rot);
                if (p.capsule) {
                    auto* c = go->addComponent<CapsuleCollider>();
                    c->radius = p.dims.x;
                    c->height = p.dims.y;
                    c->direction = p.direction;
                } else {
                    go->addComponent<BoxCollider>()->size = p.dims;
                }
                bodies[i] = go->addComponent<Rigidbody>();
                bodies[i]->mass = p.mass;
                objs[i] = go;
            }
            for (const JointSpec& s : kJoints) {
                Joint* j;
                if (s.hinge) {
                    auto* h = objs[s.child]->addComponent<HingeJoint>();
                    h->useLimits = true;
                    h->min = s.a;
                    h->max = s.b;
                    j = h;
                } else {
                    auto* c = objs[s.child]->addComponent<CharacterJoint>();
                    c->swingAxis = s.swingAxis;
                    c->swing1Limit = s.a;
                    c->swing2Limit = s.b;
                    c->twistLimit = s.c;
                    j = c;
                }
                j->connectedBody = bodies[kParts[s.child].parent];
                // The anchor is given relative to the part's own center: the left knee at 0.43 on
                // a shin centered at 0.2 becomes 0.23 up the shin.
                j->anchor = s.anchor - kParts[s.child].center;  // parts are unrotated in rig space
                j->axis = s.axis;
            }
            pelvises.push_back(bodies[0]);
        }
    }
    void tick() { engine.frame(kDt); }
    // Needs at least one ragdoll; with none the division is 0 / 0 and gives NaN.
    float meanPelvisHeight() const {
        float y = 0;
        for (Rigidbody* rb : pelvises) y += rb->transform().position().y;
        return y / float(pelvises.size());
    }
};

// ---------------------------------------------------------------- bare Bullet

btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }

// Frame with x along `twist` and z along `swing` made perpendicular to it.
btMatrix3x3 coneBasis(btVector3 twist, btVector3 swing) {
    btVector3 x = twist.normalized();
    btVector3 z = (swing - x * x.dot(swing)).normalized();
    btVector3 y = z.cross(x);
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// Frame with z along the hinge axis.
btMatrix3x3 hingeBasis(btVector3 axis) {
    btVector3 z = axis.normalized(), x, y;
    btPlaneSpace1(z, x, y);
    x.normalize();
    y = z.cross(x);
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// Bullet keeps plain pointers and owns none of these objects, so the vectors hold them for as long
// as the world uses them. The configuration, dispatcher, broadphase and solver are declared before
// the world because its constructor takes their addresses.
struct BulletScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    tbbench::BareBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    std::vector<btRigidBody*> pelvises;

    BulletScene(int ragdolls, bool sleeping) {
        world.setGravity(btVector3(0, -9.81f, 0));
        for (const LevelBox& b : kLevel) {
            // btBoxShape takes half extents, so the floor's 80 x 1 x 80 becomes 40 x 0.5 x 40.
            shapes.push_back(std::make_unique<btBoxShape>(bt(b.size * 0.5f)));
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shapes.back().get());
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(b.center)));
            world.addCollisionObject(o.get());
            statics.push_back(std::move(o));
        }
        for (int r = 0; r < ragdolls; ++r) {
            vec3 origin;
            quat rot;
            ragdollPose(r, origin, rot);
            // Bullet's constructor takes w last.
            btQuaternion q(rot.x, rot.y, rot.z, rot.w);
            btRigidBody* parts[kPartCount];
            for (int i = 0; i < kPartCount; ++i) {
                const Part& p = kParts[i];
                btCollisionShape* shape;
                if (!p.capsule)
                    shape = new btBoxShape(bt(p.dims * 0.5f));
                else if (p.direction == 0)
                    shape = new btCapsuleShapeX(p.dims.x, p.dims.y - 2 * p.dims.x);
                else
                    shape = new btCapsuleShape(p.dims.x, p.dims.y - 2 * p.dims.x);
                shapes.emplace_back(shape);
                btVector3 inertia;
                // Without an inertia from the shape, Bullet would take the zero vector as infinite
                // inertia and the part could not rotate.
                shape->calculateLocalInertia(p.mass, inertia);
                btRigidBody::btRigidBodyConstructionInfo ci(p.mass, nullptr, shape, inertia);
                auto body = std::make_unique<btRigidBody>(ci);
                // There is no motion state to supply the pose, so it is set here, before the
                // joints below read it to derive their frames.
                body->setWorldTransform(btTransform(q, bt(origin + rot * p.center)));
                body->setDamping(0, dampingOf(kAngularDrag));
                // Bullet's setActivationState does not replace this state later, so the body is
                // simulated in every tick even once it lies still.
                if (!sleeping) body->setActivationState(DISABLE_DEACTIVATION);
                world.addRigidBody(body.get());
                parts[i] = body.get();
                bodies.push_back(std::move(body));
            }
            for (const JointSpec& s : kJoints) {
                btRigidBody& a = *parts[s.child];
                btRigidBody& b = *parts[kParts[s.child].parent];
                btMatrix3x3 basis = s.hinge ? hingeBasis(bt(s.axis)) : coneBasis(bt(s.axis), bt(s.swingAxis));
                btTransform frameA(basis, bt(s.anchor - kParts[s.child].center));
                // The same joint frame seen from the parent, taken from the two starting poses, so
                // the joint begins with no error to correct. For the left knee the origin comes
                // out as 0.43 - 0.66 = -0.23 along the thigh.
                btTransform frameB = b.getWorldTransform().inverse() * a.getWorldTransform() * frameA;
                if (s.hinge) {
                    auto h = std::make_unique<btHingeConstraint>(a, b, frameA, frameB);
                    h->setLimit(glm::radians(s.a), glm::radians(s.b));
                    constraints.push_back(std::move(h));
                } else {
                    auto c = std::make_unique<btConeTwistConstraint>(a, b, frameA, frameB);
                    c->setLimit(glm::radians(s.a), glm::radians(s.b), glm::radians(s.c));
                    constraints.push_back(std::move(c));
                }
                // The flag turns off collision between the two linked bodies. Thigh and pelvis
                // start only 1.5 cm apart (0.885 against 0.9) and would otherwise hit each other
                // as the hip bends.
                world.addConstraint(constraints.back().get(), true);
            }
            pelvises.push_back(parts[0]);
        }
    }
    // The vectors are declared after the world and so are freed before it, while the world's own
    // destructor still goes through the objects it lists. Everything is therefore taken out first,
    // constraints ahead of the bodies they refer to.
    ~BulletScene() {
        for (auto& c : constraints) world.removeConstraint(c.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& o : statics) world.removeCollisionObject(o.get());
    }
    // With 0 as the maximum of substeps Bullet takes one step of the full kDt and keeps no
    // leftover time, so a tick is exactly one physics step.
    void tick() { world.stepSimulation(kDt, 0, kDt); }
    float meanPelvisHeight() const {
        float y = 0;
        for (btRigidBody* b : pelvises) y += b->getWorldTransform().getOrigin().y();
        return y / float(pelvises.size());
    }
    // Counts bodies whose island has gone to sleep; those merely ready to sleep are still
    // simulated and are left out.
    int sleepingBodies() const {
        int n = 0;
        for (auto& b : bodies) n += b->getActivationState() == ISLAND_SLEEPING;
        return n;
    }
};

// Seconds that running every tick of a freshly built scene takes; building it is not timed.
// `after` sees the scene once it has run.
template <class Scene, class After, class... A>
double timeRun(After&& after, A... args) {
    // A new scene for each call, so no run inherits settled bodies. It is destroyed on return,
    // after the time has been taken, so teardown is not measured either.
    Scene scene(args...);
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < kTicks; ++t) scene.tick();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    after(scene);
    return s;
}

// Reported time: the engine's run of every tick. Counters hold the references and the ratios.
void Ragdolls(benchmark::State& state) {
    const int n = int(state.range(0));
    double engineSec = 0, refSec = 0, refAwakeSec = 0;
    // Times are summed over the iterations, but heights and the sleeping count are overwritten, so
    // those printed are from the last iteration.
    float engineY = 0, refY = 0, refAwakeY = 0;
    int asleep = 0;
    for (auto _ : state) {
        double e = timeRun<EngineScene>([&](EngineScene& s) { engineY = s.meanPelvisHeight(); }, n);
        refSec += timeRun<BulletScene>(
            [&](BulletScene& s) {
                refY = s.meanPelvisHeight();
                asleep = s.sleepingBodies();
            },
            n, true);
        refAwakeSec +=
            timeRun<BulletScene>([&](BulletScene& s) { refAwakeY = s.meanPelvisHeight(); }, n, false);
        engineSec += e;
        // The iteration's time in seconds, from the engine run alone; the two Bullet runs reach
        // the report only through the counters.
        state.SetIterationTime(e);
    }
    double runs = double(state.iterations());
    // Mean milliseconds per tick: a sum of 1.8 s over 3 runs of 300 ticks gives 2 ms.
    auto ms = [&](double s) { return s / runs / kTicks * 1e3; };
    state.counters["engine_ms_per_tick"] = ms(engineSec);
    state.counters["ref_ms_per_tick"] = ms(refSec);
    state.counters["ref_awake_ms_per_tick"] = ms(refAwakeSec);
    state.counters["ratio"] = engineSec / refSec;
    state.counters["ratio_awake"] = engineSec / refAwakeSec;
    std::printf(
        "%d ragdolls, %d ticks: engine %.3f ms/tick; bare Bullet %.3f ms/tick with sleeping (%d of %d bodies "
        "asleep at the end), %.3f ms/tick without\n"
        "  ratio project/reference = %.2f (reference sleeping), %.2f (reference awake); mean pelvis height "
        "at "
        "the end: engine %.3f m, reference %.3f m sleeping / %.3f m awake\n",
        n, kTicks, ms(engineSec), ms(refSec), asleep, n * kPartCount, ms(refAwakeSec), engineSec / refSec,
        engineSec / refAwakeSec, engineY, refY, refAwakeY);
}
// Manual time makes the benchmark use the value from SetIterationTime instead of timing the whole
// loop body. The time shown covers all 300 ticks of a run, unlike the per-tick counters.
BENCHMARK(Ragdolls)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
