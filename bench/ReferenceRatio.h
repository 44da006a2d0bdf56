#pragma once
// Times a project call against its bare-library reference in the same process. The two run in
// alternating batches, so a machine shared with other work slows both alike, and the median
// batch is reported: seconds per call of each and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tbbench {

struct RatioTiming {
    double project = 0, reference = 0;  // seconds per call
    double ratio() const { return reference > 0 ? project / reference : 0; }

    // Adds project_us, reference_us and ratio (project / reference) to the benchmark's line.
    void report(benchmark::State& state) const {
        state.counters["project_us"] = project * 1e6;
        state.counters["reference_us"] = reference * 1e6;
        state.counters["ratio"] = ratio();
    }
};

template <class Project, class Reference>
RatioTiming timeAgainstReference(Project&& project, Reference&& reference, int batches = 9,
                                 double batchSeconds = 0.01) {
    using Clock = std::chrono::steady_clock;
    auto perCall = [](auto& fn, int calls) {
        auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i) fn();
        return std::chrono::duration<double>(Clock::now() - t0).count() / calls;
    };
    // Calls per batch from a short trial of each, at least one.
    auto callsFor = [&](auto& fn) { return std::max(1, int(batchSeconds / std::max(perCall(fn, 3), 1e-9))); };
    const int projectCalls = callsFor(project), referenceCalls = callsFor(reference);
    std::vector<double> p, r;
    for (int b = 0; b < batches; ++b) {
        p.push_back(perCall(project, projectCalls));
        r.push_back(perCall(reference, referenceCalls));
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return {median(p), median(r)};
}

}  // namespace tbbench
