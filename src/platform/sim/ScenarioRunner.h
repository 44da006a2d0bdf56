#pragma once
// Runs a scenario headless: loads a scene, runs a fixed number of frames at a fixed frame time
// with a fixed seed, applies scripted steps (set fields, call methods, time scale, touches) and
// writes the requested dumps as JSON lines. The format is documented in docs/scenarios.md.
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "platform/data/Registry.h"

namespace tb {

// A scenario at fault: a key of the wrong type or range, or a step or dump that names something
// that does not exist or gives a value of the wrong type.
class ScenarioError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ScenarioOptions {
    std::string dataRoot;       // empty: the default data folder
    std::string persistentDir;  // empty: the default persistent data folder
    // Runs once the engine exists, before the scene loads (to give it a renderer, say).
    std::function<void(Engine&)> prepare;
    // Runs after every frame, with the frame's number from 1 (to take screenshots, say).
    std::function<void(Engine&, int frame)> afterFrame;
};

// Exit statuses: 1 a bad command line; 2 the scenario is at fault (it cannot be read, is not valid
// JSON, has a wrong key, or a step or dump names something that does not exist); 3 the game data
// did not load.
enum ScenarioExit { kScenarioOk = 0, kScenarioUsage = 1, kScenarioStepError = 2, kScenarioDataError = 3 };

// Runs the scenario file and returns the process exit status; dumps go to `out`, errors to `err`.
int runScenarioFile(const std::string& scenarioPath, const ScenarioOptions& options, std::ostream& out,
                    std::ostream& err);
int runScenario(const json& scenario, const std::string& name, const ScenarioOptions& options,
                std::ostream& out, std::ostream& err);

// What a dump of that field shows, read now from a running engine (the page's test hook reads the
// live game this way); throws ScenarioError for a selector, component or field that is not there.
json readScenarioField(Engine& engine, const std::string& selector, const std::string& component,
                       const std::string& field);

// Object selectors: "tag:T", "type:C", a name path "Canvas/JumpButton",
// "ref:SELECTOR/Component.field" (what that reference field points to) or
// "ref:SELECTOR/Component.field[i]" (element i of a list of references). Nothing for a selector
// that names nothing, or nests "ref:" deeper than kMaxSelectorDepth.
struct SelectorTarget {
    GameObject* object = nullptr;
    Record* record = nullptr;
    explicit operator bool() const { return object || record; }
};
SelectorTarget resolveSelector(Engine& engine, const std::string& selector);

}  // namespace tb
