#include "platform/sim/ScenarioRunner.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/sim/ScenarioTouches.h"

namespace tb {

namespace {

[[noreturn]] void stepError(const std::string& where, const std::string& message) {
    throw ScenarioError(where + ": " + message);
}

// Reads values for `set` and `call`: references are selectors, resolved at once.
class ScenarioContext : public ReadContext {
  public:
    ScenarioContext(Engine& e, std::string where) : ReadContext(e, std::move(where)) {}
    void resolveObject(const std::string& ref, std::function<void(GameObject*)> bind) override {
        SelectorTarget t = resolveSelector(engine, ref);
        if (!t.object) fail("no object for selector \"" + ref + "\"");
        bind(t.object);
    }
    std::shared_ptr<Record> record(const std::string& key) override {
        return dataLibrary(engine).record(engine, key);
    }
};

// The transform and the object header are dumpable as if they were components.
json transformField(GameObject& go, const std::string& field, const std::string& where) {
    Transform& t = go.transform();
    vec3 v;
    if (field == "position")
        v = t.position();
    else if (field == "localPosition")
        v = t.localPosition();
    else if (field == "eulerAngles")
        v = t.eulerAngles();
    else if (field == "localEulerAngles")
        v = t.localEulerAngles();
    else if (field == "localScale")
        v = t.localScale();
    else if (field == "forward")
        v = t.forward();
    else
        stepError(where, "unknown field \"" + field + "\" of Transform");
    return FieldIO<vec3>::write(v);
}

void setTransformField(GameObject& go, const std::string& field, const json& value, ReadContext& ctx) {
    vec3 v;
    FieldIO<vec3>::read(v, value, ctx);
    Transform& t = go.transform();
    if (field == "position")
        t.setPosition(v);
    else if (field == "localPosition")
        t.setLocalPosition(v);
    else if (field == "eulerAngles")
        t.setEulerAngles(v);
    else if (field == "localEulerAngles")
        t.setLocalEulerAngles(v);
    else if (field == "localScale")
        t.setLocalScale(v);
    else
        ctx.fail("unknown field \"" + field + "\" of Transform");
}

json objectField(GameObject& go, const std::string& field, const std::string& where) {
    if (field == "activeSelf") return go.activeSelf();
    if (field == "activeInHierarchy") return go.activeInHierarchy();
    if (field == "name") return go.name;
    if (field == "tag") return go.tag;
    if (field == "layer") return go.layer();
    stepError(where, "unknown field \"" + field + "\" of GameObject");
}

// What a (component or record) reference of a step names: its instance and registered type.
struct Member {
    void* self = nullptr;
    Component* component = nullptr;
    const TypeDesc* type = nullptr;
};

Member findMember(Engine& engine, const std::string& selector, const std::string& typeName,
                  const std::string& where) {
    SelectorTarget t = resolveSelector(engine, selector);
    if (!t) stepError(where, "no object for selector \"" + selector + "\"");
    if (t.record) {
        const TypeDesc* d = Registry::get().typeOf(*t.record);
        if (!d || !d->isA(typeName))
            stepError(where, "record \"" + t.record->key + "\" is not a " + typeName);
        return {static_cast<Destroyable*>(t.record), nullptr, d};
    }
    Component* c = findComponentByType(*t.object, typeName);
    if (!c) {
        if (!Registry::get().find(typeName)) stepError(where, "unknown component \"" + typeName + "\"");
        stepError(where, "object \"" + t.object->path() + "\" has no " + typeName);
    }
    return {static_cast<Destroyable*>(c), c, Registry::get().typeOf(*c)};
}

std::string str(const json& j, const char* key, const std::string& where) {
    if (!j.contains(key) || !j[key].is_string())
        stepError(where, std::string("needs a string \"") + key + "\"");
    return j[key].get<std::string>();
}

class Runner : public EngineSystem {
  public:
    Runner(Engine& e) : engine_(e) {}
    void setup(const json* steps, const json* dumps, std::ostream* out) {
        steps_ = steps;
        dumps_ = dumps;
        out_ = out;
    }
    int frame = -1;

    void frameStart() override {
        ++frame;
        if (!steps_) return;
        for (size_t i = 0; i < steps_->size(); ++i) {
            const json& s = (*steps_)[i];
            if (s["frame"].get<int>() == frame)
                applyStep(s, "step " + std::to_string(i) + " (frame " + std::to_string(frame) + ")");
        }
    }

    void beforeEndOfFrame() override {
        if (!dumps_) return;
        for (size_t i = 0; i < dumps_->size(); ++i) {
            const json& d = (*dumps_)[i];
            if (!dueAt(d, frame)) continue;
            std::string where = "dump " + std::to_string(i) + " (frame " + std::to_string(frame) + ")";
            json line = json::object();
            line["frame"] = frame;
            line["object"] = d["object"];
            line["component"] = d["component"];
            line["field"] = d["field"];
            line["value"] = readValue(d, where);
            *out_ << line.dump() << '\n';
        }
    }

  private:
    static bool dueAt(const json& d, int f) {
        if (d.contains("every")) return f % d["every"].get<int>() == 0;
        for (auto& x : d["frames"])
            if (x.get<int>() == f) return true;
        return false;
    }

    json readValue(const json& d, const std::string& where) {
        std::string selector = str(d, "object", where), type = str(d, "component", where),
                    field = str(d, "field", where);
        if (type == "Transform" || type == "GameObject") {
            SelectorTarget t = resolveSelector(engine_, selector);
            if (!t.object) stepError(where, "no object for selector \"" + selector + "\"");
            return type == "Transform" ? transformField(*t.object, field, where)
                                       : objectField(*t.object, field, where);
        }
        Member m = findMember(engine_, selector, type, where);
        const FieldDesc* f = m.type->field(field);
        if (!f) stepError(where, "unknown field \"" + field + "\" of " + m.type->name);
        return f->write(m.self);
    }

    void applyStep(const json& s, const std::string& where) {
        ScenarioContext ctx(engine_, where);
        try {
            if (s.contains("set")) {
                const json& t = s["set"];
                std::string selector = str(t, "object", where), type = str(t, "component", where),
                            field = str(t, "field", where);
                if (!s.contains("value")) stepError(where, "a set step needs a \"value\"");
                if (type == "Transform") {
                    SelectorTarget target = resolveSelector(engine_, selector);
                    if (!target.object) stepError(where, "no object for selector \"" + selector + "\"");
                    setTransformField(*target.object, field, s["value"], ctx);
                    return;
                }
                Member m = findMember(engine_, selector, type, where);
                const FieldDesc* f = m.type->field(field);
                if (!f) stepError(where, "unknown field \"" + field + "\" of " + m.type->name);
                f->read(m.self, s["value"], ctx);
            } else if (s.contains("call")) {
                const json& t = s["call"];
                std::string selector = str(t, "object", where), type = str(t, "component", where),
                            method = str(t, "method", where);
                Member m = findMember(engine_, selector, type, where);
                const MethodDesc* md = m.type->method(method);
                if (!md) stepError(where, "unknown method \"" + method + "\" of " + m.type->name);
                if (md->returnsSequence && !m.component) stepError(where, "a record cannot run a sequence");
                md->callJson(m.self, s.contains("args") ? s["args"] : json::array(), ctx);
            } else if (s.contains("timeScale")) {
                if (!s["timeScale"].is_number()) stepError(where, "timeScale must be a number");
                engine_.time.timeScale = s["timeScale"].get<float>();
            } else if (s.contains("touch")) {
                applyTouch(engine_, s, where);
            } else {
                stepError(where, "a step needs one of set, call, timeScale, touch");
            }
        } catch (const DataError& e) {
            throw ScenarioError(where + ": " + (e.jsonPath.empty() ? "" : "argument " + e.jsonPath + ": ") +
                                e.message);
        }
    }

    Engine& engine_;
    const json* steps_ = nullptr;
    const json* dumps_ = nullptr;
    std::ostream* out_ = nullptr;
};

void checkShape(const json& sc) {
    if (!sc.is_object()) throw ScenarioError("the scenario must be a JSON object");
    for (auto& [k, _] : sc.items())
        if (k != "scene" && k != "frameTime" && k != "frames" && k != "seed" && k != "steps" && k != "dump")
            throw ScenarioError("unknown key \"" + k + "\"");
    if (!sc.contains("scene") || !(sc["scene"].is_number_integer() || sc["scene"].is_string()))
        throw ScenarioError("\"scene\" must be a build index or a scene file path");
    if (!sc.contains("frames") || !sc["frames"].is_number_integer() || sc["frames"].get<int>() < 0)
        throw ScenarioError("\"frames\" must be a non-negative integer");
    if (sc.contains("frameTime") && (!sc["frameTime"].is_number() || sc["frameTime"].get<double>() < 0))
        throw ScenarioError("\"frameTime\" must be a non-negative number");
    if (sc.contains("seed") && !sc["seed"].is_number_integer())
        throw ScenarioError("\"seed\" must be an integer");
    if (sc.contains("steps")) {
        if (!sc["steps"].is_array()) throw ScenarioError("\"steps\" must be a list");
        for (size_t i = 0; i < sc["steps"].size(); ++i)
            if (!sc["steps"][i].is_object() || !sc["steps"][i].contains("frame") ||
                !sc["steps"][i]["frame"].is_number_integer())
                throw ScenarioError("step " + std::to_string(i) + ": needs an integer \"frame\"");
    }
    if (sc.contains("dump")) {
        if (!sc["dump"].is_array()) throw ScenarioError("\"dump\" must be a list");
        for (size_t i = 0; i < sc["dump"].size(); ++i) {
            const json& d = sc["dump"][i];
            std::string where = "dump " + std::to_string(i);
            if (!d.is_object()) throw ScenarioError(where + ": must be an object");
            bool every = d.contains("every") && d["every"].is_number_integer() && d["every"].get<int>() > 0;
            bool frames = d.contains("frames") && d["frames"].is_array();
            if (!every && !frames)
                throw ScenarioError(where + ": needs \"frames\" (a list) or \"every\" (a positive integer)");
            if (frames)
                for (auto& f : d["frames"])
                    if (!f.is_number_integer()) throw ScenarioError(where + ": frames must be integers");
            str(d, "object", where);
            str(d, "component", where);
            str(d, "field", where);
        }
    }
}

}  // namespace

SelectorTarget resolveSelector(Engine& engine, const std::string& selector) {
    if (selector.rfind("tag:", 0) == 0) return {engine.findWithTag(selector.substr(4)), nullptr};
    if (selector.rfind("type:", 0) == 0) {
        std::string type = selector.substr(5);
        for (auto& go : engine.objects())
            if (!go->destroyed() && go->activeInHierarchy() && findComponentByType(*go, type))
                return {go.get(), nullptr};
        return {};
    }
    if (selector.rfind("ref:", 0) == 0) {
        std::string rest = selector.substr(4);
        size_t slash = rest.rfind('/');
        if (slash == std::string::npos) return {};
        std::string member = rest.substr(slash + 1);
        size_t dot = member.find('.');
        if (dot == std::string::npos) return {};
        SelectorTarget owner = resolveSelector(engine, rest.substr(0, slash));
        if (!owner) return {};
        std::string type = member.substr(0, dot), field = member.substr(dot + 1);
        void* self = nullptr;
        const TypeDesc* d = nullptr;
        if (owner.object) {
            Component* c = findComponentByType(*owner.object, type);
            if (!c) return {};
            self = static_cast<Destroyable*>(c);
            d = Registry::get().typeOf(*c);
        } else {
            d = Registry::get().typeOf(*owner.record);
            if (!d || !d->isA(type)) return {};
            self = static_cast<Destroyable*>(owner.record);
        }
        const FieldDesc* f = d ? d->field(field) : nullptr;
        if (!f) return {};
        // A reference dumps as the target's name path, or a record's key.
        json target = f->write(self);
        if (!target.is_string()) return {};
        std::string key = target.get<std::string>();
        if (key.size() > 5 && key.ends_with(".json")) {
            try {
                return {nullptr, dataLibrary(engine).record(engine, key).get()};
            } catch (const DataError&) {
                return {};
            }
        }
        return {engine.findByPath(key), nullptr};
    }
    return {engine.findByPath(selector), nullptr};
}

int runScenario(const json& sc, const std::string& name, const ScenarioOptions& options, std::ostream& out,
                std::ostream& err) {
    try {
        checkShape(sc);
    } catch (const ScenarioError& e) {
        err << name << ": " << e.what() << '\n';
        return kScenarioStepError;
    }
    Engine engine;
    try {
        installData(engine, options.dataRoot.empty() ? defaultDataRoot() : options.dataRoot);
        if (!options.persistentDir.empty()) setPersistentFolder(engine, options.persistentDir);
        engine.random.setSeed(sc.value("seed", 0));
        auto& runner = engine.system<Runner>();
        runner.setup(sc.contains("steps") ? &sc["steps"] : nullptr,
                     sc.contains("dump") ? &sc["dump"] : nullptr, &out);
        if (sc["scene"].is_number_integer()) {
            int index = sc["scene"].get<int>();
            if (index < 0 || index >= engine.scenes.sceneCountInBuildSettings()) {
                err << name << ": scene: no scene at build index " << index << '\n';
                return kScenarioStepError;
            }
            engine.scenes.loadScene(index);
        } else {
            engine.scenes.loadScenePath(sc["scene"].get<std::string>());
        }
        float dt = sc.value("frameTime", 1.0f / 60.0f);
        int frames = sc["frames"].get<int>();
        for (int f = 0; f < frames; ++f) engine.frame(dt);
        out.flush();
        return kScenarioOk;
    } catch (const ScenarioError& e) {
        out.flush();
        err << name << ": " << e.what() << '\n';
        return kScenarioStepError;
    } catch (const DataError& e) {
        out.flush();
        err << e.what() << '\n';
        return kScenarioDataError;
    }
}

int runScenarioFile(const std::string& path, const ScenarioOptions& options, std::ostream& out,
                    std::ostream& err) {
    std::ifstream in(path);
    if (!in) {
        err << path << ": cannot open the scenario\n";
        return kScenarioUsage;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    json sc;
    try {
        sc = json::parse(ss.str());
    } catch (const json::parse_error& e) {
        err << path << ": not valid JSON: " << e.what() << '\n';
        return kScenarioStepError;
    }
    return runScenario(sc, path, options, out, err);
}

}  // namespace tb
