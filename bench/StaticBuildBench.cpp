// Building many static box colliders: objects with a BoxCollider each, up to the end of the
// first physics step, against a bare Bullet world that adds the same boxes as static collision
// objects (one shape each, as the engine builds them) and steps once. "Overlapping" piles every
// box on one spot, so each box's broadphase box overlaps all the others; "spread" lays them out
// on a grid, 2 m apart. Each side builds from nothing in every iteration, so one iteration is one
// cold build; ratio = project / reference. Bullet's broadphase meets every overlap of a pile as each
// box joins it and again when the first step gives the boxes their contact margin, on both sides,
// so a pile of 50,000 takes minutes: one iteration each.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BareBroadphase.h"
#include "ReferenceRatio.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

using namespace tb;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr vec3 kBoxSize{1, 1, 1};

// Box i's centre: within a 0.6 m cube when overlapping, so every pair of boxes overlaps.
vec3 boxAt(int i, bool spread) {
    if (spread) return {float(i % 224) * 2, float(i / 50176) * 2, float((i / 224) % 224) * 2};
    return {float(i % 7) * 0.1f, float(i % 5) * 0.1f, float(i % 3) * 0.2f};
}

double projectBuild(int n, bool spread) {
    auto engine = std::make_unique<Engine>();
    PhysicsWorld& world = engine->system<PhysicsWorld>();
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        GameObject* go = engine->createObject("Crate");
        go->transform().setPosition(boxAt(i, spread));
        go->addComponent<BoxCollider>()->size = kBoxSize;
    }
    world.physicsTick(Time::fixedDeltaTime);
    double t = secondsSince(t0);
    benchmark::DoNotOptimize(world.stepCount());
    return t;
}

double referenceBuild(int n, bool spread) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    tbbench::BareBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    shapes.reserve(size_t(n));
    objects.reserve(size_t(n));
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(kBoxSize.x, kBoxSize.y, kBoxSize.z) * 0.5f));
        auto& o = *objects.emplace_back(std::make_unique<btCollisionObject>());
        o.setCollisionShape(shapes.back().get());
        vec3 p = boxAt(i, spread);
        o.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        o.forceActivationState(ISLAND_SLEEPING);
        // The groups Bullet gives a static rigid body: statics never pair with each other.
        world.addCollisionObject(&o, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    world.stepSimulation(0.02f, 0, 0.02f);
    double t = secondsSince(t0);
    for (auto& o : objects) world.removeCollisionObject(o.get());
    return t;
}

void BM_StaticBoxBuild(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool spread = state.range(1) != 0;
    double project = 0, reference = 0;
    for (auto _ : state) {
        double tp = projectBuild(n, spread);
        reference += referenceBuild(n, spread);
        project += tp;
        state.SetIterationTime(tp);
    }
    const double iterations = double(state.iterations());
    tbbench::RatioTiming{project / iterations, reference / iterations}.report(state);
}
BENCHMARK(BM_StaticBoxBuild)
    ->ArgNames({"boxes", "spread"})
    ->Args({20000, 0})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
