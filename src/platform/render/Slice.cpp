/*
 * Cuts an object's mesh by a world plane and builds a drawable object from each half.
 * sliceObject() runs the whole path: cutObject() produces both meshes, then makePart() copies
 * pose, materials and shadow flags from the target for each half. The target itself is only read.
 */
#include "platform/render/Slice.h"

#include "platform/core/Engine.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace tb {

namespace {

GameObject* makePart(Engine& engine, const Mesh& part, const GameObject& target,
                     std::shared_ptr<Material> cutMaterial, const char* suffix) {
    const Transform& t = target.transform();
    GameObject* go = engine.createObject(target.name + suffix);
    go->transform().setPosition(t.position());
    go->transform().setRotation(t.rotation());
    // The new object has no parent, so its local scale has to carry the target's whole world
    // scale.
    go->transform().setLocalScale(t.lossyScale());

    // Submesh i draws with materials[i] and the cap is the last submesh, so the source
    // materials are laid out one per source submesh (the last one repeating, as it drew).
    const auto* src = target.getComponent<MeshRenderer>();
    auto* renderer = go->addComponent<MeshRenderer>();
    // The cap is left out of the count, and the empty case is tested first because 0 - 1 would
    // wrap round to a huge unsigned number. Three submeshes give two source slots; with a single
    // source material both slots use it.
    size_t sourceSubmeshes = part.submeshes.empty() ? 0 : part.submeshes.size() - 1;
    for (size_t i = 0; i < sourceSubmeshes; ++i) {
        std::shared_ptr<Material> m;
        if (src && !src->materials.empty()) m = src->materials[std::min(i, src->materials.size() - 1)];
        // With no source material a null is still pushed, which keeps the cut material at the
        // cap's index.
        renderer->materials.push_back(std::move(m));
    }
    renderer->materials.push_back(std::move(cutMaterial));
    if (src) {
        renderer->castShadows = src->castShadows;
        renderer->receiveShadows = src->receiveShadows;
    }
    // The mesh is copied, so the part does not depend on the lifetime of the cut result.
    go->addComponent<MeshFilter>()->setMesh(std::make_shared<Mesh>(part));
    return go;
}

}  // namespace

std::optional<SliceResult> cutObject(const GameObject& target, vec3 planePoint, vec3 planeNormal) {
    const auto* filter = target.getComponent<MeshFilter>();
    if (!filter || !filter->mesh()) return std::nullopt;
    return MeshSlicer::slice(*filter->mesh(), target.transform().localToWorld(), planePoint, planeNormal);
}

GameObject* makeUpperPart(Engine& engine, const SliceResult& cut, const GameObject& target,
                          std::shared_ptr<Material> cutMaterial) {
    return makePart(engine, cut.upper, target, std::move(cutMaterial), " upper");
}

GameObject* makeLowerPart(Engine& engine, const SliceResult& cut, const GameObject& target,
                          std::shared_ptr<Material> cutMaterial) {
    return makePart(engine, cut.lower, target, std::move(cutMaterial), " lower");
}

std::optional<SlicedObjects> sliceObject(Engine& engine, const GameObject& target, vec3 planePoint,
                                         vec3 planeNormal, std::shared_ptr<Material> cutMaterial) {
    auto cut = cutObject(target, planePoint, planeNormal);
    if (!cut) return std::nullopt;
    SlicedObjects parts;
    // The first part takes a copy of the material pointer; only the last use may move it away.
    parts.upper = makeUpperPart(engine, *cut, target, cutMaterial);
    parts.lower = makeLowerPart(engine, *cut, target, std::move(cutMaterial));
    return parts;
}

}  // namespace tb
