/*
 * Turns the JSON of one animator file into an AnimatorController and checks it while reading, so
 * that a bad key, range or name is reported with its place in the file. Names that link clips,
 * states and parameters become indices into the controller's lists. That fixes the order:
 * parameters and clips come first, then the states, and transitions last, since they look up both
 * states and parameters. ReadContext scopes build the path that an error names, and the code after
 * a call to fail relies on that call not returning. A field that refers to an animator gets its
 * controller through the AnimatorSystem.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <map>

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/data/FileReadContext.h"
#include "platform/geometry/ModelLibrary.h"

namespace tb {

namespace {

// Comes before expectKeys and the keyed reads, which take it for granted that the value is an
// object.
void expectObject(const json& v, ReadContext& ctx) {
    if (!v.is_object()) ctx.fail("expected an object");
}

// Unknown keys are refused rather than skipped: a state with "sped" instead of "speed" would
// otherwise load and quietly run at the default speed. The scope puts the offending key itself
// into the error's path.
void expectKeys(const json& o, std::initializer_list<const char*> allowed, ReadContext& ctx) {
    for (auto& item : o.items()) {
        const std::string& k = item.key();
        if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; })) {
            ReadContext::Scope s(ctx, k);
            ctx.fail("unknown key \"" + k + "\"");
        }
    }
}

// The check has to come first, because operator[] on a const json must not be used with a missing
// key. The result refers into o, so o has to outlive it.
const json& required(const json& o, const char* key, ReadContext& ctx) {
    if (!o.contains(key)) ctx.fail(std::string("missing \"") + key + "\"");
    return o[key];
}

// When the key is absent, out is left untouched, so whatever default the caller's struct holds
// stays in force. The result tells whether the key was present, which callers use where a default
// value alone could not show it. A key with the value null counts as present and goes to the
// field's reader.
template <class T>
bool readOptional(T& out, const json& o, const char* key, ReadContext& ctx) {
    if (!o.contains(key)) return false;
    ReadContext::Scope s(ctx, key);
    FieldIO<T>::read(out, o[key], ctx);
    return true;
}

// A missing key is reported on the enclosing object, as the scope opens only after the lookup; a
// bad value is reported under the key.
template <class T>
void readRequired(T& out, const json& o, const char* key, ReadContext& ctx) {
    const json& v = required(o, key, ctx);
    ReadContext::Scope s(ctx, key);
    FieldIO<T>::read(out, v, ctx);
}

// Appends in file order. A parameter's position in the list is the index that conditions store and
// that the Animator's parallel values use, so the order must not change afterwards.
void parseParameters(AnimatorController& c, const json& list, ReadContext& ctx) {
    if (!list.is_array()) ctx.fail("expected a list of parameters");
    for (size_t i = 0; i < list.size(); ++i) {
        ReadContext::Scope s(ctx, i);
        const json& pj = list[i];
        expectObject(pj, ctx);
        expectKeys(pj, {"name", "type", "default"}, ctx);
        AnimatorParameterDesc p;
        readRequired(p.name, pj, "name", ctx);
        readRequired(p.type, pj, "type", ctx);
        p.hash = Animator::stringToHash(p.name);
        // The comparison is by handle, not by name, because parameters are looked up by handle at
        // run time: two names with the same hash could not be told apart. The message then
        // distinguishes a repeated name from two names that merely collide.
        for (auto& other : c.parameters)
            if (other.hash == p.hash) {
                ReadContext::Scope n(ctx, "name");
                ctx.fail(other.name == p.name
                             ? "parameter \"" + p.name + "\" is listed twice"
                             : "parameters \"" + p.name + "\" and \"" + other.name + "\" share a handle");
            }
        // The type must be known by now, as it selects both the reader and the field that receives
        // the value. A trigger fails on any "default", even false.
        if (pj.contains("default")) {
            ReadContext::Scope d(ctx, "default");
            switch (p.type) {
                case AnimatorParameterType::Float:
                    FieldIO<float>::read(p.defaultFloat, pj["default"], ctx);
                    break;
                case AnimatorParameterType::Int:
                    FieldIO<int>::read(p.defaultInt, pj["default"], ctx);
                    break;
                case AnimatorParameterType::Bool:
                    FieldIO<bool>::read(p.defaultBool, pj["default"], ctx);
                    break;
                case AnimatorParameterType::Trigger:
                    ctx.fail("a trigger has no default");
            }
        }
        c.parameters.push_back(std::move(p));
    }
}

// Converts each [time, x, y, z] entry into a key, with convert producing the stored value. Times
// must lie in 0..length, both ends included, and may not decrease, though equal times pass. In a
// clip of 2 s the times 0, 1, 1, 2 are accepted, while 0, 1.5, 1 fails at index 2 because 1 < 1.5.
// The order check looks at the last element of out, so out should start empty.
template <class Key, class V>
void parseKeys(std::vector<Key>& out, const json& list, float length, ReadContext& ctx, V (*convert)(vec3)) {
    if (!list.is_array()) ctx.fail("expected a list of [time, x, y, z] keys");
    for (size_t i = 0; i < list.size(); ++i) {
        ReadContext::Scope s(ctx, i);
        float k[4];
        detail::readFloats<4>(k, list[i], ctx);
        if (k[0] < 0 || k[0] > length)
            ctx.fail("key time must lie within the clip (0.." + std::to_string(length) + " s)");
        if (!out.empty() && k[0] < out.back().time) ctx.fail("keys must be sorted by time");
        out.push_back({k[0], convert(vec3(k[1], k[2], k[3]))});
    }
}

// The length is read before events and tracks, since their times are checked against it.
void parseClip(AnimationClipDesc& clip, const json& cj, ReadContext& ctx) {
    expectObject(cj, ctx);
    expectKeys(cj, {"length", "loop", "events", "tracks", "model", "modelClip"}, ctx);
    readRequired(clip.length, cj, "length", ctx);
    // Written as a negated comparison so that NaN is refused along with 0 and negative lengths.
    // Time counted in clip lengths has no meaning for a length of 0.
    if (!(clip.length > 0)) {
        ReadContext::Scope s(ctx, "length");
        ctx.fail("a clip must last longer than 0 s");
    }
    readOptional(clip.loop, cj, "loop", ctx);
    const bool hasModel = readOptional(clip.model, cj, "model", ctx);
    const bool hasModelClip = readOptional(clip.modelClip, cj, "modelClip", ctx);
    // One key without the other is an error, placed on the key that is present, as the absent one
    // has no place in the file.
    if (hasModel != hasModelClip) {
        ReadContext::Scope s(ctx, hasModel ? "model" : "modelClip");
        ctx.fail("a model clip needs both \"model\" (the file) and \"modelClip\" (the clip's name)");
    }
    if (hasModel) {
        // Read (and checked) already by the field's reader.
        const Model* model = &modelLibrary(ctx.engine).model(ctx.engine, clip.model.key);
        ReadContext::Scope s(ctx, "modelClip");
        const ModelClip* found = model->clip(clip.modelClip);
        if (!found)
            ctx.fail(clip.model.key + " has no clip \"" + clip.modelClip +
                     "\" (its clips: " + model->clipNames() + ")");
        // The clip does not own these two objects; the model has to stay loaded for as long as the
        // controller uses them.
        clip.modelData = model;
        clip.modelClipData = found;
    }
    if (cj.contains("events")) {
        ReadContext::Scope s(ctx, "events");
        const json& list = cj["events"];
        if (!list.is_array()) ctx.fail("expected a list of events");
        for (size_t i = 0; i < list.size(); ++i) {
            ReadContext::Scope e(ctx, i);
            const json& ej = list[i];
            expectObject(ej, ctx);
            expectKeys(ej, {"time", "method", "int", "float", "bool", "string"}, ctx);
            AnimationEventDesc ev;
            // Stored with the event because ctx is gone once parsing ends; at this point the path
            // names this very entry of the list.
            ev.path = ctx.path;
            readRequired(ev.time, ej, "time", ctx);
            if (ev.time < 0 || ev.time > clip.length) {
                ReadContext::Scope t(ctx, "time");
                ctx.fail("event time must lie within the clip (0.." + std::to_string(clip.length) + " s)");
            }
            readRequired(ev.method, ej, "method", ctx);
            if (ev.method.empty()) {
                ReadContext::Scope m(ctx, "method");
                ctx.fail("an event needs a method name");
            }
            // Counts how many of the four value keys are present. With {"int": 1, "string": "a"}
            // the string overwrites the int in ev.argument, but values is 2 and the event fails.
            // With none of them the argument keeps its default.
            int values = 0;
            int iv;
            float fv;
            bool bv;
            std::string sv;
            if (readOptional(iv, ej, "int", ctx)) ++values, ev.argument = iv;
            if (readOptional(fv, ej, "float", ctx)) ++values, ev.argument = fv;
            if (readOptional(bv, ej, "bool", ctx)) ++values, ev.argument = bv;
            if (readOptional(sv, ej, "string", ctx)) ++values, ev.argument = sv;
            if (values > 1) ctx.fail("an event passes at most one value");
            clip.events.push_back(std::move(ev));
        }
        // Unlike track keys, events may be listed in any order. The sort is stable, so events at
        // the same time keep their file order: A at 0.5, B at 0.2, C at 0.5 becomes B, A, C.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](auto& a, auto& b) { return a.time < b.time; });
    }
    if (cj.contains("tracks")) {
        ReadContext::Scope s(ctx, "tracks");
        const json& list = cj["tracks"];
        if (!list.is_array()) ctx.fail("expected a list of tracks");
        for (size_t i = 0; i < list.size(); ++i) {
            ReadContext::Scope t(ctx, i);
            const json& tj = list[i];
            expectObject(tj, ctx);
            expectKeys(tj, {"path", "position", "rotation", "scale"}, ctx);
            // The path is stored as text and not checked against any object here. A channel that
            // is left out keeps an empty key list.
            TransformTrack track;
            readRequired(track.path, tj, "path", ctx);
            if (tj.contains("position")) {
                ReadContext::Scope p(ctx, "position");
                // The unary plus turns the lambda into a plain function pointer. Without it the
                // compiler could not deduce V, because template deduction does not apply that
                // conversion.
                parseKeys(
                    track.position, tj["position"], clip.length, ctx, +[](vec3 v) { return v; });
            }
            if (tj.contains("rotation")) {
                ReadContext::Scope r(ctx, "rotation");
                // Euler angles are converted once, at load, so the stored keys hold quaternions.
                parseKeys(
                    track.rotation, tj["rotation"], clip.length, ctx, +[](vec3 v) { return eulerToQuat(v); });
            }
            if (tj.contains("scale")) {
                ReadContext::Scope r(ctx, "scale");
                parseKeys(
                    track.scale, tj["scale"], clip.length, ctx, +[](vec3 v) { return v; });
            }
            clip.tracks.push_back(std::move(track));
        }
    }
}

// Reads the list of a single state as well as the anyState list. All parameters and all states of
// c must be in place already, because targets and conditions are stored as indices into them.
void parseTransitions(std::vector<AnimatorTransition>& out, const json& list, const AnimatorController& c,
                      ReadContext& ctx) {
    if (!list.is_array()) ctx.fail("expected a list of transitions");
    for (size_t i = 0; i < list.size(); ++i) {
        ReadContext::Scope s(ctx, i);
        const json& tj = list[i];
        expectObject(tj, ctx);
        expectKeys(tj, {"to", "conditions", "exitTime", "duration", "canTransitionToSelf"}, ctx);
        AnimatorTransition t;
        std::string to;
        readRequired(to, tj, "to", ctx);
        t.to = c.findState(to);
        if (t.to < 0) {
            ReadContext::Scope k(ctx, "to");
            ctx.fail("no state \"" + to + "\"");
        }
        // The presence of the key is recorded separately, so an exit time of 0 differs from having
        // none. There is no upper limit: 1.5 passes the check.
        t.hasExitTime = readOptional(t.exitTime, tj, "exitTime", ctx);
        if (t.hasExitTime && t.exitTime < 0) {
            ReadContext::Scope k(ctx, "exitTime");
            ctx.fail("exit time must be 0 or more");
        }
        readOptional(t.duration, tj, "duration", ctx);
        if (t.duration < 0) {
            ReadContext::Scope k(ctx, "duration");
            ctx.fail("duration must be 0 or more");
        }
        readOptional(t.canTransitionToSelf, tj, "canTransitionToSelf", ctx);
        if (tj.contains("conditions")) {
            ReadContext::Scope cs(ctx, "conditions");
            const json& conds = tj["conditions"];
            if (!conds.is_array()) ctx.fail("expected a list of conditions");
            for (size_t k = 0; k < conds.size(); ++k) {
                ReadContext::Scope one(ctx, k);
                const json& cj = conds[k];
                expectObject(cj, ctx);
                expectKeys(cj, {"parameter", "mode", "threshold"}, ctx);
                AnimatorCondition cond;
                std::string name;
                readRequired(name, cj, "parameter", ctx);
                cond.parameter = c.findParameter(Animator::stringToHash(name));
                // The lookup goes by hash, so an undeclared name that happens to share a declared
                // parameter's handle would be found; comparing the names turns it away. The index
                // is used right below and must not be negative there.
                if (cond.parameter < 0 || c.parameters[cond.parameter].name != name) {
                    ReadContext::Scope p(ctx, "parameter");
                    ctx.fail("no parameter \"" + name + "\"");
                }
                readRequired(cond.mode, cj, "mode", ctx);
                AnimatorParameterType type = c.parameters[cond.parameter].type;
                using M = AnimatorConditionMode;
                using P = AnimatorParameterType;
                // Decides whether "threshold" is mandatory or forbidden: If and IfNot test the
                // parameter itself, while the other modes compare it with a number.
                bool needsThreshold = cond.mode != M::If && cond.mode != M::IfNot;
                bool fits = false;
                // fits stays false for any pairing not listed here. Equals on a Float fails, for
                // instance, while Greater on the same parameter passes; a Trigger accepts If
                // alone.
                switch (cond.mode) {
                    case M::If:
                        fits = type == P::Bool || type == P::Trigger;
                        break;
                    case M::IfNot:
                        fits = type == P::Bool;
                        break;
                    case M::Greater:
                    case M::Less:
                        fits = type == P::Float || type == P::Int;
                        break;
                    case M::Equals:
                    case M::NotEqual:
                        fits = type == P::Int;
                        break;
                }
                if (!fits) {
                    ReadContext::Scope m(ctx, "mode");
                    ctx.fail("mode \"" + cj["mode"].get<std::string>() + "\" does not apply to parameter \"" +
                             name + "\"");
                }
                if (needsThreshold) {
                    readRequired(cond.threshold, cj, "threshold", ctx);
                    // For an Int parameter 2 passes and 2.5 fails, since no integer could ever
                    // equal 2.5.
                    if (type == P::Int && std::floor(cond.threshold) != cond.threshold) {
                        ReadContext::Scope th(ctx, "threshold");
                        ctx.fail("an integer parameter needs a whole threshold");
                    }
                } else if (cj.contains("threshold")) {
                    ReadContext::Scope th(ctx, "threshold");
                    ctx.fail("mode \"" + cj["mode"].get<std::string>() + "\" takes no threshold");
                }
                t.conditions.push_back(cond);
            }
        }
        // An empty "conditions" list counts as none, so it is valid only together with an exit
        // time.
        if (t.conditions.empty() && !t.hasExitTime) ctx.fail("a transition needs conditions or an exit time");
        out.push_back(std::move(t));
    }
}

}  // namespace

// Returns the position in parameters, or -1 for an unknown handle. parseParameters keeps handles
// unique, so there is at most one match.
int AnimatorController::findParameter(int hash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].hash == hash) return int(i);
    return -1;
}

// Compares names rather than hashes and gives -1 when nothing matches. During parsing it sees just
// the states added so far.
int AnimatorController::findState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

// The controller is handed out only at the end, so a file that fails partway yields no half-filled
// one.
std::shared_ptr<AnimatorController> AnimatorController::parse(Engine& engine, const json& j,
                                                              const std::string& file) {
    FileReadContext ctx(engine, file);  // names of parameters, clips and states, no object references
    auto c = std::make_shared<AnimatorController>();
    c->key = file;
    expectObject(j, ctx);
    expectKeys(j, {"parameters", "clips", "states", "anyState", "defaultState"}, ctx);
    if (j.contains("parameters")) {
        ReadContext::Scope s(ctx, "parameters");
        parseParameters(*c, j["parameters"], ctx);
    }
    // Needed during parsing only: it maps a clip's name to its position in c->clips, which is what
    // a state keeps. A state naming the second clip added gets clip 1.
    std::map<std::string, int> clipIndex;
    if (j.contains("clips")) {
        ReadContext::Scope s(ctx, "clips");
        expectObject(j["clips"], ctx);
        for (auto& [name, cj] : j["clips"].items()) {
            ReadContext::Scope k(ctx, name);
            AnimationClipDesc clip;
            clip.name = name;
            parseClip(clip, cj, ctx);
            clipIndex[name] = int(c->clips.size());
            c->clips.push_back(std::move(clip));
        }
    }
    {
        // Looked up before the scope opens, so a missing "states" is reported on the file's top
        // level.
        const json& states = required(j, "states", ctx);
        ReadContext::Scope s(ctx, "states");
        if (!states.is_array() || states.empty()) ctx.fail("expected a list of at least one state");
        // Names first, so transitions may lead to states listed after them.
        for (size_t i = 0; i < states.size(); ++i) {
            ReadContext::Scope k(ctx, i);
            const json& sj = states[i];
            expectObject(sj, ctx);
            expectKeys(sj, {"name", "clip", "speed", "transitions"}, ctx);
            AnimatorStateDesc st;
            readRequired(st.name, sj, "name", ctx);
            // Must run before the push below, or the state would find itself and count as a
            // duplicate.
            if (c->findState(st.name) >= 0) {
                ReadContext::Scope n(ctx, "name");
                ctx.fail("state \"" + st.name + "\" is listed twice");
            }
            st.hash = Animator::stringToHash(st.name);
            std::string clip;
            // A state may do without a clip; st.clip then keeps its default. A name that is given
            // must match a clip, which is why clips are read before states.
            if (readOptional(clip, sj, "clip", ctx)) {
                auto it = clipIndex.find(clip);
                if (it == clipIndex.end()) {
                    ReadContext::Scope n(ctx, "clip");
                    ctx.fail("no clip \"" + clip + "\"");
                }
                st.clip = it->second;
            }
            readOptional(st.speed, sj, "speed", ctx);
            // 0 is allowed; the negated form also refuses NaN.
            if (!(st.speed >= 0)) {
                ReadContext::Scope n(ctx, "speed");
                ctx.fail("speed must be 0 or more");
            }
            c->states.push_back(std::move(st));
        }
        // The first pass adds exactly one state per entry, so index i means the same state in the
        // JSON list and in c->states.
        for (size_t i = 0; i < states.size(); ++i) {
            if (!states[i].contains("transitions")) continue;
            ReadContext::Scope k(ctx, i);
            ReadContext::Scope t(ctx, "transitions");
            parseTransitions(c->states[i].transitions, states[i]["transitions"], *c, ctx);
        }
    }
    if (j.contains("anyState")) {
        ReadContext::Scope s(ctx, "anyState");
        parseTransitions(c->anyState, j["anyState"], *c, ctx);
    }
    // When the key is left out, defaultState keeps the value the controller was created with.
    std::string def;
    if (readOptional(def, j, "defaultState", ctx)) {
        c->defaultState = c->findState(def);
        if (c->defaultState < 0) {
            ReadContext::Scope s(ctx, "defaultState");
            ctx.fail("no state \"" + def + "\"");
        }
    }
    return c;
}

// null clears the reference, both key and controller. For a string, the key is stored only after
// the AnimatorSystem has delivered the controller, so a failed lookup leaves the old pair
// together.
void FieldIO<AnimatorControllerRef>::read(AnimatorControllerRef& out, const json& v, ReadContext& ctx) {
    if (v.is_null()) {
        out = {};
        return;
    }
    if (!v.is_string()) ctx.fail("expected the key of an animator file");
    std::string key = v.get<std::string>();
    try {
        out.controller = ctx.engine.system<AnimatorSystem>().controller(key);
    } catch (const DataError& e) {
        // A missing file or one outside the data folder is this field's fault; errors inside
        // the file keep naming that file.
        if (!e.badName()) throw;
        ctx.fail("no animator \"" + key + "\" (" + e.what() + ")");
    }
    out.key = key;
}

}  // namespace tb
