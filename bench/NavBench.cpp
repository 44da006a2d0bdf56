// Navigation costs: baking a level-sized mesh, and one crowd update of many agents.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshSystem.h"

namespace {

using namespace tb;

struct Level {
    std::vector<vec3> vertices;
    std::vector<int> indices;
    void box(vec3 lo, vec3 hi) {
        int b = int(vertices.size());
        for (int i = 0; i < 8; ++i)
            vertices.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        const int quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        for (auto& q : quads)
            for (int t : {q[0], q[1], q[2], q[0], q[2], q[3]}) indices.push_back(b + t);
    }
};

// An 80 x 80 m arena with a grid of 1.5 m pillars every 8 m and a few long walls.
Level arena() {
    Level l;
    l.box({-40, -1, -40}, {40, 0, 40});
    for (int x = -32; x <= 32; x += 8)
        for (int z = -32; z <= 32; z += 8) l.box({x - 0.75f, 0, z - 0.75f}, {x + 0.75f, 3, z + 0.75f});
    for (int i = -2; i <= 2; ++i) l.box({i * 14.0f - 0.3f, 0, -20}, {i * 14.0f + 0.3f, 2.5f, -6});
    return l;
}

void BakeArena(benchmark::State& state) {
    Level l = arena();
    for (auto _ : state) {
        NavBakeResult r = NavMeshBuilder::bake(l.vertices, l.indices);
        if (!r) state.SkipWithError(r.status.error.c_str());
        benchmark::DoNotOptimize(r.mesh.get());
    }
}
BENCHMARK(BakeArena)->Unit(benchmark::kMillisecond);

void CrowdUpdate(benchmark::State& state) {
    Engine engine;
    NavMeshSystem& nav = engine.system<NavMeshSystem>();
    Level l = arena();
    if (!nav.bake(l.vertices, l.indices, {}).ok()) {
        state.SkipWithError(nav.status().error.c_str());
        return;
    }
    const int n = int(state.range(0));
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < n; ++i) {
        GameObject* go = engine.createObject("Agent");
        go->transform().setPosition({-36 + (i % 10) * 2.5f, 0, -36 + (i / 10) * 2.5f});
        agents.push_back(go->addComponent<NavMeshAgent>());
    }
    // Everyone crosses the arena to the far corner and back, through the pillars and each other.
    auto sendAll = [&](float side) {
        for (int i = 0; i < n; ++i)
            agents[i]->SetDestination({side * (30 - (i % 10) * 2.0f), 0, side * (30 - (i / 10) * 2.0f)});
    };
    float side = 1;
    sendAll(side);
    int frame = 0;
    for (auto _ : state) {
        nav.update(1 / 60.f);
        if (++frame % 1200 == 0) sendAll(side = -side);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["onMesh"] = nav.agentsOnMesh();
}
BENCHMARK(CrowdUpdate)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
