// A chain of explosive props: 200 boxes 1 m apart in a line, each blast reaching its neighbours,
// set off from one end. The project is Destroyable's whole chain (reach query, push, effects);
// the reference is the bare Bullet work the chain cannot avoid on the same layout: one sphere
// contact test per prop and a force on each body. Each iteration builds both worlds untimed,
// then times one chain of each.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BareBroadphase.h"
#include "ReferenceRatio.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "weapons/Destroyable.h"

namespace {

using namespace tb;
using Clock = std::chrono::steady_clock;

constexpr int kProps = 200;
// The radius reaches the next prop but not the one after: their near faces are at 1 - 0.3 = 0.7 m
// and 2 - 0.3 = 1.7 m, against 1.2 m. Changing spacing, radius or half size can break the chain or
// make each blast reach more props.
constexpr float kSpacing = 1, kRadius = 1.2f, kHalf = 0.3f, kMass = 20, kForce = 5000;
constexpr int kPropLayer = 14;

vec3 propAt(int i) { return {float(i) * kSpacing, 5, 0}; }

// Builds the line and returns the prop at its start, the one whose blast sets off the rest.
Destroyable* buildProject(Engine& engine) {
    Destroyable* first = nullptr;
    for (int i = 0; i < kProps; ++i) {
        GameObject* go = engine.createObject("Prop");
        go->setLayer(kPropLayer);
        go->transform().setPosition(propAt(i));
        auto* rb = go->addComponent<Rigidbody>();
        rb->mass = kMass;
        rb->useGravity = false;
        go->addComponent<BoxCollider>()->size = vec3(2 * kHalf);
        auto* d = go->addComponent<Destroyable>();
        d->explosionradius = kRadius;
        d->explosionForce = kForce;
        // One bit per layer: the mask holds only bit 14, the layer given to the props above.
        d->hitcollidelayer = LayerMask{1u << kPropLayer};
        if (!first) first = d;
    }
    // No frame runs before the timed blast, so the positions set above are passed to the physics
    // world here.
    engine.system<PhysicsWorld>().syncTransforms();
    return first;
}

// Member order matters, as destruction runs backwards: the bodies go before the motion states,
// shapes and world they point into. The destructor has already taken them out of the world by
// then.
struct Reference {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    tbbench::BareBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape box{btVector3(kHalf, kHalf, kHalf)};
    btSphereShape reach{kRadius};
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    Reference() {
        btVector3 inertia;
        // One inertia serves all the bodies, since they share the box and the mass.
        box.calculateLocalInertia(kMass, inertia);
        for (int i = 0; i < kProps; ++i) {
            vec3 p = propAt(i);
            states.push_back(std::make_unique<btDefaultMotionState>(
                btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z))));
            bodies.push_back(std::make_unique<btRigidBody>(kMass, states.back().get(), &box, inertia));
            // The index ties a body back to its prop number, which is how a contact result finds
            // its entry in blown.
            bodies.back()->setUserIndex(i);
            world.addRigidBody(bodies.back().get());
        }
        world.updateAabbs();
    }
    ~Reference() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }

    // Depth first over the line with an explicit stack, each body once, as the chain does.
    struct Collect : btCollisionWorld::ContactResultCallback {
        std::vector<int>* out;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            // Bullet reports contact points, not bodies, so the same index may be added more than
            // once; chain drops the repeats.
            out->push_back(b->getCollisionObject()->getUserIndex());
            return 0;
        }
    };
    // Returns how many bodies were visited. From 0 the sphere touches 0 and 1, and only 1 is
    // pushed; from 1 it touches 0, 1 and 2, and only 2 is pushed, and so on to 200.
    int chain() {
        std::vector<char> blown(kProps, 0);
        std::vector<int> stack{0}, hits;
        blown[0] = 1;
        // The probe is not added to the world; contactTest only needs its shape and transform, so
        // one object can be moved along the line.
        btCollisionObject probe;
        probe.setCollisionShape(&reach);
        int n = 0;
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            ++n;
            bodies[size_t(i)]->activate();
            // The direction is fixed because only the cost of the call counts: the world is not
            // stepped, so the force moves nothing.
            bodies[size_t(i)]->applyCentralForce(btVector3(kForce, 0, 0));
            vec3 p = propAt(i);
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            hits.clear();
            Collect cb;
            cb.out = &hits;
            world.contactTest(&probe, cb);
            for (int h : hits)
                if (!blown[size_t(h)]) {
                    // Marked when pushed rather than when popped, so a body found again while
                    // waiting on the stack is not queued twice.
                    blown[size_t(h)] = 1;
                    stack.push_back(h);
                }
        }
        return n;
    }
};

void BM_BlastChain(benchmark::State& state) {
    double project = 0, reference = 0;
    int64_t chains = 0;
    for (auto _ : state) {
        // Both worlds are new in each iteration, because a chain uses up the props and leaves
        // forces on the bodies.
        Engine engine;
        Destroyable* first = buildProject(engine);
        Reference ref;
        auto t0 = Clock::now();
        // The point is 0.3 m before the first centre, on the outer face of its box, so the blast
        // starts at the open end.
        first->IntanceDestroy(propAt(0) - vec3(0.3f, 0, 0));
        auto t1 = Clock::now();
        // Using the count keeps the compiler from dropping the reference work.
        benchmark::DoNotOptimize(ref.chain());
        auto t2 = Clock::now();
        project += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
        ++chains;
        // Only the project's chain is the iteration time; the reference enters through the ratio
        // below.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // Mean seconds per chain for each side; the fixed iteration count keeps the divisor above
    // zero.
    tbbench::RatioTiming timing{project / double(chains), reference / double(chains)};
    timing.report(state);
    state.counters["props"] = kProps;
}
// Manual time leaves the building of the worlds out of the result, and the fixed 30 iterations
// limit how often that untimed work is repeated.
BENCHMARK(BM_BlastChain)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

}  // namespace
