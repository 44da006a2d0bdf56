// A frame of 50 enemies from the gunner template chasing a circling player over a navigation
// mesh, through the engine (EnemyAI steps, animators, the crowd, kinematic ragdoll bodies following
// their enemies), against the bare library work of the same scene in the same process: a Detour
// crowd of the same agents on the same baked mesh re-targeted at the player, and a bare Bullet
// world whose six kinematic limb bodies per agent follow the crowd, stepped on the same 50 Hz
// ticks. The ratio is what the game and the engine add on top of the crowd and the physics.
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BareBroadphase.h"
#include "ReferenceRatio.h"
#include "enemies/EnemyAI.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "records/EnemyConfig.h"

namespace {

using namespace tb;

constexpr float kFrameTime = 1 / 60.0f;
constexpr float kTick = 0.02f;     // the engine's physics step, seconds
constexpr float kCircle = 30;      // metres, radius of the player's run round the origin
constexpr float kTurnRate = 0.4f;  // radians per second: 12 m/s, faster than the enemies run
constexpr int kRetargetFrames = 15;

vec3 enemyStart(int i) { return {-18 + float(i % 10) * 4, 0, -40 - float(i / 10) * 4}; }
vec3 playerAt(int frame) {
    const float a = float(frame) * kFrameTime * kTurnRate;
    return {kCircle * std::sin(a), 1.05f, kCircle * std::cos(a)};
}

struct Limb {
    vec3 offset;
    std::unique_ptr<btCollisionShape> shape;
};
std::vector<Limb> limbs() {
    std::vector<Limb> l;
    l.push_back({{0, 1.25f, 0}, std::make_unique<btBoxShape>(btVector3(0.25f, 0.3f, 0.15f))});
    l.push_back({{0, 1.73f, 0}, std::make_unique<btSphereShape>(0.15f)});
    for (float x : {-0.33f, 0.33f})
        l.push_back({{x, 1.22f, 0}, std::make_unique<btCapsuleShape>(0.07f, 0.46f)});
    for (float x : {-0.13f, 0.13f})
        l.push_back({{x, 0.5f, 0}, std::make_unique<btCapsuleShape>(0.11f, 0.68f)});
    return l;
}

struct Game {
    Engine engine;
    GameObject* player = nullptr;
    int frame = 0;

    explicit Game(int n) {
        installData(engine, defaultDataRoot());
        setPersistentFolder(engine, "/tmp/tb_bench_enemies");
        auto config = dataLibrary(engine).record<EnemyConfig>(engine, "records/enemies/gunner.json");
        config->findrange = 500;  // everyone chases all the time
        json objects = json::parse(R"([
          {"name": "GameManager", "components": [{"type": "GameManager"}]},
          {"name": "Floor", "position": [0, -0.5, 0], "scale": [160, 1, 160], "components": [{"type": "BoxCollider"}]},
          {"name": "Navigation", "components": [{"type": "NavMeshSettings", "agentRadius": 0.4, "cellSize": 0.3}]},
          {"name": "Player", "tag": "Player", "children": [
            {"name": "Camera", "tag": "MainCamera", "position": [0, 0.7, 0], "components": [{"type": "Camera"}]}]}
        ])");
        for (int i = 0; i < n; ++i) {
            const vec3 p = enemyStart(i);
            // No bullets: the benchmark is about the chase, not projectiles lying about.
            objects.push_back({{"template", "templates/enemy_gunner.json"},
                               {"name", "Enemy" + std::to_string(i)},
                               {"position", {p.x, p.y, p.z}},
                               {"overrides", {{".", {{"EnemyAI", {{"bullets", json::array()}}}}}}}});
        }
        engine.replaceScene([&] {
            for (auto& o : objects) instantiateJson(engine, o, "enemy bench");
        });
        player = engine.findByPath("Player");
        for (int i = 0; i < 120; ++i) step();  // everyone under way
    }
    void step() {
        player->transform().setPosition(playerAt(frame++));
        engine.frame(kFrameTime);
    }
    int chasing() const {
        int k = 0;
        for (EnemyAI* e : engine.findComponents<EnemyAI>()) k += glm::length(e->ai->velocity()) > 0.5f;
        return k;
    }
};

// The same agents on Detour alone with the crowd settings the engine uses, and their limbs as
// kinematic bodies in a bare Bullet world with the floor.
class Bare {
  public:
    Bare(const NavMesh& mesh, int n) : crowd_(dtAllocCrowd()), n_(n), shapes_(limbs()) {
        crowd_->init(128, 0.5f, mesh.detour());
        dtCrowdAgentParams p{};
        p.radius = 0.4f;
        p.height = 1.9f;
        p.maxAcceleration = 5;
        p.maxSpeed = 5;
        p.collisionQueryRange = p.radius * 12;
        p.pathOptimizationRange = p.radius * 30;
        p.separationWeight = 2;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        for (int i = 0; i < n; ++i) {
            vec3 pos = mesh.nearestPoint(enemyStart(i), vec3(1, 2, 1)).value_or(enemyStart(i));
            crowd_->addAgent(&pos.x, &p);
        }
        world_.setGravity(btVector3(0, -9.81f, 0));
        floor_ = std::make_unique<btRigidBody>(0, nullptr, &floorShape_);
        floor_->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world_.addRigidBody(floor_.get());
        for (int i = 0; i < n; ++i)
            for (auto& limb : shapes_) {
                auto b = std::make_unique<btRigidBody>(0, nullptr, limb.shape.get());
                b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                b->setActivationState(DISABLE_DEACTIVATION);
                world_.addRigidBody(b.get());
                bodies_.push_back(std::move(b));
            }
    }
    ~Bare() {
        for (auto& b : bodies_) world_.removeRigidBody(b.get());
        world_.removeRigidBody(floor_.get());
        dtFreeCrowd(crowd_);
    }
    void step() {
        if (frame_ % kRetargetFrames == 0) retarget(playerAt(frame_));
        ++frame_;
        crowd_->update(kFrameTime, nullptr);
        for (elapsed_ += kFrameTime; elapsed_ >= kTick; elapsed_ -= kTick) {
            for (int i = 0; i < n_; ++i) {
                const float* at = crowd_->getAgent(i)->npos;
                for (size_t k = 0; k < shapes_.size(); ++k) {
                    const vec3 p = vec3(at[0], at[1], at[2]) + shapes_[k].offset;
                    bodies_[size_t(i) * shapes_.size() + k]->setWorldTransform(
                        btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
                }
            }
            world_.stepSimulation(kTick, 0, kTick);
        }
    }

  private:
    void retarget(vec3 target) {
        const vec3 reach{2, 4, 2};
        vec3 onMesh = target;
        dtPolyRef ref = 0;
        crowd_->getNavMeshQuery()->findNearestPoly(&target.x, &reach.x, crowd_->getFilter(0), &ref,
                                                   &onMesh.x);
        if (ref)
            for (int i = 0; i < n_; ++i) crowd_->requestMoveTarget(i, ref, &onMesh.x);
    }

    dtCrowd* crowd_;
    int n_;
    int frame_ = 0;
    float elapsed_ = 0;
    std::vector<Limb> shapes_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    tbbench::BareBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    btBoxShape floorShape_{btVector3(80, 0.5f, 80)};
    std::unique_ptr<btRigidBody> floor_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

void EnemiesChasing(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        Game game(n);
        const NavMesh* mesh = game.engine.system<NavMeshSystem>().mesh();
        if (!mesh) return state.SkipWithError("no navigation mesh");
        Bare bare(*mesh, n);
        for (int i = 0; i < 120; ++i) bare.step();
        constexpr int kBatch = 60;
        tbbench::timeAgainstReference([&] { game.step(); }, [&] { bare.step(); }, 10, kBatch).report(state);
        state.counters["chasing"] = game.chasing();
    }
}
BENCHMARK(EnemiesChasing)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
