// One engine frame with many components, each running a frame step and a waiting sequence.
#include <benchmark/benchmark.h>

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

}  // namespace
