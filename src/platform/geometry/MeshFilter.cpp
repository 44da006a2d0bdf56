/*
 * Works out which mesh an object uses: one handed over by code, a node of a model file, or a named
 * primitive. Data fields, setModel and setPrimitive only record names; mesh() does the lookup on
 * its next call and keeps the result until a name changes. Model files are read while the field is
 * parsed or inside setModel, so mesh() and modelNode() ask the library only for cached nodes.
 */
#include "platform/geometry/MeshFilter.h"

#include <map>
#include <mutex>

#include "platform/data/Registry.h"
#include "platform/geometry/ModelLibrary.h"
#include "platform/geometry/Primitives.h"

namespace tb {

template <>
struct FieldIO<PrimitiveName> {
    static void read(PrimitiveName& out, const json& v, ReadContext& ctx) {
        if (v.is_null()) {
            out.name.clear();
            return;
        }
        if (!v.is_string()) ctx.fail("expected the name of a primitive mesh");
        std::string n = v.get<std::string>();
        if (!MeshFilter::isPrimitive(n))
            ctx.fail("unknown primitive mesh \"" + n +
                     "\" (cube, sphere, capsule, cylinder, plane, quad, ramp)");
        out.name = std::move(n);
    }
    // An empty name is written as null because read would reject an empty string as an unknown
    // primitive.
    static json write(const PrimitiveName& p) { return p.name.empty() ? json(nullptr) : json(p.name); }
};

void FieldIO<ModelRef>::read(ModelRef& out, const json& v, ReadContext& ctx) {
        if (v.is_null()) {
            out.key.clear();
            return;
        }
        if (!v.is_string()) ctx.fail("expected the path of a model file (\"models/NAME.glb\")");
        std::string key = v.get<std::string>();
        if (key.empty()) ctx.fail("expected the path of a model file (\"models/NAME.glb\")");
        try {
            // Loading here reports a bad path at the field that names it, and puts the model in
            // the library for modelNode() to find later.
            modelLibrary(ctx.engine).model(ctx.engine, key);
        } catch (const DataError& e) {
            if (e.missingFile) ctx.fail("no model file \"" + key + "\"");
            if (e.outsideDataFolder) ctx.fail("model \"" + key + "\" is not a file inside the data folder");
            ctx.fail("model " + std::string(e.what()));
        }
        out.key = std::move(key);
}
json FieldIO<ModelRef>::write(const ModelRef& m) { return m.key.empty() ? json(nullptr) : json(m.key); }

namespace {
// Data loading accepts only these names. primitive() does not consult the list, so a new shape
// must be added here, and to the message in read, before data can name it.
const char* const kPrimitiveNames[] = {"cube", "sphere", "capsule", "cylinder", "plane", "quad", "ramp"};

// Unit-size primitive meshes from the geometry library's primitive builders.
std::shared_ptr<Mesh> makePrimitiveMesh(const std::string& name) { return primitives::builtin(name); }
}  // namespace

bool MeshFilter::isPrimitive(const std::string& name) {
    for (const char* n : kPrimitiveNames)
        if (name == n) return true;
    return false;
}

std::shared_ptr<Mesh> MeshFilter::primitive(const std::string& name) {
    // Built once per process and shared: primitives are never modified.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Mesh>> cache;
    // Held while the mesh is built too, so two threads asking for the same new name cannot both
    // build it.
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    auto m = makePrimitiveMesh(name);
    // A null result is not stored, so an unknown name is tried again on each call.
    if (m) cache.emplace(name, m);
    return m;
}

const std::shared_ptr<Mesh>& MeshFilter::mesh() const {
    // A mesh from code wins even if the public name fields are written afterwards; only setModel
    // or setPrimitive ends that.
    if (fromCode_) return mesh_;
    if (!modelFile.key.empty()) {
        // Comparing key and node catches direct writes to the public fields. A null result counts
        // as resolved too, and is not retried until one of them changes.
        if (!resolved_ || resolvedName_ != modelFile.key || resolvedNode_ != nodeName) {
            const ModelNode* n = modelNode();
            mesh_ = n ? n->mesh : nullptr;
            resolvedName_ = modelFile.key;
            resolvedNode_ = nodeName;
            resolved_ = true;
        }
    } else if (!resolved_ || resolvedName_ != meshName.name) {
        mesh_ = meshName.name.empty() ? nullptr : primitive(meshName.name);
        resolvedName_ = meshName.name;
        resolved_ = true;
    }
    return mesh_;
}

const ModelNode* MeshFilter::modelNode() const {
    if (fromCode_ || modelFile.key.empty()) return nullptr;
    return modelLibrary(engine()).cachedNode(modelFile.key, nodeName);
}

void MeshFilter::setModel(const std::string& key, const std::string& node) {
    // Loaded and checked before any member changes, so a throw leaves the filter as it was.
    const Model& model = modelLibrary(engine()).model(engine(), key);
    if (!model.node(node))
        throw DataError(key, "",
                        node.empty() ? "the model has several nodes; name one (" + model.nodeNames() + ")"
                                     : "no node \"" + node + "\" (its nodes: " + model.nodeNames() + ")");
    fromCode_ = false;
    meshName.name.clear();
    modelFile.key = key;
    nodeName = node;
    resolved_ = false;
}

void MeshFilter::setMesh(std::shared_ptr<Mesh> m) {
    mesh_ = std::move(m);
    fromCode_ = true;
    meshName.name.clear();
    modelFile.key.clear();
    nodeName.clear();
}

void MeshFilter::setPrimitive(const std::string& name) {
    fromCode_ = false;
    modelFile.key.clear();
    nodeName.clear();
    meshName.name = name;
    // Needed even when the name is unchanged: after "cube", then setMesh, then "cube" again,
    // resolvedName_ still matches while mesh_ holds the mesh from code.
    resolved_ = false;
}

TB_REGISTER(MeshFilter) {
    t.field("mesh", &MeshFilter::meshName);
    t.field("model", &MeshFilter::modelFile);
    t.field("node", &MeshFilter::nodeName);
    // The file was read with the "model" field; the node is known once both fields are.
    t.check([](const MeshFilter& f, ReadContext& ctx) {
        if (f.modelFile.key.empty()) {
            if (f.nodeName.empty()) return;
            ReadContext::Scope s(ctx, "node");
            ctx.fail("\"node\" names a node of a model, and this MeshFilter has no \"model\"");
        }
        // With both set, mesh() would use the model and silently ignore the primitive.
        if (!f.meshName.name.empty()) {
            ReadContext::Scope s(ctx, "mesh");
            ctx.fail("give either a primitive \"mesh\" or a \"model\", not both");
        }
        const Model& model = modelLibrary(ctx.engine).model(ctx.engine, f.modelFile.key);
        if (model.node(f.nodeName)) return;
        ReadContext::Scope s(ctx, "node");
        if (f.nodeName.empty())
            ctx.fail(f.modelFile.key + " has several nodes; name one in \"node\" (" + model.nodeNames() +
                     ")");
        ctx.fail(f.modelFile.key + " has no node \"" + f.nodeName + "\" (its nodes: " + model.nodeNames() +
                 ")");
    });
}

}  // namespace tb
