#include "platform/sim/ScenarioTouches.h"

#include "platform/sim/ScenarioRunner.h"
#include "platform/ui/RectTransform.h"

namespace tb {

namespace {
// Where each scripted touch is, so "by" and a bare "up" know their starting point.
struct TouchPositions {
    std::map<int, vec2> at;
};
}  // namespace

void applyTouch(Engine& engine, const json& s, const std::string& where) {
    auto fail = [&](const std::string& m) { throw ScenarioError(where + ": " + m); };
    if (!s["touch"].is_string()) fail("touch must be \"down\", \"move\" or \"up\"");
    std::string phaseName = s["touch"].get<std::string>();
    TouchPhase phase;
    if (phaseName == "down")
        phase = TouchPhase::Down;
    else if (phaseName == "move")
        phase = TouchPhase::Move;
    else if (phaseName == "up")
        phase = TouchPhase::Up;
    else
        fail("touch must be \"down\", \"move\" or \"up\"");
    if (!s.contains("id") || !s["id"].is_number_integer()) fail("a touch needs an integer \"id\"");
    int id = s["id"].get<int>();

    auto& positions = engine.extension<TouchPositions>().at;
    auto known = positions.find(id);
    vec2 p = known != positions.end() ? known->second : vec2(0);
    auto readVec2 = [&](const char* key) {
        const json& v = s[key];
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            fail(std::string("\"") + key + "\" must be [x, y] in pixels");
        return vec2(v[0].get<float>(), v[1].get<float>());
    };
    if (s.contains("pos")) {
        p = readVec2("pos");
    } else if (s.contains("by")) {
        if (known == positions.end())
            fail("touch " + std::to_string(id) + " is not down: \"by\" has no start");
        p += readVec2("by");
    } else if (s.contains("at")) {
        if (!s["at"].is_string()) fail("\"at\" must be a selector");
        SelectorTarget t = resolveSelector(engine, s["at"].get<std::string>());
        if (!t.object) fail("no object for selector \"" + s["at"].get<std::string>() + "\"");
        auto* rect = t.object->getComponent<RectTransform>();
        if (!rect) fail("object \"" + t.object->path() + "\" is not an interface element");
        p = rect->centre();
    } else if (phase == TouchPhase::Down && known == positions.end()) {
        fail("a touch down needs \"pos\" or \"at\"");
    }
    if (phase == TouchPhase::Up)
        positions.erase(id);
    else
        positions[id] = p;
    engine.system<TouchInput>().push(id, phase, p);
}

json ScenarioRecorder::toScenario(int scene, int frames, float frameTime) const {
    json steps = json::array();
    for (auto& r : touches_) {
        json s = json::object();
        s["frame"] = r.frame;
        s["touch"] = r.touch.phase == TouchPhase::Down   ? "down"
                     : r.touch.phase == TouchPhase::Move ? "move"
                                                         : "up";
        s["id"] = r.touch.id;
        s["pos"] = json::array({r.touch.position.x, r.touch.position.y});
        steps.push_back(std::move(s));
    }
    json sc = json::object();
    sc["scene"] = scene;
    sc["frameTime"] = frameTime;
    sc["frames"] = frames;
    sc["seed"] = 0;
    sc["steps"] = std::move(steps);
    sc["dump"] = json::array();
    return sc;
}

}  // namespace tb
