/*
 * Plays scripted touches into the engine's touch input, and writes recorded ones out as a
 * scenario. applyTouch works out one position from the step, the interface or the last place of
 * the same touch id, remembers it for later steps and pushes the event.
 * ScenarioRecorder::toScenario goes the other way and produces the keys that readScenarioPlan
 * accepts, so a recorded session can be run again.
 */
#include "platform/sim/ScenarioTouches.h"

#include "platform/sim/ScenarioRunner.h"
#include "platform/ui/RectTransform.h"

namespace tb {

namespace {
// Where each scripted touch is, so "by" and a bare "up" or "cancel" know their starting point.
struct TouchPositions {
    std::map<int, vec2> at;
};

// The words must match those readTouch accepts, or a recorded scenario would not load.
const char* phaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Down:
            return "down";
        case TouchPhase::Move:
            return "move";
        case TouchPhase::Up:
            return "up";
        case TouchPhase::Cancel:
            return "cancel";
    }
    return "up";
}
}  // namespace

void applyTouch(Engine& engine, const TouchStep& touch, const std::string& where) {
    auto fail = [&](const std::string& m) { throw ScenarioError(where + ": " + m); };
    // Kept as an extension of the engine, so positions last from one step to the next and separate
    // engines do not share them.
    auto& positions = engine.extension<TouchPositions>().at;
    auto known = positions.find(touch.id);
    vec2 p = known != positions.end() ? known->second : vec2(0);
    switch (touch.from) {
        case TouchStep::From::Pos:
            p = touch.point;
            break;
        case TouchStep::From::By:
            // An offset needs a remembered position: a touch at (100, 200) moved by (0, -50) goes
            // to (100, 150) and that becomes its new start.
            if (known == positions.end())
                fail("touch " + std::to_string(touch.id) + " is not down: \"by\" has no start");
            p += touch.point;
            break;
        case TouchStep::From::At: {
            SelectorTarget t = resolveSelector(engine, touch.at);
            if (!t.object) fail("no object for selector \"" + touch.at + "\"");
            auto* rect = t.object->getComponent<RectTransform>();
            if (!rect) fail("object \"" + t.object->path() + "\" is not an interface element");
            // The centre is taken when the step runs, so it follows the element's layout at that
            // frame; later movement of the element does not move the touch.
            p = rect->centre();
            break;
        }
        case TouchStep::From::Stays:
            if (touch.phase == TouchPhase::Down && known == positions.end())
                fail("a touch down needs \"pos\" or \"at\"");
            break;
    }
    // Once lifted or cancelled, the id is forgotten, so a later "by" with it fails until a step
    // gives it a place again. A down or move stores its position for the next step.
    if (touch.phase == TouchPhase::Up || touch.phase == TouchPhase::Cancel)
        positions.erase(touch.id);
    else
        positions[touch.id] = p;
    engine.system<TouchInput>().push(touch.id, touch.phase, p);
}

json ScenarioRecorder::toScenario(int scene, int frames, float frameTime) const {
    json steps = json::array();
    for (auto& r : touches_) {
        json s = json::object();
        s["frame"] = r.frame;
        s["touch"] = phaseName(r.touch.phase);
        s["id"] = r.touch.id;
        // Positions are written as plain coordinates, so replaying them needs neither an earlier
        // step nor an interface element.
        s["pos"] = json::array({r.touch.position.x, r.touch.position.y});
        steps.push_back(std::move(s));
    }
    // Optional: a session may start in a menu, before the level with the player loads.
    json dump = json::array();
    // Adds one periodic dump for each of the two fields, so a replay prints the player's path and
    // rotation for comparison.
    for (const char* field : {"position", "eulerAngles"})
        dump.push_back({{"every", kDumpEvery},
                        {"object", "tag:Player"},
                        {"component", "Transform"},
                        {"field", field},
                        {"optional", true}});
    json sc = json::object();
    sc["scene"] = scene;
    sc["frameTime"] = frameTime;
    sc["frames"] = frames;
    sc["seed"] = 0;
    sc["steps"] = std::move(steps);
    sc["dump"] = std::move(dump);
    return sc;
}

}  // namespace tb
