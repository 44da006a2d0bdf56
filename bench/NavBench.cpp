// Navigation costs: baking a level-sized mesh, and one crowd update of many agents standing on
// the level's physics colliders, against a bare Detour crowd of the same agents on the same
// baked mesh.
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/nav/NavTestLevels.h"
#include "ReferenceRatio.h"
#include "platform/core/Engine.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshSystem.h"

namespace {

using namespace tb;

// An 80 x 80 m arena with a grid of 1.5 m pillars every 8 m and a few long walls.
navtest::Triangles arena() {
    navtest::Triangles l;
    l.box({-40, -1, -40}, {40, 0, 40});
    for (int x = -32; x <= 32; x += 8)
        for (int z = -32; z <= 32; z += 8) l.box({x - 0.75f, 0, z - 0.75f}, {x + 0.75f, 3, z + 0.75f});
    for (int i = -2; i <= 2; ++i) l.box({i * 14.0f - 0.3f, 0, -20}, {i * 14.0f + 0.3f, 2.5f, -6});
    return l;
}

void BakeArena(benchmark::State& state) {
    navtest::Triangles l = arena();
    for (auto _ : state) {
        NavBakeResult r = NavMeshBuilder::bake(l.vertices, l.indices);
        if (!r) state.SkipWithError(r.status.error.c_str());
        benchmark::DoNotOptimize(r.mesh.get());
    }
}
BENCHMARK(BakeArena)->Unit(benchmark::kMillisecond);

constexpr float kFrame = 1 / 60.f;
constexpr int kFramesPerCrossing = 1200;

vec3 startOf(int i) { return {-36 + (i % 10) * 2.5f, 0, -36 + (i / 10) * 2.5f}; }
// Everyone crosses the arena to the far corner and back, through the pillars and each other.
vec3 targetOf(int i, float side) { return {side * (30 - (i % 10) * 2.0f), 0, side * (30 - (i / 10) * 2.0f)}; }

// The same agents driven on Detour alone: the settings NavMeshSystem gives its crowd and
// agents, the same targets, one crowd update a frame and nothing else.
class BareCrowd {
  public:
    BareCrowd(const NavMesh& mesh, int agents) : crowd_(dtAllocCrowd()), agents_(agents) {
        crowd_->init(128, 0.5f, mesh.detour());
        dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
        avoid.adaptiveDivs = 5;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 2;
        crowd_->setObstacleAvoidanceParams(0, &avoid);
        dtCrowdAgentParams p{};
        p.radius = 0.5f;
        p.height = 2;
        p.maxAcceleration = 8;
        p.maxSpeed = 3.5f;
        p.collisionQueryRange = p.radius * 12;
        p.pathOptimizationRange = p.radius * 30;
        p.separationWeight = 2;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        for (int i = 0; i < agents; ++i) {
            vec3 pos = mesh.nearestPoint(startOf(i), vec3(1, 2, 1)).value_or(startOf(i));
            crowd_->addAgent(&pos.x, &p);
        }
        sendAll();
    }
    ~BareCrowd() { dtFreeCrowd(crowd_); }

    void frame() {
        crowd_->update(kFrame, nullptr);
        if (++frame_ % kFramesPerCrossing == 0) {
            side_ = -side_;
            sendAll();
        }
    }
    int walking() const {
        int n = 0;
        for (int i = 0; i < agents_; ++i) n += crowd_->getAgent(i)->state == DT_CROWDAGENT_STATE_WALKING;
        return n;
    }

  private:
    void sendAll() {
        const vec3 reach{2, 4, 2};
        for (int i = 0; i < agents_; ++i) {
            vec3 target = targetOf(i, side_), onMesh = target;
            dtPolyRef ref = 0;
            crowd_->getNavMeshQuery()->findNearestPoly(&target.x, &reach.x, crowd_->getFilter(0), &ref,
                                                       &onMesh.x);
            if (ref) crowd_->requestMoveTarget(i, ref, &onMesh.x);
        }
    }

    dtCrowd* crowd_;
    int agents_;
    int frame_ = 0;
    float side_ = 1;
};

// A physics world with the arena's colliders, the mesh baked from the same boxes, and n agents
// crossing it.
struct CrowdScene {
    Engine engine;
    NavMeshSystem& nav = engine.system<NavMeshSystem>();
    std::vector<NavMeshAgent*> agents;
    int frames = 0;
    float side = 1;

    explicit CrowdScene(int n) {
        navtest::Triangles l = arena();
        navtest::addColliders(engine, l);  // the agents' ground probes hit real geometry
        if (!nav.bake(l.vertices, l.indices, {}).ok()) return;
        for (int i = 0; i < n; ++i) {
            GameObject* go = engine.createObject("Agent");
            go->transform().setPosition(startOf(i));
            agents.push_back(go->addComponent<NavMeshAgent>());
        }
        sendAll();
    }
    void sendAll() {
        for (size_t i = 0; i < agents.size(); ++i) agents[i]->setDestination(targetOf(int(i), side));
    }
    void frame() {
        nav.update(kFrame);
        if (++frames % kFramesPerCrossing == 0) {
            side = -side;
            sendAll();
        }
    }
};

// Both crowds from their first frame over a crossing there and back, in alternating batches
// of a second of game time, so each batch pair covers the same stretch of the walk.
void CrowdUpdateAgainstBareDetour(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        CrowdScene scene(n);
        if (!scene.nav.mesh()) return state.SkipWithError(scene.nav.status().error.c_str());
        BareCrowd bare(*scene.nav.mesh(), n);
        constexpr int kBatch = 60;
        tbbench::timeAgainstReference([&] { scene.frame(); }, [&] { bare.frame(); },
                                      2 * kFramesPerCrossing / kBatch, kBatch)
            .report(state);
        state.counters["onMesh"] = scene.nav.agentsOnMesh();
        state.counters["bareWalking"] = bare.walking();
    }
}
BENCHMARK(CrowdUpdateAgainstBareDetour)->Arg(50)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
