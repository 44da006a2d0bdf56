#pragma once
// Times a project call against its bare-library reference in the same process. The two run in
// alternating batches, so a machine shared with other work slows both alike; the figures are
// seconds per call over all batches of each, and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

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

// `callsPerBatch` 0 sizes each side's batches to about 10 ms; a count runs both sides the same
// number of calls a batch, for calls that advance a simulation which must stay in step.
template <class Project, class Reference>
RatioTiming timeAgainstReference(Project&& project, Reference&& reference, int batches = 9,
                                 int callsPerBatch = 0) {
    using Clock = std::chrono::steady_clock;
    auto seconds = [](auto& fn, int calls) {
        auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i) fn();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto callsFor = [&](auto& fn) {
        if (callsPerBatch > 0) return callsPerBatch;
        return std::max(1, int(0.01 / std::max(seconds(fn, 3) / 3, 1e-9)));
    };
    const int projectCalls = callsFor(project), referenceCalls = callsFor(reference);
    double p = 0, r = 0;
    for (int b = 0; b < batches; ++b) {
        p += seconds(project, projectCalls);
        r += seconds(reference, referenceCalls);
    }
    return {p / (double(batches) * projectCalls), r / (double(batches) * referenceCalls)};
}

}  // namespace tbbench
