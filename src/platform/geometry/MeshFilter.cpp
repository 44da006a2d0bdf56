/*
 * Resolves a component's mesh lazily from a primitive name, or holds one handed over by code.
 * Loading and setPrimitive only store the name; the next mesh() call looks it up in a process-wide
 * cache, so components naming the same primitive share one Mesh.
 */
#include "platform/geometry/MeshFilter.h"

#include <map>
#include <mutex>

#include "platform/data/Registry.h"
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
    static json write(const PrimitiveName& p) { return p.name.empty() ? json(nullptr) : json(p.name); }
};

namespace {
// The error text in read() repeats this list by hand, so change both together.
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
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    auto m = makePrimitiveMesh(name);
    // A null result is not cached, so unknown names never fill the map.
    if (m) cache.emplace(name, m);
    return m;
}

const std::shared_ptr<Mesh>& MeshFilter::mesh() const {
    // Comparing names catches direct writes to meshName: after "cube" was resolved, assigning
    // "sphere" triggers a new lookup. A null result also counts as resolved and is not retried.
    if (!fromCode_ && (!resolved_ || resolvedName_ != meshName.name)) {
        mesh_ = meshName.name.empty() ? nullptr : primitive(meshName.name);
        resolvedName_ = meshName.name;
        resolved_ = true;
    }
    return mesh_;
}

// Even a null mesh set here overrides meshName until setPrimitive is called. Clearing the name
// makes the data field write as null.
void MeshFilter::setMesh(std::shared_ptr<Mesh> m) {
    mesh_ = std::move(m);
    fromCode_ = true;
    meshName.name.clear();
}

void MeshFilter::setPrimitive(const std::string& name) {
    fromCode_ = false;
    meshName.name = name;
    resolved_ = false;
}

TB_REGISTER(MeshFilter) { t.field("mesh", &MeshFilter::meshName); }

}  // namespace tb
