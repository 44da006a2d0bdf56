#pragma once
// A scenario file read and checked once before it runs: every key it may hold is checked for its
// type and range here, so the run itself reads no JSON but the values it hands to fields and methods.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/Registry.h"
#include "platform/sim/ScenarioTouches.h"

namespace tb {

// How deep values inside a scenario may nest (set values and call arguments are read recursively).
constexpr int kMaxScenarioDepth = 64;

struct ScenarioStep {
    enum class Kind { Set, Call, TimeScale, Touch };
    Kind kind = Kind::Set;
    int32_t frame = 0;
    size_t index = 0;                       // in the file's list
    std::string object, component, member;  // Set: the field, Call: the method
    const json* value = nullptr;            // Set: the value, Call: the arguments (none: no arguments)
    float timeScale = 1;
    TouchStep touch;
};

struct ScenarioDump {
    size_t index = 0;             // in the file's list
    int32_t every = 0;            // 0: on `frames` only
    std::vector<int32_t> frames;  // ascending, no repeats
    std::string object, component, field;
    bool optional = false;   // frames without the object print nothing
    std::string lineMiddle;  // the output line between its frame and its value
};

// Points into the scenario's JSON (set values, call arguments): keep the JSON while it is used.
struct ScenarioPlan {
    int32_t sceneIndex = -1;  // or, when negative, sceneFile
    std::string sceneFile;
    float frameTime = 1.0f / 60.0f;
    int32_t frames = 0;
    uint32_t seed = 0;
    std::vector<ScenarioStep> steps;  // by frame, in file order within a frame
    std::vector<ScenarioDump> dumps;  // in file order
};

// Throws ScenarioError "JSON-PATH: what is wrong".
ScenarioPlan readScenarioPlan(const json& scenario);

// A path that stays inside the data folder: relative, and no ".." that climbs out of it.
bool insideDataFolder(const std::string& key);

}  // namespace tb
