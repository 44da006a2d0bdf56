#pragma once
// Scripted touches of scenarios, and the recorder that turns a play session's touches into a
// scenario that replays it.
#include <map>
#include <string>
#include <vector>

#include "platform/data/Registry.h"
#include "platform/ui/TouchInput.h"

namespace tb {

// A {"touch": "down"|"move"|"up"|"cancel", "id": n, "at"|"pos"|"by": ...} step, read once before the run.
struct TouchStep {
    enum class From { Stays, Pos, By, At };
    TouchPhase phase = TouchPhase::Down;
    int id = 0;
    From from = From::Stays;
    vec2 point{0};   // Pos: the screen point, By: the offset; pixels
    std::string at;  // At: a selector of an interface element
};

void applyTouch(Engine& engine, const TouchStep& touch, const std::string& where);

class ScenarioRecorder {
  public:
    static constexpr int kDumpEvery = 30;  // frames between the replay's dumps of the player

    void record(int frame, const TouchEvent& e) { touches_.push_back({frame, e}); }
    // A scenario replaying the recorded touches on `scene` for `frames` frames at `frameTime`,
    // dumping the player's position and rotation every kDumpEvery frames while there is one.
    json toScenario(int scene, int frames, float frameTime) const;

  private:
    struct Recorded {
        int frame;
        TouchEvent touch;
    };
    std::vector<Recorded> touches_;
};

}  // namespace tb
