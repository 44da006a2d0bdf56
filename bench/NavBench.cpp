// Navigation costs: baking a level-sized mesh, and one crowd update of many agents.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/nav/NavTestLevels.h"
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

void CrowdUpdate(benchmark::State& state) {
    Engine engine;
    NavMeshSystem& nav = engine.system<NavMeshSystem>();
    navtest::Triangles l = arena();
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
