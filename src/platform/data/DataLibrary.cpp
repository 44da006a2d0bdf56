#include "platform/data/DataLibrary.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "platform/data/DataFile.h"

namespace tb {

namespace fs = std::filesystem;

namespace {

// Objects inside objects, through templates too. Real levels nest a dozen deep; more than this
// is a damaged or runaway file, refused before the recursive build runs out of stack.
constexpr int kMaxObjectDepth = 100;

// The file a key names under the data folder, or nothing when the key leads out of it: an
// absolute path, a climb past the folder with "..", or a link inside that points outside. Both
// sides have their links resolved, so the folder itself may be reached through one. With no data
// folder (loose files in tests) a key is a path of its own.
std::optional<fs::path> underRoot(const std::string& root, const std::string& key) {
    if (root.empty()) return fs::path(key);
    if (key.empty() || fs::path(key).has_root_path()) return std::nullopt;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    const fs::path file = fs::weakly_canonical(fs::path(root) / key, ec);
    if (ec) return std::nullopt;
    auto [b, f] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (b != base.end() || f == file.end()) return std::nullopt;
    // Errors name the path as given, not as resolved.
    return fs::path(root) / key;
}

DataError outsideDataFolder(const std::string& root, const std::string& key) {
    DataError e(key, "", "is not a file inside the data folder " + root);
    e.outsideDataFolder = true;
    return e;
}

fs::path dataFilePath(const std::string& root, const std::string& key) {
    std::optional<fs::path> p = underRoot(root, key);
    if (!p) throw outsideDataFolder(root, key);
    return *p;
}

// Resolves references of one file: scene paths start at a root object's name, template paths
// are relative to the template's root ("." is the root itself). Binds run once the whole file exists.
// A template's file is read with a context that points at the file including it.
class LoadContext : public ReadContext {
  public:
    // An included file starts at the depth its reference had, so the nesting limit covers the
    // whole chain of files. A template referenced with 3 objects open builds its root as the 4th.
    LoadContext(Engine& e, std::string file, GameObject* templateRoot, LoadContext* including = nullptr)
        : ReadContext(e, std::move(file)),
          including(including),
          depth(including ? including->depth : 0),
          templateRoot_(templateRoot) {}

    // Top-level objects of a scene, each added once its whole subtree is built. Contexts for
    // templates and records leave this empty.
    std::vector<GameObject*> roots;
    LoadContext* const including;
    int depth;  // objects open around the one being read, counted from the outermost file

    // Load checks of every component read, run by the outermost file once all of it (template
    // overrides included) is read and bound.
    void addCheck(Component& c, const TypeDesc& type) {
        // The context of an included file is gone once its instance is built, so the check is
        // stored in the outermost one. The file and path are copied now because both will have
        // moved on by the time the check runs.
        LoadContext* top = this;
        while (top->including) top = top->including;
        top->checks_.push_back({&c, &type, file, path});
    }
    // Each check runs with the file and path of its component put back, so a fault in a template's
    // component names the template and not the scene around it.
    void runChecks() {
        for (auto& c : checks_) {
            file.swap(c.file);
            path = c.path;
            runTypeChecks(*c.type, static_cast<const EngineObject*>(c.component), *this);
            file.swap(c.file);
        }
        checks_.clear();
    }

    void resolveObject(const std::string& ref, std::function<void(GameObject*)> bind) override {
        binds_.push_back({ref, path, std::move(bind)});
    }
    std::shared_ptr<Record> record(const std::string& key) override {
        return dataLibrary(engine).record(engine, key);
    }
    void checkTemplate(const std::string& key) override { dataLibrary(engine).checkTemplate(key, *this); }

    // Root names may repeat. For "A/B" the search goes on to the next root called "A" if the first
    // has no child "B", while plain "A" gives the first one. A template's root is called "." here,
    // so its own name plays no part in the lookup.
    GameObject* find(const std::string& ref) const {
        if (templateRoot_) return ref == "." ? templateRoot_ : templateRoot_->transform().find(ref);
        size_t slash = ref.find('/');
        std::string first = ref.substr(0, slash);
        for (GameObject* r : roots) {
            if (r->name != first) continue;
            if (slash == std::string::npos) return r;
            if (GameObject* g = r->transform().find(std::string_view(ref).substr(slash + 1))) return g;
        }
        return nullptr;
    }
    void setTemplateRoot(GameObject* r) { templateRoot_ = r; }

    void runBinds() {
        for (auto& b : binds_) {
            GameObject* g = find(b.ref);
            // Set before the test, so that the error points at the reference and not at wherever
            // reading ended.
            path = b.path;
            if (!g) fail("no object \"" + b.ref + "\" in this file");
            b.bind(g);
        }
        binds_.clear();
    }

  private:
    struct Bind {
        std::string ref, path;
        std::function<void(GameObject*)> bind;
    };
    struct Check {
        Component* component;
        const TypeDesc* type;
        std::string file, path;
    };
    // Null selects lookup by scene root name. For a template it stays null until the root has been
    // built, so it must be set before runBinds.
    GameObject* templateRoot_;
    std::vector<Bind> binds_;
    std::vector<Check> checks_;
};

// Counts one more level of object nesting for the lifetime of the scope.
class NestingScope {
  public:
    explicit NestingScope(LoadContext& c) : c_(c) {
        // Tested before counting: with 100 objects open the next is refused. A constructor that
        // throws gets no destructor call, so the count must not have been raised yet.
        if (c.depth >= kMaxObjectDepth)
            c.fail("objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        ++c.depth;
    }
    ~NestingScope() { --c_.depth; }

  private:
    LoadContext& c_;
};

void expectKeys(const json& o, std::initializer_list<const char*> allowed, ReadContext& ctx) {
    for (auto& [k, _] : o.items()) {
        bool ok = false;
        for (const char* a : allowed) ok |= k == a;
        if (!ok) {
            // Entering the key first makes the error path end at the unknown key instead of at the
            // object holding it.
            ReadContext::Scope s(ctx, k);
            ctx.fail("unknown key \"" + k + "\"");
        }
    }
}

// Writes just the fields that are named and leaves the others as they were, which is what lets an
// override change a single value. Fields are applied in file order, as the JSON type keeps it.
void readComponentFields(Component& c, const TypeDesc& type, const json& fields, ReadContext& ctx,
                         bool allowType) {
    for (auto& [key, value] : fields.items()) {
        ReadContext::Scope s(ctx, key);
        // Allowed in a component list, where "type" chooses the class. In an override the class is
        // the key above, so "type" is looked up like any other field.
        if (allowType && key == "type") continue;
        // Handled before the field lookup, so "enabled" works on every component without being
        // declared by its type.
        if (key == "enabled") {
            bool e = true;
            FieldIO<bool>::read(e, value, ctx);
            c.setEnabled(e);
            continue;
        }
        const FieldDesc* f = type.field(key);
        if (!f) ctx.fail("unknown field \"" + key + "\" of " + type.name);
        f->read(static_cast<EngineObject*>(&c), value, ctx);
    }
}

GameObject* buildObject(Engine& engine, const json& o, LoadContext& ctx, GameObject* parent);

// Keys that are absent leave the object alone. A template's root passes through here twice, first
// with the template's own values and then with those of the reference, so a reference giving only
// "position" keeps the template's name, rotation and scale.
void applyHeader(GameObject& go, const json& o, ReadContext& ctx) {
    if (o.contains("name")) {
        ReadContext::Scope s(ctx, "name");
        FieldIO<std::string>::read(go.name, o["name"], ctx);
    }
    if (o.contains("tag")) {
        ReadContext::Scope s(ctx, "tag");
        FieldIO<std::string>::read(go.tag, o["tag"], ctx);
    }
    if (o.contains("layer")) {
        ReadContext::Scope s(ctx, "layer");
        int layer = 0;
        FieldIO<int>::read(layer, o["layer"], ctx);
        if (layer < 0 || layer > 31) ctx.fail("layer must be 0..31");
        go.setLayer(layer);
    }
    vec3 v;
    if (o.contains("position")) {
        ReadContext::Scope s(ctx, "position");
        FieldIO<vec3>::read(v, o["position"], ctx);
        go.transform().setLocalPosition(v);
    }
    // Three Euler angles in degrees, relative to the parent like the position and scale.
    if (o.contains("rotation")) {
        ReadContext::Scope s(ctx, "rotation");
        FieldIO<vec3>::read(v, o["rotation"], ctx);
        go.transform().setLocalEulerAngles(v);
    }
    if (o.contains("scale")) {
        ReadContext::Scope s(ctx, "scale");
        FieldIO<vec3>::read(v, o["scale"], ctx);
        go.transform().setLocalScale(v);
    }
    if (o.contains("keep")) {
        ReadContext::Scope s(ctx, "keep");
        bool keep = false;
        FieldIO<bool>::read(keep, o["keep"], ctx);
        // False does nothing, so a reference cannot take back a "keep" that its template has
        // already applied.
        if (keep) go.keepAcrossLoads();
    }
}

// Kept apart from applyHeader because it has to come last, once components, children and overrides
// are in place. Without the key the state stays as it was, for an instance the one its template
// gave.
void applyActive(GameObject& go, const json& o, ReadContext& ctx) {
    if (!o.contains("active")) return;
    ReadContext::Scope s(ctx, "active");
    bool active = true;
    FieldIO<bool>::read(active, o["active"], ctx);
    go.setActive(active);
}

void buildComponents(GameObject& go, const json& list, LoadContext& ctx) {
    if (!list.is_array()) ctx.fail("expected a list of components");
    for (size_t i = 0; i < list.size(); ++i) {
        ReadContext::Scope s(ctx, i);
        const json& cj = list[i];
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
            ctx.fail("a component needs a \"type\"");
        std::string typeName = cj["type"].get<std::string>();
        const TypeDesc* type = Registry::get().find(typeName);
        // A record type is registered under a name too, so the kind is tested as well as the name.
        if (!type || type->kind != TypeKind::Component || !type->createComponent) {
            ReadContext::Scope t(ctx, "type");
            ctx.fail("unknown component type \"" + typeName + "\"");
        }
        // Attached before its fields are read, so setEnabled and the field readers work on a
        // component that already belongs to its object.
        Component* c = go.addComponent(type->createComponent());
        readComponentFields(*c, *type, cj, ctx, true);
        ctx.addCheck(*c, *type);
    }
}

// overrides: {"Child/Path" or ".": {"ComponentType": {"field": value}}}
void applyOverrides(GameObject& root, const json& overrides, ReadContext& ctx) {
    // Changes components the template already has; it cannot add objects or components.
    if (!overrides.is_object()) ctx.fail("expected {\"path\": {\"Component\": {fields}}}");
    for (auto& [path, comps] : overrides.items()) {
        ReadContext::Scope s(ctx, path);
        GameObject* target = path == "." ? &root : root.transform().find(path);
        if (!target) ctx.fail("no object \"" + path + "\" in the template");
        if (!comps.is_object()) ctx.fail("expected {\"Component\": {fields}}");
        for (auto& [typeName, fields] : comps.items()) {
            ReadContext::Scope t(ctx, typeName);
            Component* c = findComponentByType(*target, typeName);
            if (!c) ctx.fail("object \"" + target->path() + "\" has no " + typeName);
            if (!fields.is_object()) ctx.fail("expected an object of fields");
            // The context is that of the including file, so an object reference given in an
            // override is resolved among that file's objects, not inside the template. The fields
            // come from the component's registered type, not from the name written in the file.
            readComponentFields(*c, *Registry::get().typeOf(*c), fields, ctx, false);
        }
    }
}

GameObject* buildTemplateInstance(Engine& engine, const json& o, LoadContext& outer, GameObject* parent) {
    std::string key;
    {
        ReadContext::Scope s(outer, "template");
        FieldIO<std::string>::read(key, o["template"], outer);
    }
    {
        ReadContext::Scope s(outer, "template");
        std::vector<std::string> chain;
        // Walks outwards from the current file, putting each one in front. If a.json includes
        // b.json and b.json includes a.json again, the chain grows to b, then a, b, and the
        // message reads "a.json -> b.json -> a.json". The scene above them is not listed.
        for (LoadContext* c = &outer; c; c = c->including) {
            chain.insert(chain.begin(), c->file);
            if (c->file != key) continue;
            std::string cycle;
            for (auto& f : chain) cycle += f + " -> ";
            outer.fail("templates include each other in a cycle: " + cycle + key);
        }
        // A missing file is this reference's fault; faults inside the template name the template.
        outer.checkTemplate(key);
    }
    const json& tj = dataLibrary(engine).file(key);
    // Made without a root, because the root does not exist until buildObject has read the file
    // with this context.
    LoadContext inner(engine, key, nullptr, &outer);
    GameObject* root = buildObject(engine, tj, inner, parent);
    inner.setTemplateRoot(root);
    // Must precede the overrides. Run later, the template's own references would replace the ones
    // an override has set.
    inner.runBinds();
    applyHeader(*root, o, outer);
    if (o.contains("overrides")) {
        ReadContext::Scope s(outer, "overrides");
        applyOverrides(*root, o["overrides"], outer);
    }
    applyActive(*root, o, outer);
    return root;
}

GameObject* buildObject(Engine& engine, const json& o, LoadContext& ctx, GameObject* parent) {
    if (!o.is_object()) ctx.fail("expected an object");
    if (o.contains("template")) {
        // No "components" or "children" here: an instance differs from its template through the
        // header keys and "overrides" alone.
        expectKeys(o,
                   {"template", "name", "tag", "layer", "position", "rotation", "scale", "active", "keep",
                    "overrides"},
                   ctx);
        return buildTemplateInstance(engine, o, ctx, parent);  // its root counts in the template's file
    }
    NestingScope nesting(ctx);
    expectKeys(
        o,
        {"name", "tag", "layer", "position", "rotation", "scale", "active", "keep", "components", "children"},
        ctx);
    GameObject* go = engine.createObject("GameObject", parent);
    applyHeader(*go, o, ctx);
    if (o.contains("components")) {
        ReadContext::Scope s(ctx, "components");
        buildComponents(*go, o["components"], ctx);
    }
    if (o.contains("children")) {
        ReadContext::Scope s(ctx, "children");
        const json& ch = o["children"];
        if (!ch.is_array()) ctx.fail("expected a list of objects");
        for (size_t i = 0; i < ch.size(); ++i) {
            ReadContext::Scope c(ctx, i);
            // The result can be dropped, as the child was created under its parent.
            buildObject(engine, ch[i], ctx, go);
        }
    }
    applyActive(*go, o, ctx);
    return go;
}

// A scene file and every data file it names (templates, records, animator graphs, found as
// ".json" strings anywhere in it), read and parsed on the loader thread or in slices on the main
// thread, one file at a time. The reader has a copy of the library's cache and the data folder's
// path and touches nothing else; what it parsed joins the cache when the scene is built on the
// main thread.
class JsonScene : public SceneContent {
  public:
    JsonScene(std::string key, std::string root, DataLibrary::Files cached)
        : key_(std::move(key)),
          root_(std::move(root)),
          cached_(std::move(cached)),
          queue_{key_},
          seen_{key_} {}

    bool readSlice(LoadProgress& progress, Clock::time_point deadline) override {
        // At least one file per slice, so a budget shorter than a file still gets through.
        for (bool first = true; done_ < queue_.size(); first = false) {
            if (progress.cancelled.load(std::memory_order_relaxed)) return true;
            if (!first && Clock::now() >= deadline) return false;
            const std::string key = queue_[done_];
            std::shared_ptr<const json> document = known(key);
            if (!document) {
                if (key == key_) {
                    document = parse(key);
                } else {
                    // A file that fails here fails again in the build, which names its reference.
                    try {
                        document = parse(key);
                    } catch (const DataError&) {
                    }
                }
                if (document) read_.emplace(key, document);
            }
            if (document) collectFiles(*document, queue_, seen_);
            ++done_;
            progress.fraction.store(float(done_) / float(queue_.size()), std::memory_order_relaxed);
        }
        scene_ = known(key_);
        return true;
    }

    void instantiate(Engine& engine) override {
        DataLibrary& library = dataLibrary(engine);
        for (auto& [key, document] : read_) library.adopt(key, document);
        read_.clear();
        // The scene is unset if reading was cancelled or did not take place; the library then
        // reads the file here.
        const json& scene = scene_ ? *scene_ : library.file(key_);
        LoadContext ctx(engine, key_, nullptr);
        if (!scene.is_object()) ctx.fail("expected a scene object");
        expectKeys(scene, {"objects"}, ctx);
        if (!scene.contains("objects") || !scene["objects"].is_array())
            ctx.fail("a scene needs an \"objects\" list");
        ReadContext::Scope s(ctx, "objects");
        const json& objects = scene["objects"];
        for (size_t i = 0; i < objects.size(); ++i) {
            ReadContext::Scope c(ctx, i);
            ctx.roots.push_back(buildObject(engine, objects[i], ctx, nullptr));
        }
        // Runs after the last root is built, so an object may refer to one further down the list.
        // The checks follow, so they see references already bound.
        ctx.runBinds();
        ctx.runChecks();
    }

  private:
    std::shared_ptr<const json> known(const std::string& key) const {
        if (auto it = cached_.find(key); it != cached_.end()) return it->second;
        if (auto it = read_.find(key); it != read_.end()) return it->second;
        return nullptr;
    }
    std::shared_ptr<const json> parse(const std::string& key) const {
        return std::make_shared<const json>(readDataFile(dataFilePath(root_, key).string()));
    }
    static void collectFiles(const json& v, std::vector<std::string>& queue, std::set<std::string>& seen) {
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            if (s.size() > 5 && s.ends_with(".json") && seen.insert(s).second) queue.push_back(s);
        } else if (v.is_structured()) {
            for (const json& child : v) collectFiles(child, queue, seen);
        }
    }

    std::string key_, root_;
    DataLibrary::Files cached_;
    DataLibrary::Files read_;         // parsed by the reader, not yet in the library
    std::vector<std::string> queue_;  // files to read, in the order they were found
    std::set<std::string> seen_;      // files queued so far
    size_t done_ = 0;                 // files of the queue read
    std::shared_ptr<const json> scene_;
};

}  // namespace

// A variable that is set but empty counts too; keys are then taken relative to the working
// directory.
std::string defaultDataRoot() {
    if (const char* env = std::getenv("TETHERBLADE_DATA")) return env;
    return TB_SOURCE_DATA_DIR;
}

DataLibrary& dataLibrary(Engine& engine) { return engine.extension<DataLibrary>(); }

const json& DataLibrary::file(const std::string& key) {
    auto it = files_.find(key);
    if (it != files_.end()) return *it->second;
    auto document = std::make_shared<const json>(readDataFile(dataFilePath(root, key).string()));
    return *files_.emplace(key, std::move(document)).first->second;
}

std::optional<std::string> DataLibrary::pathOf(const std::string& key) const {
    std::optional<fs::path> p = underRoot(root, key);
    if (!p) return std::nullopt;
    return p->string();
}

std::string DataLibrary::confinedPath(const std::string& key) const {
    return dataFilePath(root, key).string();
}

void DataLibrary::checkTemplate(const std::string& key, ReadPath& at) const {
    if (files_.count(key)) return;  // read already (a scene's reader, an earlier use)
    std::optional<fs::path> inside = underRoot(root, key);
    if (!inside) at.fail("template \"" + key + "\" is not a file inside the data folder " + root);
    const fs::path& p = *inside;
    std::error_code ec;
    if (fs::is_directory(p, ec))
        at.fail("template \"" + key + "\" is a folder (" + p.string() + "), not a file");
    if (!fs::is_regular_file(p, ec))
        at.fail("no template \"" + key + "\" (" + p.string() + " does not exist)");
}

// emplace keeps a document that is already there, so references handed out by file() are not left
// dangling by a scene that parsed the same file.
void DataLibrary::adopt(const std::string& key, std::shared_ptr<const json> document) {
    if (document) files_.emplace(key, std::move(document));
}

std::shared_ptr<Record> DataLibrary::record(Engine& engine, const std::string& key) {
    auto it = records_.find(key);
    if (it != records_.end()) return it->second;
    const json& j = file(key);
    LoadContext ctx(engine, key, nullptr);
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        ctx.fail("a record needs a \"type\"");
    const TypeDesc* type = Registry::get().find(j["type"].get<std::string>());
    if (!type || type->kind != TypeKind::Record || !type->createRecord) {
        ReadContext::Scope s(ctx, "type");
        ctx.fail("unknown record type \"" + j["type"].get<std::string>() + "\"");
    }
    auto rec = type->createRecord();
    rec->key = key;
    rec->engine = &engine;
    // If A names B and B names A, reading B gets the entry for A from here, still partly filled,
    // instead of recursing without end.
    records_[key] = rec;  // before the fields: records may refer to each other
    try {
        for (auto& [k, value] : j.items()) {
            if (k == "type") continue;
            ReadContext::Scope s(ctx, k);
            const FieldDesc* f = type->field(k);
            if (!f) ctx.fail("unknown field \"" + k + "\" of " + type->name);
            f->read(static_cast<EngineObject*>(rec.get()), value, ctx);
        }
        // A record's context has no roots and no template root, so a reference to a scene object
        // fails here.
        ctx.runBinds();
        // Binding leaves the path at the last reference; the type checks concern the record as a
        // whole.
        ctx.path.clear();
        runTypeChecks(*type, static_cast<const EngineObject*>(rec.get()), ctx);
    } catch (...) {
        // Otherwise a later request would be given the half-read record as if it had loaded.
        records_.erase(key);
        throw;
    }
    return rec;
}

void installData(Engine& engine, const std::string& dataRoot) {
    DataLibrary& lib = dataLibrary(engine);
    lib.root = dataRoot;
    const json& build = lib.file("build.json");
    LoadContext ctx(engine, "build.json", nullptr);
    if (!build.is_object() || !build.contains("scenes"))
        ctx.fail("expected {\"scenes\": [scene files by build index]}");
    expectKeys(build, {"scenes"}, ctx);
    ReadContext::Scope s(ctx, "scenes");
    std::vector<std::string> scenes;
    FieldIO<std::vector<std::string>>::read(scenes, build["scenes"], ctx);
    for (size_t i = 0; i < scenes.size(); ++i) {
        ReadContext::Scope at(ctx, i);
        if (!lib.pathOf(scenes[i]))
            ctx.fail("scene \"" + scenes[i] + "\" is not a file inside the data folder " + lib.root);
    }
    engine.scenes.buildList = std::move(scenes);
    engine.scenes.prepare = [&engine](const std::string& path) -> std::unique_ptr<SceneContent> {
        DataLibrary& library = dataLibrary(engine);
        return std::make_unique<JsonScene>(path, library.root, library.files());
    };
}

GameObject* instantiateJson(Engine& engine, const json& object, const std::string& file, GameObject* parent) {
    GameObject* root;
    {
        Engine::LoadScope scope(engine);
        LoadContext ctx(engine, file, nullptr);
        root = buildObject(engine, object, ctx, parent);
        // Paths inside the object are relative to the object itself, with "." for its root, as in
        // a template.
        ctx.setTemplateRoot(root);
        ctx.runBinds();
        ctx.runChecks();
    }
    // Inside a wider load the steps are left to whoever opened it. Called from instantiatePlaced,
    // this is skipped and that function runs them after placing the object.
    if (!engine.loading()) engine.runCreationSteps();
    return root;
}

namespace {
// The position and rotation are world values, even under a parent. A null rotation keeps the one
// from the template.
GameObject* instantiatePlaced(Engine& engine, const TemplateRef& tpl, vec3 position, const quat* rotation,
                              GameObject* parent) {
    const json& j = dataLibrary(engine).file(tpl.key);
    GameObject* root;
    {
        // Placed before the creation steps run, so they see the final pose.
        Engine::LoadScope scope(engine);
        root = instantiateJson(engine, j, tpl.key, parent);
        root->transform().setPosition(position);
        if (rotation) root->transform().setRotation(*rotation);
    }
    if (!engine.loading()) engine.runCreationSteps();
    return root;
}
}  // namespace

GameObject* instantiate(Engine& engine, const TemplateRef& tpl, vec3 position, quat rotation,
                        GameObject* parent) {
    return instantiatePlaced(engine, tpl, position, &rotation, parent);
}

GameObject* instantiate(Engine& engine, const TemplateRef& tpl, vec3 position, GameObject* parent) {
    return instantiatePlaced(engine, tpl, position, nullptr, parent);
}

}  // namespace tb
