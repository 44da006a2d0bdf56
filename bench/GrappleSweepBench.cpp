// The grapple's target search, the one costly query the grapple step makes every frame: a sphere
// of radius 5 swept 40 m from the eye against the grapple layer, through level 1's boxes. The
// reference is the same sweep through the same boxes in a bare Bullet collision world in the
// same process, filtered by collision groups; the ratio is what the engine's query adds.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BareBroadphase.h"
#include "ReferenceRatio.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {

using namespace tb;

constexpr float kRadius = 5, kDistance = 40;  // the search's sphere and range, metres
constexpr int kGrappleLayer = 10;
constexpr vec3 kEye{0, 1.75f, 0};

struct Box {
    vec3 centre, size, euler;
    int layer;
    bool dynamic;
};
// Level 1: ground, ramp, platform, steep slope, wall, high ledge and its back wall, the hook
// target, two pillars (as boxes), the far wall and three crates.
const Box kLevel[] = {
    {{0, -0.5f, 10}, {24, 1, 44}, {0, 0, 0}, 0, false},
    {{0, 1.182f, 7.828f}, {4, 0.4f, 8}, {-20, 0, 0}, 0, false},
    {{0, 1.37f, 14.75f}, {4, 2.74f, 6.5f}, {0, 0, 0}, 0, false},
    {{4.872f, 1.812f, 0}, {4, 0.4f, 6}, {0, 0, 70}, 0, false},
    {{-8.25f, 1.5f, 2}, {0.5f, 3, 12}, {0, 0, 0}, 0, false},
    {{-9, 3, 18}, {6, 6, 10}, {0, 0, 0}, 0, false},
    {{-9, 8, 23.25f}, {6, 4, 0.5f}, {0, 0, 0}, 0, false},
    {{-7.5f, 8.4f, 15}, {0.6f, 0.6f, 0.6f}, {0, 0, 0}, kGrappleLayer, false},
    {{8, 4, 14}, {1.2f, 8, 1.2f}, {0, 0, 0}, kGrappleLayer, false},
    {{8, 4, 22}, {1.2f, 8, 1.2f}, {0, 0, 0}, kGrappleLayer, false},
    {{0, 5, 31.75f}, {12, 10, 0.5f}, {0, 0, 0}, kGrappleLayer, false},
    {{6, 0.4f, 8}, {0.8f, 0.8f, 0.8f}, {0, 12, 0}, 0, true},
    {{7, 0.4f, 8.6f}, {0.8f, 0.8f, 0.8f}, {0, -20, 0}, 0, true},
    {{6.5f, 1.21f, 8.3f}, {0.8f, 0.8f, 0.8f}, {0, 35, 0}, 0, true},
};

btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }

struct Scene {
    Engine engine;
    PhysicsWorld& physics = engine.system<PhysicsWorld>();

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    tbbench::BareBroadphase broadphase;
    btCollisionWorld bare{&dispatcher, &broadphase, &config};
    btSphereShape sphere{kRadius};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    Scene() {
        for (const Box& b : kLevel) {
            GameObject* go = engine.createObject("Box");
            go->setLayer(b.layer);
            go->transform().setPosition(b.centre);
            go->transform().setRotation(eulerToQuat(b.euler));
            go->addComponent<BoxCollider>()->size = b.size;
            if (b.dynamic) go->addComponent<Rigidbody>();

            auto shape = std::make_unique<btBoxShape>(bt(b.size * 0.5f));
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(shape.get());
            quat q = eulerToQuat(b.euler);
            obj->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), bt(b.centre)));
            bare.addCollisionObject(obj.get(), int(1u << b.layer), -1);
            shapes.push_back(std::move(shape));
            objects.push_back(std::move(obj));
        }
        for (int i = 0; i < 60; ++i) engine.frame(1 / 60.0f);  // the crates settle and sleep
    }
    ~Scene() {
        for (auto& o : objects) bare.removeCollisionObject(o.get());
    }
    // The n-th view direction: turning in 15 degree steps, looking a little up or down.
    static vec3 view(int n) {
        return eulerToQuat(vec3(float(n % 3) * 12 - 18, float(n % 24) * 15, 0)) * kForward;
    }
    bool project(int n) const {
        return physics.sphereCast(kEye, kRadius, view(n), kDistance, LayerMask{1u << kGrappleLayer})
            .has_value();
    }
    bool reference(int n) {
        vec3 to = kEye + view(n) * kDistance;
        btTransform a(btQuaternion::getIdentity(), bt(kEye)), b(btQuaternion::getIdentity(), bt(to));
        btCollisionWorld::ClosestConvexResultCallback cb(a.getOrigin(), b.getOrigin());
        cb.m_collisionFilterGroup = -1;
        cb.m_collisionFilterMask = int(1u << kGrappleLayer);
        bare.convexSweepTest(&sphere, a, b, cb, 0);
        return cb.hasHit();
    }
};

void GrappleSearchAgainstBareSweep(benchmark::State& state) {
    Scene s;
    int hitsProject = 0, hitsReference = 0;
    for (int n = 0; n < 24; ++n) {
        hitsProject += s.project(n);
        hitsReference += s.reference(n);
    }
    if (hitsProject != hitsReference) state.SkipWithError("the two worlds disagree on what the search hits");
    int n = 0, m = 0;
    for (auto _ : state) {
        tbbench::timeAgainstReference([&] { benchmark::DoNotOptimize(s.project(n++)); },
                                      [&] { benchmark::DoNotOptimize(s.reference(m++)); })
            .report(state);
    }
    state.counters["directions with a hit (of 24)"] = hitsProject;
}
BENCHMARK(GrappleSearchAgainstBareSweep)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
