#pragma once
// Scripted touches of scenarios, and the recorder that turns a play session's touches into a
// scenario that replays it.
#include <map>
#include <string>
#include <vector>

#include "platform/data/Registry.h"
#include "platform/ui/TouchInput.h"

namespace tb {

// Applies a {"touch": "down"|"move"|"up", "id": n, "at"|"pos"|"by": ...} step.
void applyTouch(Engine& engine, const json& step, const std::string& where);

class ScenarioRecorder {
  public:
    void record(int frame, const TouchEvent& e) { touches_.push_back({frame, e}); }
    // A scenario replaying the recorded touches on `scene` for `frames` frames at `frameTime`.
    json toScenario(int scene, int frames, float frameTime) const;

  private:
    struct Recorded {
        int frame;
        TouchEvent touch;
    };
    std::vector<Recorded> touches_;
};

}  // namespace tb
