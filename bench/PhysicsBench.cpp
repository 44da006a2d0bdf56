#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace {

using namespace tb;

// A floor with a grid of pillars, the level the bodies fall onto.
void buildLevel(Engine& e) {
    GameObject* floor = e.createObject("Floor");
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->size = {60, 1, 60};
    for (int i = 0; i < 36; ++i) {
        GameObject* p = e.createObject("Pillar");
        p->transform().setPosition({float(i % 6) * 8 - 20, 2, float(i / 6) * 8 - 20});
        p->addComponent<BoxCollider>()->size = {1, 4, 1};
    }
}

void BM_StepWith200Bodies(benchmark::State& state) {
    Engine e;
    buildLevel(e);
    for (int i = 0; i < 200; ++i) {
        GameObject* go = e.createObject("Body");
        go->transform().setPosition({float(i % 10) * 2 - 10, 1 + float(i / 10) * 1.2f, float(i % 7) - 3});
        if (i % 2)
            go->addComponent<BoxCollider>();
        else
            go->addComponent<SphereCollider>();
        go->addComponent<Rigidbody>();
    }
    for (int i = 0; i < 50; ++i) e.frame(Time::fixedDeltaTime);  // let the pile settle into contacts
    for (auto _ : state) e.frame(Time::fixedDeltaTime);
}
BENCHMARK(BM_StepWith200Bodies)->Unit(benchmark::kMicrosecond);

void BM_1000RayCasts(benchmark::State& state) {
    Engine e;
    buildLevel(e);
    PhysicsWorld& w = e.system<PhysicsWorld>();
    e.frame(Time::fixedDeltaTime);
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < 1000; ++i) {
            float a = float(i) * 0.00628f;
            hits += w.raycast({0, 1, 0}, {std::cos(a), -0.05f, std::sin(a)}, 50).has_value();
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_1000RayCasts)->Unit(benchmark::kMicrosecond);

}  // namespace
