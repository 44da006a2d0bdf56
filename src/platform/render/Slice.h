#pragma once
// Cutting scene objects in two: the object's mesh is sliced by a world plane and each part
// becomes a new object that only draws (MeshFilter + MeshRenderer), posed like the cut object,
// on layer 0 with no parent. The caller adds physics to the parts and destroys the original.
// A part's scale is the cut object's world (lossy) scale, so a skew from a rotated child of a
// non-uniformly scaled parent is not kept.
#include <memory>
#include <optional>

#include "platform/geometry/MeshSlicer.h"

namespace tb {

class Engine;
class GameObject;
class Material;

struct SlicedObjects {
    GameObject* upper = nullptr;  // on the side the plane normal points to
    GameObject* lower = nullptr;
};

// The two parts of the object's mesh, in its object space; nothing when it has no mesh or the
// plane does not cut it.
std::optional<SliceResult> cutObject(const GameObject& target, vec3 planePoint, vec3 planeNormal);

// New objects holding one part of a cut: the cut object's materials, one per source submesh,
// then `cutMaterial` on the cap faces.
GameObject* makeUpperPart(Engine& engine, const SliceResult& cut, const GameObject& target,
                          std::shared_ptr<Material> cutMaterial);
GameObject* makeLowerPart(Engine& engine, const SliceResult& cut, const GameObject& target,
                          std::shared_ptr<Material> cutMaterial);

// Cut, then both parts; nothing (and no new objects) when the plane does not cut the object.
std::optional<SlicedObjects> sliceObject(Engine& engine, const GameObject& target, vec3 planePoint,
                                         vec3 planeNormal, std::shared_ptr<Material> cutMaterial);

}  // namespace tb
