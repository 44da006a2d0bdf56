// A whole frame of level 1 with the player hooking across it while the gun fires, against the bare
// Bullet work of the same frame in the same process. The reference mirrors the level's boxes and
// loose crates in a bare dynamics world with a kinematic capsule for the player, replays the
// player's and camera's poses from the project's frames, steps it on the same 50 Hz ticks and
// makes the same queries a frame of play makes: the grapple's sphere sweep, the slope ray, two
// capsule sweeps for the character move and a gun ray on the frames the gun fired. The ratio is
// what the engine and the game add on top of the physics a frame cannot do without.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <vector>

#include "BareBroadphase.h"
#include "ReferenceRatio.h"
#include "input/AllocationCounter.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchInput.h"
#include "player/PlayerController.h"
#include "records/Item.h"
#include "weapons/PlayerInventory.h"
#include "weapons/WeaponHand.h"

namespace {

using namespace tb;

constexpr float kFrameTime = 1 / 60.0f;
constexpr int kFramesPerCall = 60;  // one second of play per timed call
constexpr int kCycle = 240;         // frames of one hook across the level and a look round
constexpr int kSweepFrom = 160;     // frame of the cycle from which the view sweeps
constexpr vec3 kStart{0, 1.05f, 0};
constexpr float kStartYaw = 29.7f;  // degrees: facing the near pillar, a hook target
constexpr int kTestLevel = 2;

btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }
btTransform bt(vec3 p, quat q) { return btTransform(btQuaternion(q.x, q.y, q.z, q.w), bt(p)); }

// What the reference replays of one project frame.
struct FramePose {
    vec3 body{0}, eye{0}, forward{0, 0, 1};
    bool shot = false;
    int ticks = 0;
};

struct Game {
    Engine engine;
    PlayerController* player = nullptr;
    WeaponHand* gun = nullptr;
    int frame = 0;
    std::array<FramePose, kFramesPerCall> poses{};
    vec2 hookButton{0}, lookPad{0};  // screen points of the controls the frames touch

    Game() {
        installData(engine, defaultDataRoot());
        engine.random.setSeed(1);
        engine.scenes.loadScene(kTestLevel);
        for (int i = 0; i < 30; ++i) engine.frame(kFrameTime);
        player = engine.findByPath("Player")->getComponent<PlayerController>();
        auto* inventory = player->gameObject().getComponent<PlayerInventory>();
        for (int i = 0; i < 2 && inventory->currenthand->item->weaponType != WeaponType::Gun; ++i) {
            tap("NextWeaponButton");
            engine.frame(kFrameTime);
            engine.frame(kFrameTime);
        }
        gun = inventory->currenthand.get();
        hookButton = centreOf("GrappleButton");
        lookPad = centreOf("LookPad");
        touches().down(7, centreOf("FireButton"));
        touches().down(8, centreOf("LookPad"));
        for (int i = 0; i < kCycle; ++i) step();  // warm-up: a hook, a reload, sounds
    }
    TouchInput& touches() { return engine.system<TouchInput>(); }
    vec2 centreOf(const char* name) {
        return engine.findByPath(std::string("Player/Canvas/InputPanel/") + name)
            ->getComponent<RectTransform>()
            ->centre();
    }
    void tap(const char* name) {
        touches().down(5, centreOf(name));
        touches().up(5, centreOf(name));
    }
    // One frame of play, in cycles of kCycle frames: back at the start facing a pillar, HOOK
    // tapped, the pull across the level, then the view swept left and right; fire held throughout.
    void step() {
        const int c = frame % kCycle;
        if (c == 0) {
            player->transform().setPosition(kStart);
            player->transform().setRotation(eulerToQuat(vec3(0, kStartYaw, 0)));
            player->XaxisClamp = kStartYaw;
            player->YaxisClamp = 0;
            player->MainCamera->transform().setLocalRotation(quat(1, 0, 0, 0));
            player->lookvector = vec3(0);
            touches().move(8, lookPad);
        }
        if (c == 5) {
            touches().down(5, hookButton);
            touches().up(5, hookButton);
        }
        if (c >= kSweepFrom) {
            const float sweep = (c / 30) % 2 ? 4.0f : -4.0f;
            touches().move(8, lookPad + vec2(sweep * float(c % 30), 0));
        }
        const int64_t ticksBefore = engine.system<PhysicsWorld>().stepCount();
        const int clip = gun->currentClipSize;
        engine.frame(kFrameTime);
        FramePose& p = poses[size_t(frame % kFramesPerCall)];
        const Transform& eye = player->MainCamera->transform();
        p = {player->transform().position(), eye.position(), eye.forward(), gun->currentClipSize < clip,
             int(engine.system<PhysicsWorld>().stepCount() - ticksBefore)};
        ++frame;
    }
};

// Level 1's boxes and crates in a bare dynamics world, read from the loaded scene.
struct BareFrame {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    tbbench::BareBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btRigidBody* capsule = nullptr;
    btCapsuleShape capsuleShape{0.4f, 1.2f};
    btSphereShape search{5};
    int frame = 0;

    int hookMask = 0, slopeMask = 0, moveMask = 0, gunMask = 0;

    BareFrame(Engine& engine, const PlayerController& player, const WeaponHand& gun) {
        for (BoxCollider* box : engine.findComponents<BoxCollider>()) {
            if (box->isTrigger) continue;
            const Transform& t = box->transform();
            shapes.push_back(std::make_unique<btBoxShape>(bt(box->size * t.lossyScale() * 0.5f)));
            Rigidbody* rb = box->gameObject().getComponent<Rigidbody>();
            const float mass = rb && !rb->isKinematic ? rb->mass : 0;
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shapes.back()->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shapes.back().get(), inertia);
            ci.m_startWorldTransform = bt(t.position(), t.rotation());
            bodies.push_back(std::make_unique<btRigidBody>(ci));
            world.addRigidBody(bodies.back().get(), int(1u << box->gameObject().layer()), -1);
        }
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, &capsuleShape);
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        capsule = bodies.back().get();
        capsule->setCollisionFlags(capsule->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        capsule->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(capsule, int(1u << player.gameObject().layer()), -1);
        hookMask = int(player.GrappleLayer.bits);
        slopeMask = int(player.slopeLayer.bits);
        moveMask = ~int(1u << player.gameObject().layer());
        gunMask = int(gun.enemyLayer.bits);
    }
    // Bullet's group filter: a query sees objects whose layer bit is in its mask.
    template <class Callback>
    static Callback& filtered(Callback&& cb, int mask) {
        cb.m_collisionFilterGroup = -1;
        cb.m_collisionFilterMask = mask;
        return cb;
    }

    void step(const FramePose& p) {
        const btTransform body = bt(p.body, quat(1, 0, 0, 0));
        for (int i = 0; i < p.ticks; ++i) {
            capsule->setWorldTransform(body);
            world.stepSimulation(0.02f, 0, 0.02f);
        }
        btCollisionWorld::ClosestConvexResultCallback hook(bt(p.eye), bt(p.eye + p.forward * 40.0f));
        filtered(hook, hookMask);
        world.convexSweepTest(&search, bt(p.eye, quat(1, 0, 0, 0)),
                              bt(p.eye + p.forward * 40.0f, quat(1, 0, 0, 0)), hook);
        btCollisionWorld::ClosestRayResultCallback slope(bt(p.body), bt(p.body - vec3(0, 1.9f, 0)));
        filtered(slope, slopeMask);
        world.rayTest(slope.m_rayFromWorld, slope.m_rayToWorld, slope);
        for (vec3 d : {vec3(0.05f, 0, 0.08f), vec3(0, -0.05f, 0)}) {
            btCollisionWorld::ClosestConvexResultCallback move(bt(p.body), bt(p.body + d));
            filtered(move, moveMask);
            world.convexSweepTest(&capsuleShape, body, bt(p.body + d, quat(1, 0, 0, 0)), move);
        }
        if (p.shot) {
            btCollisionWorld::ClosestRayResultCallback ray(bt(p.eye), bt(p.eye + p.forward * 500.0f));
            filtered(ray, gunMask);
            world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
        }
    }
};

void BM_GameFrameGrapplingAndFiring(benchmark::State& state) {
    Game game;
    BareFrame bare(game.engine, *game.player, *game.gun);
    int shots = 0, pulling = 0;
    int64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        auto timing = tbbench::timeAgainstReference(
            [&] {
                tbtest::AllocationCount count;
                for (int i = 0; i < kFramesPerCall; ++i) {
                    game.step();
                    shots += game.poses[size_t(i)].shot;
                    pulling += game.player->isGrappling;
                }
                count.stop();
                allocations += count.allocations();
                frames += kFramesPerCall;
            },
            [&] {
                for (int i = 0; i < kFramesPerCall; ++i) bare.step(game.poses[size_t(i)]);
            },
            5, 1);
        state.SetIterationTime(timing.project);
        timing.project /= kFramesPerCall;
        timing.reference /= kFramesPerCall;
        timing.report(state);
    }
    state.counters["shots_per_s"] = double(shots) * 60 / double(std::max<int64_t>(frames, 1));
    state.counters["pulling_share"] = double(pulling) / double(std::max<int64_t>(frames, 1));
    state.counters["allocs_per_frame"] = double(allocations) / double(std::max<int64_t>(frames, 1));
}
BENCHMARK(BM_GameFrameGrapplingAndFiring)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
