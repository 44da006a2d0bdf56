// Slicing a 10,000-triangle sphere: the cost of one blade cut on a detailed prop.
#include <benchmark/benchmark.h>

#include "platform/geometry/MeshSlicer.h"
#include "platform/geometry/Primitives.h"

namespace {

using namespace tb;

// A plane slightly off the centre and tilted, so no vertex lies on it by symmetry.
void SliceSphere10kTriangles(benchmark::State& state) {
    const Mesh sphere = primitives::sphere(1, 100, 51);
    for (auto _ : state) {
        auto r = MeshSlicer::slice(sphere, {0.05f, -0.1f, 0.02f}, {0.2f, 1, -0.4f});
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(sphere.triangleCount()));
}
BENCHMARK(SliceSphere10kTriangles)->Unit(benchmark::kMillisecond);

// A plane that misses: the early-out every swing pays for objects it does not cut.
void SliceSphereMiss(benchmark::State& state) {
    const Mesh sphere = primitives::sphere(1, 100, 51);
    for (auto _ : state) benchmark::DoNotOptimize(MeshSlicer::slice(sphere, {0, 2, 0}, kUp));
}
BENCHMARK(SliceSphereMiss)->Unit(benchmark::kMicrosecond);

}  // namespace
