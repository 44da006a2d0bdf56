// One engine frame with many components, each running a frame step and a waiting sequence; and one
// where most components (colliders, renderers, data holders) have no frame step, against a plain
// loop over the few that have one.
#include <benchmark/benchmark.h>

#include <vector>

#include "ReferenceRatio.h"
#include "platform/core/Engine.h"

namespace {

using namespace tb;

class Ticker : public Component {
  public:
    float acc = 0;
    void onSceneStart() override { startSequence(Wait()); }
    void onFrame() override { acc += engine().time.deltaTime; }
    Sequence Wait() {
        for (;;) co_await WaitSeconds{0.5f};
    }
};

void FrameWithComponentsAndSequences(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < state.range(0); ++i) engine.createObject("T")->addComponent<Ticker>();
    engine.frame(1 / 60.f);
    for (auto _ : state) engine.frame(1 / 60.f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FrameWithComponentsAndSequences)->Arg(1000);

class Stepper : public Component {
  public:
    float acc = 0;
    void onFrame() override { acc += engine().time.deltaTime; }
};
class Quiet : public Component {
  public:
    float value = 0;
};

// range(0) components, one in ten with a frame step, each on its own object. The reference calls
// the same onFrame of the same objects, through the base class, from a plain vector.
void FrameWhereFewComponentsStep(benchmark::State& state) {
    Engine engine;
    std::vector<Component*> stepping;
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* go = engine.createObject("C");
        if (i % 10 == 0)
            stepping.push_back(go->addComponent<Stepper>());
        else
            go->addComponent<Quiet>();
    }
    engine.frame(1 / 60.f);
    auto project = [&] { engine.frame(1 / 60.f); };
    auto reference = [&] {
        for (Component* c : stepping) c->onFrame();
        benchmark::ClobberMemory();
    };
    tbbench::RatioTiming timing;
    for (auto _ : state) timing = tbbench::timeAgainstReference(project, reference);
    timing.report(state);
    state.counters["stepping"] = double(stepping.size());
}
BENCHMARK(FrameWhereFewComponentsStep)->Arg(1000)->Arg(10000)->Iterations(3);

}  // namespace
