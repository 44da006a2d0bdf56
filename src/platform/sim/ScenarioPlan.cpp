/*
 * Turns a scenario's JSON into a ScenarioPlan or throws a ScenarioError that carries the JSON
 * pointer of the fault. readScenarioPlan first refuses documents nested too deep, then reads the
 * top-level keys and hands each list element to readStep or readDump, which build on the small
 * typed readers above them. Those readers take the value together with its pointer, so a message
 * names the exact spot. Steps come out sorted by frame and dump frames sorted without repeats, an
 * order the runner's forward-moving cursors depend on. Set values and call arguments are not
 * copied: the plan points into the caller's JSON.
 */
#include "platform/sim/ScenarioPlan.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <initializer_list>

#include "platform/core/Time.h"
#include "platform/sim/ScenarioRunner.h"
#include "platform/sim/Selector.h"

namespace tb {

namespace {

namespace fs = std::filesystem;

// An empty path means the whole document and is shown as "/".
[[noreturn]] void fail(const std::string& path, const std::string& message) {
    throw ScenarioError((path.empty() ? "/" : path) + ": " + message);
}

// The JSON pointer of a member or an element.
std::string at(const std::string& path, std::string_view key) {
    // Inside a JSON pointer "/" separates members and "~" starts an escape, so both are rewritten
    // in keys: key "a/b~c" under "/steps/0" gives "/steps/0/a~1b~0c".
    std::string p = path + '/';
    for (char c : key) {
        if (c == '~')
            p += "~0";
        else if (c == '/')
            p += "~1";
        else
            p += c;
    }
    return p;
}
std::string at(const std::string& path, size_t index) { return path + '/' + std::to_string(index); }

// Copying, dumping and reading values recurse: a document nested deeper than the limit is refused
// here, by a walk that does not recurse itself.
void checkDepth(const json& root) {
    // One open container on the walk. The vector of these takes the place of the call stack, so
    // the depth of the input cannot exhaust it.
    struct Level {
        const json* node;
        json::const_iterator next;
        size_t index;
    };
    // A lone number, string, boolean or null has no children to walk; readScenarioPlan refuses it
    // afterwards for not being an object.
    if (!root.is_structured()) return;
    std::vector<Level> stack{{&root, root.begin(), 0}};
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.node->end()) {
            stack.pop_back();
            continue;
        }
        // The iterator and the index move on before the child is pushed: push_back may reallocate
        // the vector and leave `top` dangling, so nothing may use `top` after it. It also means
        // the parent resumes at the next sibling once the child is popped.
        json::const_iterator child = top.next++;
        ++top.index;
        if (!child->is_structured()) continue;
        // The root counts as level 1 and scalars do not count. With the limit at 64, 64 containers
        // inside one another pass and the 65th is refused when it is met as a child.
        if (int(stack.size()) >= kMaxScenarioDepth) {
            // The pointer is put together here from the open levels, so a document that passes
            // pays nothing for it.
            std::string path;
            for (auto& level : stack)  // each level's current member is the one just passed
                path = level.node->is_object() ? at(path, std::prev(level.next).key())
                                               : at(path, level.index - 1);
            fail(path, "nested deeper than " + std::to_string(kMaxScenarioDepth) + " levels");
        }
        stack.push_back({&*child, child->begin(), 0});
    }
}

// Stops at the first key outside the list, so a misspelt optional key is an error instead of being
// silently ignored.
void expectOnly(const json& obj, std::initializer_list<std::string_view> keys, const std::string& path) {
    for (auto& [k, _] : obj.items())
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) fail(at(path, k), "unknown key");
}

// Accepts JSON integers within [lo, hi]; 3.0 is stored as a floating-point number and is refused.
// `hi` must not be negative, because it is compared as unsigned below.
int64_t readInteger(const json& v, const std::string& path, int64_t lo, int64_t hi) {
    bool ok = v.is_number_integer();
    int64_t x = 0;
    if (ok && v.is_number_unsigned()) {
        // Compared while still unsigned: 18446744073709551615 cast to int64_t first would turn
        // into -1 and slip into a range that allows negatives, such as a touch id's.
        ok = v.get<uint64_t>() <= uint64_t(hi);
        x = ok ? int64_t(v.get<uint64_t>()) : 0;
    } else if (ok) {
        x = v.get<int64_t>();
    }
    if (!ok || x < lo || x > hi)
        fail(path, "must be an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
    return x;
}

// A number within [lo, hi], checked as a double before it becomes a float.
float readFloat(const json& v, const std::string& path, double lo, double hi, const std::string& what) {
    // A value that is not a number becomes NAN, which fails both comparisons, so the negated test
    // below rejects a wrong type and a wrong range with one message. Written as d < lo || d > hi
    // it would let NAN through.
    double d = v.is_number() ? v.get<double>() : NAN;
    if (!(d >= lo && d <= hi)) fail(path, what);
    return float(d);
}

// The result refers to the string inside `obj`, so it lives no longer than that JSON. A missing or
// mistyped key is reported at the object's own path, with the key named in the message.
const std::string& readString(const json& obj, const char* key, const std::string& path) {
    if (!obj.contains(key) || !obj[key].is_string())
        fail(path, std::string("needs a string \"") + key + "\"");
    return obj[key].get_ref<const std::string&>();
}

// Checks the selector's form alone. Whether it names anything depends on the live scene and is
// settled when the step or dump runs.
const std::string& readSelector(const json& obj, const char* key, const std::string& path) {
    const std::string& s = readString(obj, key, path);
    if (std::string why = selectorProblem(s); !why.empty()) fail(at(path, key), why);
    return s;
}

vec2 readPoint(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() != 2) fail(path, "must be [x, y] in pixels");
    const std::string what = "must be a number of pixels within float range";
    return vec2(readFloat(v[0], at(path, 0), -FLT_MAX, FLT_MAX, what),
                readFloat(v[1], at(path, 1), -FLT_MAX, FLT_MAX, what));
}

// Reads the touch part of a step; readStep has already read "frame", which is listed here so that
// expectOnly lets it pass.
TouchStep readTouch(const json& s, const std::string& path) {
    expectOnly(s, {"frame", "touch", "id", "pos", "by", "at"}, path);
    TouchStep t;
    const std::string& phase = readString(s, "touch", path);
    if (phase == "down")
        t.phase = TouchPhase::Down;
    else if (phase == "move")
        t.phase = TouchPhase::Move;
    else if (phase == "up")
        t.phase = TouchPhase::Up;
    else if (phase == "cancel")
        t.phase = TouchPhase::Cancel;
    else
        fail(at(path, "touch"), "must be \"down\", \"move\", \"up\" or \"cancel\"");
    if (!s.contains("id")) fail(path, "a touch needs an integer \"id\"");
    t.id = int(readInteger(s["id"], at(path, "id"), INT32_MIN, INT32_MAX));
    // The three keys are rival ways to say where the touch is. With none of them `from` keeps its
    // default, and applyTouch works from the position it remembers for the id.
    int places = int(s.contains("pos")) + int(s.contains("by")) + int(s.contains("at"));
    if (places > 1) fail(path, "a touch takes one of \"pos\", \"by\" and \"at\"");
    if (s.contains("pos")) {
        t.from = TouchStep::From::Pos;
        t.point = readPoint(s["pos"], at(path, "pos"));
    } else if (s.contains("by")) {
        t.from = TouchStep::From::By;
        t.point = readPoint(s["by"], at(path, "by"));
    } else if (s.contains("at")) {
        // Tested ahead of readSelector so that a wrong type is reported at "/at" itself and not at
        // the enclosing step.
        if (!s["at"].is_string()) fail(at(path, "at"), "must be a selector");
        t.from = TouchStep::From::At;
        t.at = readSelector(s, "at", path);
    }
    return t;
}

// The object, component and member a set or call step names.
void readTarget(ScenarioStep& step, const json& s, const char* kind, const char* member,
                const std::string& path) {
    std::string p = at(path, kind);
    const json& t = s[kind];
    if (!t.is_object())
        fail(p, "must be an object with \"object\", \"component\" and \"" + std::string(member) + "\"");
    // `member` is "field" for a set and "method" for a call, so a call that gives a "field" is
    // refused as having an unknown key.
    expectOnly(t, {"object", "component", member}, p);
    step.object = readSelector(t, "object", p);
    step.component = readString(t, "component", p);
    step.member = readString(t, member, p);
}

ScenarioStep readStep(const json& s, size_t index) {
    std::string path = at("/steps", index);
    if (!s.is_object()) fail(path, "a step must be an object");
    ScenarioStep step;
    // The place in the file is kept because sorting moves the steps, while messages and JSON
    // pointers must still name the original position.
    step.index = index;
    if (!s.contains("frame")) fail(path, "needs an integer \"frame\"");
    step.frame = int32_t(readInteger(s["frame"], at(path, "frame"), 0, INT32_MAX));
    int kinds = 0;
    // Each key present adds 1, so a step with both "set" and "touch" counts 2 and is refused, as
    // is one with none.
    for (const char* k : {"set", "call", "timeScale", "touch"}) kinds += s.contains(k);
    if (kinds != 1) fail(path, "a step needs exactly one of set, call, timeScale, touch");
    if (s.contains("set")) {
        step.kind = ScenarioStep::Kind::Set;
        expectOnly(s, {"frame", "set", "value"}, path);
        readTarget(step, s, "set", "field", path);
        if (!s.contains("value")) fail(path, "a set step needs a \"value\"");
        // A pointer into the caller's JSON, whose type is checked when the step is applied, since
        // the field's type is not known here.
        step.value = &s["value"];
    } else if (s.contains("call")) {
        step.kind = ScenarioStep::Kind::Call;
        expectOnly(s, {"frame", "call", "args"}, path);
        readTarget(step, s, "call", "method", path);
        if (s.contains("args")) {
            if (!s["args"].is_array()) fail(at(path, "args"), "must be a list of arguments");
            // Without "args" the pointer stays null, and the runner passes an empty list instead.
            step.value = &s["args"];
        }
    } else if (s.contains("timeScale")) {
        step.kind = ScenarioStep::Kind::TimeScale;
        expectOnly(s, {"frame", "timeScale"}, path);
        step.timeScale = readFloat(s["timeScale"], at(path, "timeScale"), 0, Time::Scale::max,
                                   "must be a number from 0 to " + std::to_string(int(Time::Scale::max)));
    } else {
        step.kind = ScenarioStep::Kind::Touch;
        step.touch = readTouch(s, path);
    }
    return step;
}

ScenarioDump readDump(const json& d, size_t index) {
    std::string path = at("/dump", index);
    if (!d.is_object()) fail(path, "a dump must be an object");
    expectOnly(d, {"frames", "every", "object", "component", "field", "optional"}, path);
    ScenarioDump dump;
    dump.index = index;
    // The range starts at 1 because 0 stands for "not given" in the tests below, and because the
    // runner divides by this number.
    if (d.contains("every")) dump.every = int32_t(readInteger(d["every"], at(path, "every"), 1, INT32_MAX));
    if (d.contains("frames")) {
        std::string p = at(path, "frames");
        if (dump.every) fail(path, "give \"frames\" or \"every\", not both");
        if (!d["frames"].is_array()) fail(p, "must be a list of frames");
        for (size_t i = 0; i < d["frames"].size(); ++i)
            dump.frames.push_back(int32_t(readInteger(d["frames"][i], at(p, i), 0, INT32_MAX)));
        // The runner's cursor moves forward through this list once, so it must ascend; [30, 10,
        // 10] becomes [10, 30] and frame 10 is printed once.
        std::sort(dump.frames.begin(), dump.frames.end());
        dump.frames.erase(std::unique(dump.frames.begin(), dump.frames.end()), dump.frames.end());
    } else if (!dump.every) {
        fail(path, "needs \"frames\" (a list of frames) or \"every\" (a period in frames)");
    }
    dump.object = readSelector(d, "object", path);
    dump.component = readString(d, "component", path);
    dump.field = readString(d, "field", path);
    if (d.contains("optional")) {
        if (!d["optional"].is_boolean()) fail(at(path, "optional"), "must be true or false");
        dump.optional = d["optional"].get<bool>();
    }
    // Built once here because it is the same for each line of the dump. The names go through
    // json::dump so that quotes and backslashes in them come out escaped; the runner puts the
    // frame before this text and the value after it.
    dump.lineMiddle = ",\"object\":" + json(dump.object).dump() +
                      ",\"component\":" + json(dump.component).dump() +
                      ",\"field\":" + json(dump.field).dump() + ",\"value\":";
    return dump;
}

}  // namespace

// Works on the text of the path, so the file need not exist. "a/../b.json" normalises to "b.json"
// and passes; "a/../../b" becomes "../b" and is refused, and so is "a/..", which becomes "." and
// names the folder itself.
bool insideDataFolder(const std::string& key) {
    fs::path p(key);
    if (key.empty() || p.has_root_path()) return false;
    fs::path n = p.lexically_normal();
    return !n.empty() && *n.begin() != ".." && n != ".";
}

ScenarioPlan readScenarioPlan(const json& sc) {
    // Comes before everything else, so that no later reading or dumping meets a document beyond
    // the limit.
    checkDepth(sc);
    if (!sc.is_object()) fail("", "the scenario must be a JSON object");
    expectOnly(sc, {"scene", "frameTime", "frames", "seed", "steps", "dump"}, "");
    ScenarioPlan plan;
    if (!sc.contains("scene")) fail("", "needs a \"scene\": a build index or a scene file path");
    const json& scene = sc["scene"];
    if (scene.is_string()) {
        // sceneIndex keeps its default of -1, which is what makes loadScene use the file path.
        plan.sceneFile = scene.get<std::string>();
        if (!insideDataFolder(plan.sceneFile))
            fail("/scene", "\"" + plan.sceneFile + "\" is not a path inside the data folder");
    } else if (scene.is_number()) {
        // The branch takes every kind of number, so 1.5 or -1 gets readInteger's message with the
        // allowed range.
        plan.sceneIndex = int32_t(readInteger(scene, "/scene", 0, INT32_MAX));
    } else {
        fail("/scene", "must be a build index or a scene file path");
    }
    if (!sc.contains("frames")) fail("", "needs \"frames\": the number of frames to run");
    plan.frames = int32_t(readInteger(sc["frames"], "/frames", 0, INT32_MAX));
    // The lower bound is FLT_MIN, not 0: a positive double such as 1e-50 would pass a test against
    // 0 and then become a zero frame time as a float.
    if (sc.contains("frameTime"))
        plan.frameTime = readFloat(
            sc["frameTime"], "/frameTime", FLT_MIN, Time::maxFrameTime,
            "must be a number of seconds above 0 and at most " + std::to_string(int(Time::maxFrameTime)));
    if (sc.contains("seed")) plan.seed = uint32_t(readInteger(sc["seed"], "/seed", 0, UINT32_MAX));
    if (sc.contains("steps")) {
        const json& steps = sc["steps"];
        if (!steps.is_array()) fail("/steps", "must be a list of steps");
        for (size_t i = 0; i < steps.size(); ++i) plan.steps.push_back(readStep(steps[i], i));
        // The sort must be stable: steps of the same frame are applied in file order. Steps 0, 1,
        // 2 at frames 5, 2, 5 end up as 1, 0, 2.
        std::stable_sort(plan.steps.begin(), plan.steps.end(),
                         [](const ScenarioStep& a, const ScenarioStep& b) { return a.frame < b.frame; });
    }
    if (sc.contains("dump")) {
        const json& dumps = sc["dump"];
        if (!dumps.is_array()) fail("/dump", "must be a list of dumps");
        for (size_t i = 0; i < dumps.size(); ++i) plan.dumps.push_back(readDump(dumps[i], i));
    }
    return plan;
}

}  // namespace tb
