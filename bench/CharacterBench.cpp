// CharacterController::Move against its reference: one bare Bullet capsule sweep of the same
// length, from the same pose, through the same geometry built directly in Bullet in the same
// process. "bare sweeps per move" is the cost of a move in units of that sweep.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <chrono>
#include <cmath>

#include "BareBroadphase.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"

namespace {

using namespace tb;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60;
constexpr float kSpeed = 5;  // walking speed, metres per second
constexpr float kFall = 10;  // the player's gravity step, metres per second
constexpr float kRadius = 0.4f, kHeight = 2;

struct Box {
    vec3 centre, size;
};
constexpr Box kGround{{0, -0.5f, 0}, {40, 1, 40}};
constexpr Box kWall{{0, 1.5f, 2}, {40, 3, 0.5f}};  // along x, its near face at z = 1.75

// The same boxes as engine colliders and as a bare Bullet collision world.
struct Scene {
    Engine engine;
    CharacterController* cc = nullptr;

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    tbbench::BareBroadphase broadphase;
    btCollisionWorld bare{&dispatcher, &broadphase, &config};
    btCapsuleShape capsule{kRadius, kHeight - 2 * kRadius};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit Scene(bool wall, vec3 spawn) {
        add(kGround);
        if (wall) add(kWall);
        GameObject* player = engine.createObject("Player");
        player->transform().setPosition(spawn);
        cc = player->addComponent<CharacterController>();
        cc->radius = kRadius;
        cc->height = kHeight;
        for (int i = 0; i < 30; ++i) {  // settle onto the ground
            engine.frame(kDt);
            cc->move(vec3(0, -kFall * kDt, 0));
        }
    }
    ~Scene() {
        for (auto& o : objects) bare.removeCollisionObject(o.get());
    }
    void add(const Box& b) {
        GameObject* go = engine.createObject("Box");
        go->transform().setPosition(b.centre);
        go->addComponent<BoxCollider>()->size = b.size;
        auto shape = std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f);
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(shape.get());
        obj->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(b.centre.x, b.centre.y, b.centre.z)));
        bare.addCollisionObject(obj.get());
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(obj));
    }
    bool bareSweep(vec3 from, vec3 d) {
        btTransform a(btQuaternion::getIdentity(), btVector3(from.x, from.y, from.z));
        btTransform b(btQuaternion::getIdentity(), btVector3(from.x + d.x, from.y + d.y, from.z + d.z));
        btCollisionWorld::ClosestConvexResultCallback cb(a.getOrigin(), b.getOrigin());
        bare.convexSweepTest(&capsule, a, b, cb, 0);
        return cb.hasHit();
    }
};

// Times each move and the bare sweep of the same pose and displacement; the iteration time is
// the move's.
template <class Displacement>
void run(benchmark::State& state, Scene& s, Displacement next) {
    double moveSeconds = 0, sweepSeconds = 0;
    int64_t moves = 0, hits = 0, sideContacts = 0;
    CharacterController::MotorQueries q0 = s.cc->motorQueries();
    for (auto _ : state) {
        vec3 d = next(moves);
        vec3 from = s.cc->transform().position();
        Clock::time_point t0 = Clock::now();
        sideContacts += hasAny(s.cc->move(d), CollisionFlags::Sides);
        Clock::time_point t1 = Clock::now();
        hits += s.bareSweep(from, d);
        Clock::time_point t2 = Clock::now();
        double move = std::chrono::duration<double>(t1 - t0).count();
        moveSeconds += move;
        sweepSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(move);
        ++moves;
    }
    benchmark::DoNotOptimize(hits);
    const CharacterController::MotorQueries& q = s.cc->motorQueries();
    double n = double(std::max<int64_t>(moves, 1));
    state.counters["move_us"] = moveSeconds / n * 1e6;
    state.counters["bare_sweep_us"] = sweepSeconds / n * 1e6;
    state.counters["bare sweeps per move"] = sweepSeconds > 0 ? moveSeconds / sweepSeconds : 0;
    state.counters["sweeps/move"] = double(q.sweeps - q0.sweeps) / n;
    state.counters["overlap tests/move"] = double(q.overlapTests - q0.overlapTests) / n;
    state.counters["rays/move"] = double(q.rays - q0.rays) / n;
    state.counters["wall contact"] = double(sideContacts) / n;  // share of moves touching a wall
}

// Walks a circle of about 8 m radius on the open floor.
void BM_MoveOnOpenGround(benchmark::State& state) {
    Scene s(false, {0, 1.05f, 0});
    run(state, s, [](int64_t i) {
        float a = float(i % 6283) * 0.01f;
        return vec3(std::cos(a) * kSpeed, -kFall, std::sin(a) * kSpeed) * kDt;
    });
}
BENCHMARK(BM_MoveOnOpenGround)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Walks into the wall at an angle, sliding along it, turning back every 240 moves.
void BM_MoveAgainstAWall(benchmark::State& state) {
    Scene s(true, {0, 1.05f, 1.3f});
    run(state, s, [](int64_t i) {
        float side = (i / 240) % 2 ? -1.0f : 1.0f;
        vec3 h = glm::normalize(vec3(2 * side, 0, 3)) * kSpeed;
        return vec3(h.x, -kFall, h.z) * kDt;
    });
}
BENCHMARK(BM_MoveAgainstAWall)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
