// Slicing a 10,000-triangle sphere: the cost of one blade cut on a detailed prop, against a
// plain plane split of the same sphere written here (classify the vertices, split the
// triangles that cross, no caps and no welding of the cut edges).
#include <benchmark/benchmark.h>

#include <limits>

#include "ReferenceRatio.h"
#include "input/AllocationCounter.h"
#include "platform/geometry/MeshSlicer.h"
#include "platform/geometry/Primitives.h"

namespace {

using namespace tb;

// A plane slightly off the centre and tilted, so no vertex lies on it by symmetry.
constexpr vec3 kPoint{0.05f, -0.1f, 0.02f}, kNormal{0.2f, 1, -0.4f};

struct SplitPart {
    std::vector<vec3> positions, normals;
    std::vector<vec2> uvs;
    std::vector<uint32_t> indices;
};
struct Split {
    SplitPart upper, lower;
};

Split referenceSplit(const Mesh& m, vec3 point, vec3 normal) {
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    const vec3 n = glm::normalize(normal);
    const size_t count = m.positions.size();
    std::vector<float> d(count);
    for (size_t i = 0; i < count; ++i) d[i] = glm::dot(n, m.positions[i] - point);
    Split out;
    SplitPart* parts[2] = {&out.lower, &out.upper};
    std::vector<uint32_t> remap[2] = {std::vector<uint32_t>(count, kNone),
                                      std::vector<uint32_t>(count, kNone)};
    for (SplitPart* p : parts) {
        p->positions.reserve(count);
        p->normals.reserve(count);
        p->uvs.reserve(count);
        p->indices.reserve(m.submeshes[0].size());
    }
    auto add = [](SplitPart& p, vec3 pos, vec3 nrm, vec2 uv) {
        p.positions.push_back(pos);
        p.normals.push_back(nrm);
        p.uvs.push_back(uv);
        return uint32_t(p.positions.size() - 1);
    };
    auto vertex = [&](int side, uint32_t i) {
        uint32_t& r = remap[side][i];
        if (r == kNone) r = add(*parts[side], m.positions[i], m.normals[i], m.uvs[i]);
        return r;
    };
    auto cut = [&](int side, uint32_t i, uint32_t j) {
        float t = d[i] / (d[i] - d[j]);
        return add(*parts[side], glm::mix(m.positions[i], m.positions[j], t),
                   glm::normalize(glm::mix(m.normals[i], m.normals[j], t)), glm::mix(m.uvs[i], m.uvs[j], t));
    };
    const auto& idx = m.submeshes[0];
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        uint32_t v[3] = {idx[t], idx[t + 1], idx[t + 2]};
        int s[3] = {d[v[0]] >= 0, d[v[1]] >= 0, d[v[2]] >= 0};
        if (s[0] == s[1] && s[1] == s[2]) {
            for (uint32_t i : v) parts[s[0]]->indices.push_back(vertex(s[0], i));
            continue;
        }
        // The vertex alone on its side, and the other two in winding order after it.
        int k = s[0] != s[1] && s[0] != s[2] ? 0 : s[1] != s[0] && s[1] != s[2] ? 1 : 2;
        uint32_t l = v[k], a = v[(k + 1) % 3], b = v[(k + 2) % 3];
        int lone = s[k], other = 1 - lone;
        SplitPart& pl = *parts[lone];
        SplitPart& po = *parts[other];
        pl.indices.insert(pl.indices.end(), {vertex(lone, l), cut(lone, l, a), cut(lone, l, b)});
        uint32_t ca = cut(other, l, a), cb = cut(other, l, b), va = vertex(other, a), vb = vertex(other, b);
        po.indices.insert(po.indices.end(), {ca, va, vb, ca, vb, cb});
    }
    return out;
}

void SliceSphere10kTriangles(benchmark::State& state) {
    const Mesh sphere = primitives::sphere(1, 100, 51);
    benchmark::DoNotOptimize(MeshSlicer::slice(sphere, kPoint, kNormal));  // warm-up
    int64_t allocations = 0;
    for (auto _ : state) {
        tbtest::AllocationCount count;
        auto r = MeshSlicer::slice(sphere, kPoint, kNormal);
        benchmark::DoNotOptimize(r);
        allocations = count.allocations();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(sphere.triangleCount()));
    state.counters["allocs_per_cut"] = double(allocations);
    tbbench::timeAgainstReference(
        [&] { benchmark::DoNotOptimize(MeshSlicer::slice(sphere, kPoint, kNormal)); },
        [&] { benchmark::DoNotOptimize(referenceSplit(sphere, kPoint, kNormal)); })
        .report(state);
}
BENCHMARK(SliceSphere10kTriangles)->Unit(benchmark::kMillisecond);

void ReferenceSplitSphere10kTriangles(benchmark::State& state) {
    const Mesh sphere = primitives::sphere(1, 100, 51);
    for (auto _ : state) benchmark::DoNotOptimize(referenceSplit(sphere, kPoint, kNormal));
}
BENCHMARK(ReferenceSplitSphere10kTriangles)->Unit(benchmark::kMillisecond);

// A plane that misses: the early-out every swing pays for objects it does not cut. Its
// reference is the first step of the plain split, one pass over the vertices finding them
// all on one side.
void SliceSphereMiss(benchmark::State& state) {
    const Mesh sphere = primitives::sphere(1, 100, 51);
    const vec3 point{0, 2, 0};
    for (auto _ : state) benchmark::DoNotOptimize(MeshSlicer::slice(sphere, point, kUp));
    auto allOnOneSide = [&] {
        bool above = false, below = false;
        for (vec3 p : sphere.positions) {
            float d = glm::dot(kUp, p - point);
            above |= d > 0;
            below |= d < 0;
        }
        return !(above && below);
    };
    tbbench::timeAgainstReference([&] { benchmark::DoNotOptimize(MeshSlicer::slice(sphere, point, kUp)); },
                                  [&] { benchmark::DoNotOptimize(allOnOneSide()); })
        .report(state);
}
BENCHMARK(SliceSphereMiss)->Unit(benchmark::kMicrosecond);

}  // namespace
