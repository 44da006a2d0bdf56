// Slicing a 10,000-triangle sphere: the cost of one blade cut on a detailed prop, against a
// plain plane split of the same sphere written here (classify the vertices, split the
// triangles that cross, no caps and no welding of the cut edges).
#include <benchmark/benchmark.h>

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

// Each vertex goes to the part on its side; each crossing edge gets a new vertex in both parts.
Split referenceSplit(const Mesh& m, vec3 point, vec3 normal) {
    const vec3 n = glm::normalize(normal);
    const size_t count = m.positions.size();
    Split out;
    SplitPart* parts[2] = {&out.lower, &out.upper};
    for (SplitPart* p : parts) {
        p->positions.reserve(count);
        p->normals.reserve(count);
        p->uvs.reserve(count);
        p->indices.reserve(m.submeshes[0].size());
    }
    std::vector<float> d(count);
    std::vector<uint8_t> side(count);
    std::vector<uint32_t> index(count);  // in its part
    for (size_t i = 0; i < count; ++i) {
        d[i] = glm::dot(n, m.positions[i] - point);
        side[i] = d[i] >= 0;
        SplitPart& p = *parts[side[i]];
        index[i] = uint32_t(p.positions.size());
        p.positions.push_back(m.positions[i]);
        p.normals.push_back(m.normals[i]);
        p.uvs.push_back(m.uvs[i]);
    }
    auto cut = [&](SplitPart& p, uint32_t i, uint32_t j) {
        float t = d[i] / (d[i] - d[j]);
        p.positions.push_back(glm::mix(m.positions[i], m.positions[j], t));
        p.normals.push_back(glm::normalize(glm::mix(m.normals[i], m.normals[j], t)));
        p.uvs.push_back(glm::mix(m.uvs[i], m.uvs[j], t));
        return uint32_t(p.positions.size() - 1);
    };
    const auto& idx = m.submeshes[0];
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const uint32_t v[3] = {idx[t], idx[t + 1], idx[t + 2]};
        const int s[3] = {side[v[0]], side[v[1]], side[v[2]]};
        if (s[0] == s[1] && s[1] == s[2]) {
            parts[s[0]]->indices.insert(parts[s[0]]->indices.end(), {index[v[0]], index[v[1]], index[v[2]]});
            continue;
        }
        // The vertex alone on its side, and the other two in winding order after it.
        const int k = s[0] != s[1] && s[0] != s[2] ? 0 : s[1] != s[0] && s[1] != s[2] ? 1 : 2;
        const uint32_t l = v[k], a = v[(k + 1) % 3], b = v[(k + 2) % 3];
        SplitPart& lone = *parts[s[k]];
        SplitPart& other = *parts[1 - s[k]];
        lone.indices.insert(lone.indices.end(), {index[l], cut(lone, l, a), cut(lone, l, b)});
        const uint32_t ca = cut(other, l, a), cb = cut(other, l, b);
        other.indices.insert(other.indices.end(), {ca, index[a], index[b], ca, index[b], cb});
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
