/*
 * Runs a checked scenario against a fresh engine and turns what happens into an exit status.
 * runScenario reads the plan, prepares the engine, registers Runner as an engine system and asks
 * for the scene; from then on the frame loop drives Runner through its frameStart and
 * beforeEndOfFrame hooks. Steps and dumps both resolve their selector at the moment they are due,
 * then find the registered type and its field or method. Faults travel as exceptions:
 * ScenarioError for the scenario, DataError for the game data, and runScenario is where the two
 * become different statuses.
 */
#include "platform/sim/ScenarioRunner.h"

#include <filesystem>
#include <optional>

#include "platform/data/DataFile.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/sim/ScenarioPlan.h"
#include "platform/sim/ScenarioTouches.h"
#include "platform/sim/Selector.h"

namespace tb {

namespace {

namespace fs = std::filesystem;

// A step or dump in messages, "step 3 (frame 10)"; built only when there is something to say.
struct Site {
    const char* kind;
    size_t index;
    int32_t frame;
    std::string str() const {
        return std::string(kind) + " " + std::to_string(index) + " (frame " + std::to_string(frame) + ")";
    }
};

// The DataError handler in Runner::apply does not catch this type, so the message reaches
// runScenario unchanged.
[[noreturn]] void stepError(const Site& site, const std::string& message) {
    throw ScenarioError(site.str() + ": " + message);
}

// Reads values for `set` and `call`: references are selectors, resolved at once. The step is the
// error's file and the path is the value's JSON pointer in the scenario.
class ScenarioContext : public ReadContext {
  public:
    // `where` takes the place of a file name in the errors this context raises; Runner::apply
    // compares against it to tell a bad value from a data file that failed to load.
    ScenarioContext(Engine& e, std::string where, std::string valuePath) : ReadContext(e, std::move(where)) {
        path = std::move(valuePath);
    }
    void resolveObject(const std::string& ref, std::function<void(GameObject*)> bind) override {
        // `bind` is called before this returns, so the target must exist at the time of the step.
        SelectorTarget t = resolve(ref);
        if (!t.object)
            fail(t.record ? "selector \"" + ref + "\" names a record, not an object"
                          : "no object for selector \"" + ref + "\"");
        bind(t.object);
    }
    // A template file inside the data folder, as in data.
    void checkTemplate(const std::string& key) override { dataLibrary(engine).checkTemplate(key, *this); }
    // A "ref:" selector of a record field, or the record's key under the data folder.
    std::shared_ptr<Record> record(const std::string& key) override {
        if (!key.starts_with("ref:")) {
            // Keys inside set values and call arguments are not looked at when the plan is read,
            // so this is where they are held to the data folder.
            if (!insideDataFolder(key)) fail("record key \"" + key + "\" is outside the data folder");
            return dataLibrary(engine).record(engine, key);
        }
        SelectorTarget t = resolve(key);
        if (!t.record)
            fail(t.object ? "selector \"" + key + "\" names an object, not a record"
                          : "no record for selector \"" + key + "\"");
        // A selector yields a plain pointer while the field needs shared ownership. Locking the
        // weak pointer joins the existing owners; a new shared_ptr made from the raw pointer would
        // delete the record a second time. The lock gives null when no shared_ptr owns the record.
        std::shared_ptr<EngineObject> held = t.record->weak_from_this().lock();
        if (!held) fail("the record of selector \"" + key + "\" is not shared");
        return std::static_pointer_cast<Record>(held);
    }

  private:
    SelectorTarget resolve(const std::string& selector) {
        // resolveSelector gives nothing both for a malformed selector and for one without a match,
        // so the form is checked first to report the actual reason.
        if (std::string why = selectorProblem(selector); !why.empty()) fail(why);
        return resolveSelector(engine, selector);
    }
};

// The transform and the object header are dumpable as if they were components.
json transformField(GameObject& go, const std::string& field, const Site& site) {
    // Each accepted name maps to one getter, and the vector is written with the same FieldIO that
    // setTransformField reads with, so a dumped value has the form a set step takes.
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
        stepError(site, "unknown field \"" + field + "\" of Transform");
    return FieldIO<vec3>::write(v);
}

void setTransformField(GameObject& go, const std::string& field, const json& value, ReadContext& ctx,
                       const Site& site) {
    Transform& t = go.transform();
    // The setter is chosen before the value is read, so a wrong field name is reported ahead of a
    // wrong value. The transform changes after the value has been read in full; a value that fails
    // to read leaves it as it was.
    void (Transform::*set)(vec3) = nullptr;
    if (field == "position")
        set = &Transform::setPosition;
    else if (field == "localPosition")
        set = &Transform::setLocalPosition;
    else if (field == "eulerAngles")
        set = &Transform::setEulerAngles;
    else if (field == "localEulerAngles")
        set = &Transform::setLocalEulerAngles;
    else if (field == "localScale")
        set = &Transform::setLocalScale;
    else if (field == "forward")
        stepError(site, "\"forward\" of Transform is read-only");
    else
        stepError(site, "unknown field \"" + field + "\" of Transform");
    vec3 v;
    FieldIO<vec3>::read(v, value, ctx);
    (t.*set)(v);
}

// Serves dumps and readScenarioField. Runner::apply has no matching branch for "GameObject", so
// these fields are not settable through it.
json objectField(GameObject& go, const std::string& field, const Site& site) {
    if (field == "activeSelf") return go.activeSelf();
    if (field == "activeInHierarchy") return go.activeInHierarchy();
    if (field == "name") return go.name;
    if (field == "tag") return go.tag;
    if (field == "layer") return go.layer();
    stepError(site, "unknown field \"" + field + "\" of GameObject");
}

// For steps that need an object: a selector that resolves to a record is refused too.
GameObject& objectFor(Engine& engine, const std::string& selector, const Site& site) {
    SelectorTarget t = resolveSelector(engine, selector);
    if (!t.object) stepError(site, "no object for selector \"" + selector + "\"");
    return *t.object;
}

// What a (component or record) reference of a step names: its instance and registered type.
struct Member {
    // Both kinds of target are cast to EngineObject* before becoming void*, so the field and
    // method descriptors get the same base address for either. A direct cast from Record* or
    // Component* could give a different address.
    void* self = nullptr;
    // Null when the target is a record; apply uses this to refuse sequences.
    Component* component = nullptr;
    const TypeDesc* type = nullptr;
};

// `t` must hold an object or a record: without a record the object is dereferenced unchecked.
// Callers test the target first.
Member memberFor(const SelectorTarget& t, const std::string& typeName, const Site& site) {
    if (t.record) {
        const TypeDesc* d = Registry::get().typeOf(*t.record);
        // isA lets a step name a base type of the record as well as its own type.
        if (!d || !d->isA(typeName)) stepError(site, "record \"" + t.record->key + "\" is not a " + typeName);
        return {static_cast<EngineObject*>(t.record), nullptr, d};
    }
    Component* c = findComponentByType(*t.object, typeName);
    if (!c) {
        // Separates a name that no registered type has, probably a typing error, from a known type
        // that this object lacks.
        if (!Registry::get().find(typeName)) stepError(site, "unknown component \"" + typeName + "\"");
        stepError(site, "object \"" + t.object->path() + "\" has no " + typeName);
    }
    return {static_cast<EngineObject*>(c), c, Registry::get().typeOf(*c)};
}

Member findMember(Engine& engine, const std::string& selector, const std::string& typeName,
                  const Site& site) {
    SelectorTarget t = resolveSelector(engine, selector);
    if (!t) stepError(site, "no object for selector \"" + selector + "\"");
    return memberFor(t, typeName, site);
}

// `t` is already resolved; `selector` is passed along for the message alone.
json readField(const SelectorTarget& t, const std::string& selector, const std::string& component,
               const std::string& field, const Site& site) {
    if (component == "Transform" || component == "GameObject") {
        // A record has no transform or object header, so a target without an object stops here.
        if (!t.object) stepError(site, "no object for selector \"" + selector + "\"");
        return component == "Transform" ? transformField(*t.object, field, site)
                                        : objectField(*t.object, field, site);
    }
    Member m = memberFor(t, component, site);
    const FieldDesc* f = m.type->field(field);
    if (!f) stepError(site, "unknown field \"" + field + "\" of " + m.type->name);
    return f->write(m.self);
}

// Applies the plan's steps at the start of their frames and writes its dumps before each end of
// frame. Steps are in frame order and dumps keep a cursor into their frame lists, so a frame
// costs no more than what is due in it and allocates nothing when nothing is.
class Runner : public EngineSystem {
  public:
    explicit Runner(Engine& e) : engine_(e) {}
    // Keeps pointers to both arguments, so they must outlive the frames that follow. Has to run
    // before the first frame, since both hooks use plan_ unchecked.
    void setup(const ScenarioPlan& plan, std::ostream& out) {
        plan_ = &plan;
        out_ = &out;
        dumpCursors_.assign(plan.dumps.size(), 0);
    }

    void frameStart() override {
        ++frame_;
        // Steps are sorted by frame, so looking at the next one is enough to know whether anything
        // is due. Steps of one frame run in a row, and a step at or after the plan's frame count
        // is not reached.
        const auto& steps = plan_->steps;
        while (nextStep_ < steps.size() && steps[nextStep_].frame == frame_) apply(steps[nextStep_++]);
    }

    void beforeEndOfFrame() override {
        for (size_t i = 0; i < plan_->dumps.size(); ++i) {
            const ScenarioDump& d = plan_->dumps[i];
            if (!due(d, dumpCursors_[i])) continue;
            // Made after the due test, so dumps that are not due cost no more than that test.
            Site site{"dump", d.index, frame_};
            SelectorTarget t = resolveSelector(engine_, d.object);
            // "optional" forgives a selector that resolves to nothing. Once there is a target, an
            // unknown component or field still ends the run.
            if (!t && d.optional) continue;
            if (!t) stepError(site, "no object for selector \"" + d.object + "\"");
            *out_ << "{\"frame\":" << frame_ << d.lineMiddle << readValue(d, t, site).dump() << "}\n";
        }
    }

  private:
    // With `every` at 30 the dump is due at frames 0, 30, 60 and so on. With frames [10, 30] the
    // cursor stays on 10 through frame 10 and moves to 30 at frame 11, so past entries are not
    // searched again.
    bool due(const ScenarioDump& d, size_t& cursor) const {
        if (d.every) return frame_ % d.every == 0;
        while (cursor < d.frames.size() && d.frames[cursor] < frame_) ++cursor;
        return cursor < d.frames.size() && d.frames[cursor] == frame_;
    }

    json readValue(const ScenarioDump& d, const SelectorTarget& t, const Site& site) {
        return readField(t, d.object, d.component, d.field, site);
    }

    void apply(const ScenarioStep& s) {
        // Shared by all calls without "args", so such a call builds no list of its own.
        static const json kNoArguments = json::array();
        Site site{"step", s.index, frame_};
        std::string where = site.str();
        // The pointer starts at the step's place in the file, for example "/steps/3/value", so an
        // error deep in a value can be found there. Time scale and touch steps do not use it.
        std::string valuePath =
            "/steps/" + std::to_string(s.index) + (s.kind == ScenarioStep::Kind::Set ? "/value" : "/args");
        ScenarioContext ctx(engine_, where, std::move(valuePath));
        try {
            switch (s.kind) {
                case ScenarioStep::Kind::Set: {
                    if (s.component == "Transform") {
                        setTransformField(objectFor(engine_, s.object, site), s.member, *s.value, ctx, site);
                        break;
                    }
                    Member m = findMember(engine_, s.object, s.component, site);
                    const FieldDesc* f = m.type->field(s.member);
                    if (!f) stepError(site, "unknown field \"" + s.member + "\" of " + m.type->name);
                    // Reads straight into the live instance, with ctx resolving any selectors the
                    // value holds.
                    f->read(m.self, *s.value, ctx);
                    break;
                }
                case ScenarioStep::Kind::Call: {
                    Member m = findMember(engine_, s.object, s.component, site);
                    const MethodDesc* md = m.type->method(s.member);
                    if (!md) stepError(site, "unknown method \"" + s.member + "\" of " + m.type->name);
                    // A sequence needs a component to run on, and a record has none, so this is
                    // refused before the method is called.
                    if (md->returnsSequence && !m.component)
                        stepError(site, "a record cannot run a sequence");
                    md->callJson(m.self, s.value ? *s.value : kNoArguments, ctx);
                    break;
                }
                case ScenarioStep::Kind::TimeScale:
                    engine_.time.timeScale = s.timeScale;
                    break;
                case ScenarioStep::Kind::Touch:
                    applyTouch(engine_, s.touch, where);
                    break;
            }
        } catch (const DataError& e) {
            // Errors raised while reading the value carry `where` as their file and become
            // ScenarioError, hence status 2. Others name a real data file and go on to
            // runScenario, which returns status 3.
            if (e.file != where) throw;  // inside a data file the value named: the data did not load
            throw ScenarioError(where + ": " + e.jsonPath + ": " + e.message);
        }
    }

    Engine& engine_;
    const ScenarioPlan* plan_ = nullptr;
    std::ostream* out_ = nullptr;
    // Starts at -1 because frameStart counts up first, which makes the first frame number 0.
    int32_t frame_ = -1;
    size_t nextStep_ = 0;
    std::vector<size_t> dumpCursors_;
};

// Checks that the scene exists before asking for it, so a wrong scene counts as a fault of the
// scenario and not of the data.
void loadScene(Engine& engine, const ScenarioPlan& plan) {
    if (plan.sceneIndex >= 0) {
        int count = engine.scenes.sceneCountInBuildSettings();
        // Indices count from 0: with 3 scenes in the build list, 2 is the last one accepted.
        if (plan.sceneIndex >= count)
            throw ScenarioError("/scene: no scene at build index " + std::to_string(plan.sceneIndex) +
                                " (the build list has " + std::to_string(count) + ")");
        engine.scenes.loadScene(plan.sceneIndex);
        return;
    }
    std::error_code ec;
    std::optional<std::string> file = dataLibrary(engine).pathOf(plan.sceneFile);
    // The error_code overload returns false instead of throwing when the path cannot be examined,
    // so that case gives the same message as a missing file.
    if (!file || !fs::is_regular_file(*file, ec))
        throw ScenarioError("/scene: no scene file \"" + plan.sceneFile + "\" in the data folder");
    engine.scenes.loadScenePath(plan.sceneFile);
}

}  // namespace

json readScenarioField(Engine& engine, const std::string& selector, const std::string& component,
                       const std::string& field) {
    // There is no list position for a direct read, so messages say "read 0" with the engine's
    // current frame count.
    Site site{"read", 0, engine.time.frameCount};
    SelectorTarget t = resolveSelector(engine, selector);
    if (!t) stepError(site, "no object for selector \"" + selector + "\"");
    return readField(t, selector, component, field, site);
}

int runScenario(const json& sc, const std::string& name, const ScenarioOptions& options, std::ostream& out,
                std::ostream& err) {
    // The dumps are flushed first, so the lines written before a failure are out ahead of its
    // message. Returns the status to let each handler report and return in one statement.
    auto report = [&](const std::string& message, int status) {
        out.flush();
        err << message << '\n';
        return status;
    };
    try {
        // Declared before the engine and so destroyed after it: Runner, which belongs to the
        // engine, points to this plan.
        ScenarioPlan plan = readScenarioPlan(sc);
        Engine engine;
        installData(engine, options.dataRoot.empty() ? defaultDataRoot() : options.dataRoot);
        engine.scenes.waitForLoads = true;  // loads take the same frames in every run
        if (!options.persistentDir.empty()) setPersistentFolder(engine, options.persistentDir);
        preferences(engine);  // opened now, so a damaged store is set aside before the run
        // Seeded ahead of the prepare hook and the scene load, so random numbers drawn there
        // follow the scenario's seed too.
        engine.random.setSeed(plan.seed);
        if (options.prepare) options.prepare(engine);
        engine.system<Runner>().setup(plan, out);
        loadScene(engine, plan);
        // Runner numbers this first frame 0 while afterFrame gets 1, so a dump at frame 9 belongs
        // to the call with 10. With "frames" at 0 the loop does not run and no step or dump takes
        // place.
        for (int32_t f = 0; f < plan.frames; ++f) {
            engine.frame(plan.frameTime);
            if (options.afterFrame) options.afterFrame(engine, f + 1);
        }
        out.flush();
        return kScenarioOk;
    } catch (const ScenarioError& e) {
        // Scenario messages hold a step or a JSON pointer but no file, so the scenario's name is
        // put in front; a DataError is printed as it is.
        return report(name + ": " + e.what(), kScenarioStepError);
    } catch (const DataError& e) {
        // Reached for data that fails while the engine is set up or in any frame, not just during
        // the scene load.
        return report(e.what(), kScenarioDataError);
    } catch (const json::exception& e) {
        // JSON library errors count as the scenario's fault. Exception types without a handler
        // here pass on to the caller.
        return report(name + ": " + e.what(), kScenarioStepError);
    }
}

int runScenarioFile(const std::string& path, const ScenarioOptions& options, std::ostream& out,
                    std::ostream& err) {
    // The common strict reader: JSON faults, duplicate keys and runaway nesting come out with
    // their JSON path, and all of them are the scenario's fault.
    json sc;
    try {
        sc = readDataFile(path);
    } catch (const DataError& e) {
        err << (e.missingFile ? path + ": no such file" : std::string(e.what())) << '\n';
        return kScenarioStepError;
    }
    // `sc` stays alive in this function for the whole run, which the plan's pointers into it
    // require.
    return runScenario(sc, path, options, out, err);
}

}  // namespace tb
