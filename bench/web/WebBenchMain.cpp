// The browser side of WebPageBench: the crowded level of CrowdedLevel in WebAssembly, driven from
// its page (index.html beside it) by the benchmark's DevTools script. The scene is built and warmed
// up once; frames are then run in batches on request, so the page's batches can alternate with the
// native reference's.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CrowdedLevel.h"

namespace {

std::unique_ptr<tbbench::CrowdedLevel> level;
std::string reply;  // the last call's answer, valid until the next call

const char* answer(const nlohmann::json& j) {
    reply = j.dump();
    return reply.c_str();
}

double heapBytes() {
    return EM_ASM_DOUBLE({ return HEAP8.length; });
}
// How much of that is in use: static data, the stack and malloc's heap lie below sbrk's end.
double heapTop() { return double(reinterpret_cast<uintptr_t>(sbrk(0))); }

}  // namespace

extern "C" {

// Builds the level with `enemies` and runs its warm-up: {"living", "dead", "props", "setup_ms",
// "heap"}, or {"error": why}.
EMSCRIPTEN_KEEPALIVE const char* tb_bench_start(int enemies) {
    try {
        const double t0 = emscripten_get_now();
        level.reset();
        level = std::make_unique<tbbench::CrowdedLevel>(enemies);
        return answer({{"living", level->livingEnemies()},
                       {"dead", level->deadEnemies()},
                       {"props", level->looseProps()},
                       {"setup_ms", emscripten_get_now() - t0},
                       {"heap", heapBytes()}});
    } catch (const std::exception& e) {
        return answer({{"error", e.what()}});
    }
}

// Runs `frames` frames: {"ms": [each frame's time], "heap", "heap_top"}. The times are differences of one
// chain of clock readings, so they add up to the batch's whole time.
EMSCRIPTEN_KEEPALIVE const char* tb_bench_frames(int frames) {
    if (!level) return answer({{"error", "tb_bench_start has not run"}});
    std::vector<double> at(size_t(std::max(frames, 0)) + 1);
    at[0] = emscripten_get_now();
    for (int i = 0; i < frames; ++i) {
        level->step(nullptr);
        at[size_t(i) + 1] = emscripten_get_now();
    }
    nlohmann::json ms = nlohmann::json::array();
    for (size_t i = 1; i < at.size(); ++i) ms.push_back(at[i] - at[i - 1]);
    return answer({{"ms", ms}, {"heap", heapBytes()}, {"heap_top", heapTop()}});
}

}  // extern "C"
