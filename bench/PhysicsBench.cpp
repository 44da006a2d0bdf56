// Physics benchmarks. The scene benchmarks run the project's physics world and a bare Bullet
// world holding the same shapes, masses, damping and poses side by side in the same process,
// each tick stepped with stepSimulation(0.02, 0, 0.02), and report both per-tick times and
// their ratio (project / reference). The reference is Bullet as its own samples use it: the
// level a static rigid body, kinematic capsules with deactivation disabled, Bullet's default
// sleeping, the capsules moved with setWorldTransform each tick.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "BareBroadphase.h"
#include "ReferenceRatio.h"
#include "platform/core/Engine.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace {

using namespace tb;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A square grid of `quads` x `quads` cells, `size` metres across, with gentle bumps.
std::shared_ptr<Mesh> terrain(int quads, float size) {
    auto m = std::make_shared<Mesh>();
    // A strip of `quads` cells has one more vertex than cells, so 53 quads give 54 x 54 vertices
    // and 53 * 53 * 2 = 5618 triangles.
    int n = quads + 1;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Grid steps map onto -size/2 to size/2: with 53 quads over 60 m, x = 0 lands at -30
            // and x = 53 at 30. The heights stay within 0.3 m of zero, which the spawn heights and
            // the capsule path rely on.
            float px = (float(x) / float(quads) - 0.5f) * size, pz = (float(z) / float(quads) - 0.5f) * size;
            m->positions.push_back({px, 0.3f * std::sin(px * 0.3f) * std::cos(pz * 0.3f), pz});
        }
    m->submeshes.emplace_back();
    auto& idx = m->submeshes.back();
    for (int z = 0; z < quads; ++z)
        for (int x = 0; x < quads; ++x) {
            // a and b are neighbours along x, c and d the same pair one row further in z. The
            // order a, c, b then b, c, d makes both triangles of a cell face up (+Y).
            uint32_t a = uint32_t(z * n + x), b = a + 1, c = a + uint32_t(n), d = c + 1;
            for (uint32_t i : {a, c, b, b, c, d}) idx.push_back(i);
        }
    return m;
}

// ---------------------------------------------------------------- the scene, described once

// A level mesh of about 5.6k triangles, 10 compound bodies (a box with a sphere and two
// capsules on child objects), 100 boxes and 50 kinematic capsules patrolling beside the pile.
constexpr int kLevelQuads = 53;
constexpr float kLevelSize = 60;
constexpr int kBoxes = 100, kCompounds = 10, kCapsules = 50;

// The form in which both scenes receive a spawn position and rotation. The bare side converts it
// with bt().
struct Pose {
    vec3 pos;
    quat rot;
};

// Depends on the index alone, so both scenes and every reset get identical poses. Ten boxes go
// along x, and each block of 30 starts a metre higher: box 57 has 57 % 10 = 7, 57 % 3 = 0, 57 / 30
// = 1 and 57 / 10 = 5, which puts it at (8.5, 3.5, 0.5).
Pose boxSpawn(int i) {
    return {{float(i % 10) * 1.5f - 2, 2.5f + float(i % 3) * 1.5f + float(i / 30), float(i / 10) * 1.5f - 7},
            glm::angleAxis(float(i) * 0.37f, glm::normalize(vec3(1, 2, 0.5f)))};
}
// A single row from x = -10 to 9.8 at z = 9, beyond the last box row at z = 6.5.
Pose compoundSpawn(int i) { return {{float(i) * 2.2f - 10, 4, 9}, glm::angleAxis(float(i) * 0.5f, kUp)}; }
// Each capsule circles its own grid point at a radius of 1 m, 0.05 rad per tick, which is 2.5 m/s
// at 0.02 s ticks. Adding i to the angle puts the capsules out of phase. With its centre at 1.4 m
// and a half height of 0.9 m, a capsule's lowest point is at 0.5 m, above the 0.3 m bumps.
vec3 capsuleAt(int i, int tick) {
    float a = float(tick) * 0.05f + float(i);
    return vec3(-24 + float(i % 5) * 2.5f, 1.4f, float(i / 5) * 5 - 24) + vec3(std::cos(a), 0, std::sin(a));
}

// Compound parts: local pose of each part relative to the body.
constexpr vec3 kTorsoHalf{0.3f, 0.4f, 0.2f};
// Capsule heights here are overall heights, round ends included. The bare side has to subtract two
// radii before handing them to Bullet.
constexpr float kHeadRadius = 0.2f, kArmRadius = 0.1f, kArmHeight = 0.6f;
// The head just touches the torso's top, since 0.6 - 0.2 = 0.4. The arms lie along x from 0.2 to
// 0.8 on either side, so they reach 0.1 m into the torso.
constexpr vec3 kHeadAt{0, 0.6f, 0}, kArmLAt{-0.5f, 0.1f, 0}, kArmRAt{0.5f, 0.1f, 0};
constexpr float kCompoundMass = 5, kBoxMass = 1;
constexpr float kCapsuleRadius = 0.4f, kCapsuleHeight = 1.8f;

// ---------------------------------------------------------------- the project's side

struct ProjectScene {
    Engine engine;
    // Initialised from `engine`, so it has to stay declared after it.
    PhysicsWorld& world = engine.system<PhysicsWorld>();
    std::vector<Rigidbody*> boxes, compounds;
    std::vector<Transform*> capsules;
    int tickCount = 0;

    ProjectScene() {
        GameObject* level = engine.createObject("Level");
        // The collider on the next line is handed no mesh of its own, so the filter with the
        // terrain goes on first.
        level->addComponent<MeshFilter>()->setMesh(terrain(kLevelQuads, kLevelSize));
        level->addComponent<MeshCollider>();
        for (int i = 0; i < kBoxes; ++i) {
            GameObject* go = engine.createObject("Box");
            // Left at its default size. The bare scene uses half extents of 0.5, so the two scenes
            // match only while that default is a 1 m cube.
            go->addComponent<BoxCollider>();
            auto* rb = go->addComponent<Rigidbody>();
            rb->mass = kBoxMass;
            boxes.push_back(rb);
        }
        for (int i = 0; i < kCompounds; ++i) {
            GameObject* go = engine.createObject("Compound");
            // The collider takes full extents, while the shared constant holds half extents as
            // Bullet wants them.
            go->addComponent<BoxCollider>()->size = kTorsoHalf * 2.0f;
            auto part = [&](const char* name, vec3 at) {
                GameObject* p = engine.createObject(name, go);
                p->transform().setLocalPosition(at);
                return p;
            };
            part("Head", kHeadAt)->addComponent<SphereCollider>()->radius = kHeadRadius;
            for (vec3 at : {kArmLAt, kArmRAt}) {
                auto* arm = part("Arm", at)->addComponent<CapsuleCollider>();
                arm->radius = kArmRadius;
                arm->height = kArmHeight;
                // Axis 0 is x, the counterpart of btCapsuleShapeX in the bare scene.
                arm->direction = 0;
            }
            auto* rb = go->addComponent<Rigidbody>();
            rb->mass = kCompoundMass;
            compounds.push_back(rb);
        }
        for (int i = 0; i < kCapsules; ++i) {
            GameObject* go = engine.createObject("Capsule");
            auto* c = go->addComponent<CapsuleCollider>();
            c->radius = kCapsuleRadius;
            c->height = kCapsuleHeight;
            go->addComponent<Rigidbody>()->isKinematic = true;
            capsules.push_back(&go->transform());
        }
        reset();
    }
    // Puts every dynamic body back at its spawn pose, at rest.
    void reset() {
        // Velocities are cleared along with the pose, or a body would start the next drop with the
        // speed it had at the end of the last one. Capsules are not touched here: they follow
        // tickCount, which keeps running across resets in both scenes.
        auto place = [](Rigidbody* rb, Pose p) {
            rb->transform().setPositionAndRotation(p.pos, p.rot);
            rb->setVelocity(vec3(0));
            rb->setAngularVelocity(vec3(0));
        };
        for (int i = 0; i < kBoxes; ++i) place(boxes[size_t(i)], boxSpawn(i));
        for (int i = 0; i < kCompounds; ++i) place(compounds[size_t(i)], compoundSpawn(i));
    }
    void tick() {
        // Positions are written before the step, so the step already works with this tick's
        // capsules. BareScene::tick() uses the same order and the same count, which keeps the
        // capsules of both scenes in the same place after equal numbers of ticks.
        for (int i = 0; i < kCapsules; ++i) capsules[size_t(i)]->setPosition(capsuleAt(i, tickCount));
        ++tickCount;
        // Has to equal the 0.02 s literal that the bare scene steps with, or the two sides would
        // simulate different spans of time.
        world.physicsTick(Time::fixedDeltaTime);
    }
    int sleeping() const {
        int n = 0;
        for (auto* list : {&boxes, &compounds})
            for (Rigidbody* rb : *list) n += rb->isSleeping();
        return n;
    }
};

// ---------------------------------------------------------------- bare Bullet

struct BareScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    tbbench::BareBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // The world keeps pointers to the four objects above, so they are declared first and outlive
    // it.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet's triangle array points into this mesh's vertices and indices and does not copy them,
    // so the scene holds on to the mesh.
    std::shared_ptr<Mesh> levelMesh = terrain(kLevelQuads, kLevelSize);
    std::unique_ptr<btTriangleIndexVertexArray> levelArrays;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> boxes, compounds, capsules;
    int tickCount = 0;

    static btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }
    static btTransform bt(Pose p) {
        return btTransform(btQuaternion(p.rot.x, p.rot.y, p.rot.z, p.rot.w), bt(p.pos));
    }
    // Keeps ownership in `shapes` and returns a plain typed pointer. Bodies and compounds do not
    // own their shapes, which is what lets many of them share one. The pointer stays valid when
    // the vector grows, because only the unique_ptr moves.
    template <class S, class... A>
    S* shape(A... a) {
        shapes.push_back(std::make_unique<S>(a...));
        return static_cast<S*>(shapes.back().get());
    }
    btRigidBody* body(float mass, btCollisionShape* s) {
        btVector3 inertia(0, 0, 0);
        // Zero mass makes a Bullet body static and needs no inertia; a triangle mesh shape could
        // not supply one. There is no motion state either, so a body's pose is read and written
        // through its world transform directly.
        if (mass > 0) s->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, s, inertia);
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        return bodies.back().get();
    }

    BareScene() {
        auto& idx = levelMesh->submeshes[0];
        // Describes the existing buffers by triangle count, vertex count and byte strides: three
        // 32-bit indices per triangle, one vec3 per vertex.
        levelArrays = std::make_unique<btTriangleIndexVertexArray>(
            int(idx.size() / 3), reinterpret_cast<int*>(idx.data()), int(3 * sizeof(uint32_t)),
            int(levelMesh->positions.size()), &levelMesh->positions[0].x, int(sizeof(vec3)));
        world.addRigidBody(body(0, shape<btBvhTriangleMeshShape>(levelArrays.get(), true)));
        // The project's default angular drag of 0.05 per second as Bullet damping.
        float angularDamping = 1.0f - std::pow(1.0f / (1.0f + 0.05f * 0.02f), 1.0f / 0.02f);
        btBoxShape* box = shape<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        for (int i = 0; i < kBoxes; ++i) {
            btRigidBody* b = body(kBoxMass, box);
            // Bullet scales angular velocity by (1 - d)^dt each step. The project's factor per
            // tick is 1 / (1 + 0.05 * 0.02) = 1 / 1.001; raised to the 50 ticks of a second that
            // is about 0.951, so d is about 0.049. Linear damping is zero.
            b->setDamping(0, angularDamping);
            world.addRigidBody(b);
            boxes.push_back(b);
        }
        btSphereShape* head = shape<btSphereShape>(kHeadRadius);
        // Bullet's capsule height is the distance between the centres of the round ends: 0.6 - 2 *
        // 0.1 = 0.4 here, and 1.8 - 2 * 0.4 = 1 for the patrolling capsules below.
        btCapsuleShapeX* arm = shape<btCapsuleShapeX>(kArmRadius, kArmHeight - 2 * kArmRadius);
        btBoxShape* torso = shape<btBoxShape>(bt(kTorsoHalf));
        for (int i = 0; i < kCompounds; ++i) {
            // Every body gets its own compound, but the child shapes inside are shared by all ten.
            auto* c = shape<btCompoundShape>(true, 0);
            auto at = [](vec3 p) { return btTransform(btQuaternion::getIdentity(), bt(p)); };
            c->addChildShape(btTransform::getIdentity(), torso);
            c->addChildShape(at(kHeadAt), head);
            c->addChildShape(at(kArmLAt), arm);
            c->addChildShape(at(kArmRAt), arm);
            // Comes after the children are attached, because body() computes the inertia from the
            // shape as it is at that moment.
            btRigidBody* b = body(kCompoundMass, c);
            b->setDamping(0, angularDamping);
            world.addRigidBody(b);
            compounds.push_back(b);
        }
        btCapsuleShape* capsule = shape<btCapsuleShape>(kCapsuleRadius, kCapsuleHeight - 2 * kCapsuleRadius);
        for (int i = 0; i < kCapsules; ++i) {
            btRigidBody* b = body(0, capsule);
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // tick() just writes a transform and never calls activate(), so nothing else would
            // keep a capsule awake.
            b->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(b);
            capsules.push_back(b);
        }
        reset();
    }
    void reset() {
        auto place = [](btRigidBody* b, Pose p) {
            b->setWorldTransform(bt(p));
            // Bullet stores a separate interpolation pose that setWorldTransform leaves alone;
            // without this line it would still hold the pose from before the reset.
            b->setInterpolationWorldTransform(b->getWorldTransform());
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
            // A body that fell asleep during the last drop would otherwise hang at its spawn pose.
            // Activating it also restarts its sleep timer.
            b->activate(true);
        };
        for (int i = 0; i < kBoxes; ++i) place(boxes[size_t(i)], boxSpawn(i));
        for (int i = 0; i < kCompounds; ++i) place(compounds[size_t(i)], compoundSpawn(i));
    }
    void tick() {
        for (int i = 0; i < kCapsules; ++i)
            capsules[size_t(i)]->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), bt(capsuleAt(i, tickCount))));
        ++tickCount;
        // Zero substeps makes Bullet take exactly one step of the given length, with no
        // accumulating or splitting of time.
        world.stepSimulation(0.02f, 0, 0.02f);
    }
    int sleeping() const {
        int n = 0;
        // Counts boxes and compounds, so 110 means everything is asleep. The capsules are left
        // out, as they are in the project's count.
        for (auto* list : {&boxes, &compounds})
            for (btRigidBody* b : *list) n += b->getActivationState() == ISLAND_SLEEPING;
        return n;
    }
};

// Times `ticks` ticks of each side per iteration, interleaved so machine load hits both alike.
// The reported time is the project's; the counters give both sides per tick and their ratio.
template <class Before>
void runSideBySide(benchmark::State& state, ProjectScene& p, BareScene& b, int ticks, Before before) {
    double project = 0, reference = 0;
    int64_t total = 0;
    for (auto _ : state) {
        // Runs outside both timed spans, so resetting the scenes costs neither side anything.
        before();
        auto t0 = Clock::now();
        for (int i = 0; i < ticks; ++i) p.tick();
        double tp = secondsSince(t0);
        t0 = Clock::now();
        for (int i = 0; i < ticks; ++i) b.tick();
        double tr = secondsSince(t0);
        // Just the project's time goes to the benchmark library, which is why the callers register
        // with UseManualTime. The reference time appears solely in the counters.
        state.SetIterationTime(tp);
        project += tp;
        reference += tr;
        total += ticks;
    }
    // Each side ran `total` ticks, so three iterations of 50 ticks divide each sum by 150.
    tbbench::RatioTiming{project / double(total), reference / double(total)}.report(state);
}

// Everything has come to rest; with Bullet's deactivation the bodies sleep.
void BM_SettledScene(benchmark::State& state) {
    ProjectScene p;
    BareScene b;
    for (int i = 0; i < 600; ++i) {  // 12 s: landed, settled and past Bullet's 2 s sleep delay
        p.tick();
        b.tick();
    }
    // Nothing is reset between iterations: each one continues from the settled state the last one
    // left.
    runSideBySide(state, p, b, 50, [] {});
    // Sleeping bodies cost far less than awake ones, so the ratio compares like with like only
    // when these two counts are close.
    state.counters["reference_asleep"] = b.sleeping();
    state.counters["project_asleep"] = p.sleeping();
}
BENCHMARK(BM_SettledScene)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Bodies falling and tumbling: each iteration drops the pile from its spawn poses for 2 s.
void BM_MovingScene(benchmark::State& state) {
    ProjectScene p;
    BareScene b;
    runSideBySide(state, p, b, 100, [&] {
        p.reset();
        b.reset();
    });
}
BENCHMARK(BM_MovingScene)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Building a 45k-triangle level collider from a mesh, cold, up to the first query it serves.
void BM_StaticLevelBuild(benchmark::State& state) {
    // Both sides build from this one mesh: 150 * 150 * 2 triangles in cells 2 m wide.
    auto mesh = terrain(150, 300);  // 45,000 triangles
    Engine e;
    PhysicsWorld& w = e.system<PhysicsWorld>();
    GameObject* level = e.createObject("Level");
    level->addComponent<MeshFilter>()->setMesh(mesh);
    BareScene bare;  // a world to add the reference collider to
    double project = 0, reference = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto* collider = level->addComponent<MeshCollider>();
        w.syncTransforms();
        double tp = secondsSince(t0);
        // Comes after tp is taken, so the ray itself is not timed. It starts 5 m above the
        // terrain's centre, where the height is 0, and is long enough to reach it.
        benchmark::DoNotOptimize(w.raycast({0, 5, 0}, {0, -1, 0}, 10));
        t0 = Clock::now();
        {
            auto& idx = mesh->submeshes[0];
            btTriangleIndexVertexArray arrays(int(idx.size() / 3), reinterpret_cast<int*>(idx.data()),
                                              int(3 * sizeof(uint32_t)), int(mesh->positions.size()),
                                              &mesh->positions[0].x, int(sizeof(vec3)));
            btBvhTriangleMeshShape shape(&arrays, true);
            btCollisionObject object;
            object.setCollisionShape(&shape);
            bare.world.addCollisionObject(&object);
            // Read before the removal and before the scope closes, so the reference covers
            // building the shape and adding it, not tearing it down.
            reference += secondsSince(t0);
            // The world holds a bare pointer to this local object, so it has to be taken out
            // before the scope ends.
            bare.world.removeCollisionObject(&object);
        }
        state.SetIterationTime(tp);
        project += tp;
        // Removes the collider but keeps the level object and its filter, which the next iteration
        // uses again. With the zero-length frame that follows, it leaves each iteration to build
        // its collider anew, outside the timed spans.
        e.destroy(static_cast<Component*>(collider));
        e.frame(0);
    }
    const double n = double(state.iterations());
    tbbench::RatioTiming{project / n, reference / n}.report(state);
}
BENCHMARK(BM_StaticLevelBuild)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1000 closest-hit rays over a floor with 36 pillars, against Bullet's own rayTest of the same
// boxes in a bare world.
void BM_1000RayCasts(benchmark::State& state) {
    // A 6 x 6 grid, 8 m apart, from -20 to 20. Pillar 8 stands at x = 2 * 8 - 20 = -4, z = 1 * 8 -
    // 20 = -12. A centre height of 2 puts the base of a 4 m pillar on the floor's top at y = 0.
    auto pillar = [](int i) { return vec3(float(i % 6) * 8 - 20, 2, float(i / 6) * 8 - 20); };
    auto direction = [](int i) {
        // 1000 steps of 0.00628 rad make about one full turn. The rays start at y = 1 and drop
        // 0.05 per metre, so one that passes every pillar meets the floor 20 m out, within its 30
        // m half width.
        float a = float(i) * 0.00628f;
        return vec3(std::cos(a), -0.05f, std::sin(a));
    };
    Engine e;
    GameObject* floor = e.createObject("Floor");
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->size = {60, 1, 60};
    for (int i = 0; i < 36; ++i) {
        GameObject* p = e.createObject("Pillar");
        p->transform().setPosition(pillar(i));
        p->addComponent<BoxCollider>()->size = {1, 4, 1};
    }
    PhysicsWorld& w = e.system<PhysicsWorld>();
    e.frame(Time::fixedDeltaTime);

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    tbbench::BareBroadphase broadphase;
    // Ray queries need no solver or dynamics, so a plain collision world is enough.
    btCollisionWorld bare(&dispatcher, &broadphase, &config);
    btBoxShape floorShape(btVector3(30, 0.5f, 30)), pillarShape(btVector3(0.5f, 2, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> boxes;
    auto addBox = [&](btBoxShape& shape, vec3 at) {
        boxes.push_back(std::make_unique<btCollisionObject>());
        boxes.back()->setCollisionShape(&shape);
        // The pose is set before the object is added, because adding it computes the bounding box
        // the broadphase will use.
        boxes.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), BareScene::bt(at)));
        bare.addCollisionObject(boxes.back().get());
    };
    addBox(floorShape, {0, -0.5f, 0});
    for (int i = 0; i < 36; ++i) addBox(pillarShape, pillar(i));
    bare.updateAabbs();

    int projectHits = 0, referenceHits = 0;
    auto project = [&] {
        // Cleared on every call, so the count covers one set of 1000 rays however often the lambda
        // runs.
        projectHits = 0;
        for (int i = 0; i < 1000; ++i) projectHits += w.raycast({0, 1, 0}, direction(i), 50).has_value();
    };
    auto reference = [&] {
        referenceHits = 0;
        for (int i = 0; i < 1000; ++i) {
            // Bullet takes end points instead of a direction and a length. The direction is about
            // 1.001 long, so it is normalised to make the ray exactly 50 m.
            btVector3 from(0, 1, 0), to = from + BareScene::bt(glm::normalize(direction(i)) * 50.0f);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            bare.rayTest(from, to, cb);
            referenceHits += cb.hasHit();
        }
    };
    for (auto _ : state) {
        tbbench::timeAgainstReference(project, reference, 3).report(state);
        // Compares the number of hits, not where they landed.
        if (projectHits != referenceHits) state.SkipWithError("the two worlds hit differently");
    }
    state.counters["hits"] = projectHits;
}
BENCHMARK(BM_1000RayCasts)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
