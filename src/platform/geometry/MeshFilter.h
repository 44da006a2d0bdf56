#pragma once
// The mesh of an object: its MeshRenderer draws it and its MeshCollider collides with it. In data,
// `mesh` names a built-in primitive ("cube", "sphere", "capsule", "cylinder", "plane", "quad") of
// unit size; the object's transform scale sizes it. Code may instead hand it any mesh.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/geometry/Mesh.h"

namespace tb {

// Name of a built-in primitive mesh; data loading rejects unknown names.
struct PrimitiveName {
    std::string name;
    friend bool operator==(const PrimitiveName&, const PrimitiveName&) = default;
};

class MeshFilter : public Component {
  public:
    // The shared mesh of a primitive by name, or nullptr for an unknown name.
    static std::shared_ptr<Mesh> primitive(const std::string& name);
    static bool isPrimitive(const std::string& name);

    // The mesh to draw: the one set by code, else the named primitive (nullptr when neither).
    const std::shared_ptr<Mesh>& mesh() const;
    void setMesh(std::shared_ptr<Mesh> m);
    const std::string& primitiveName() const { return meshName.name; }
    void setPrimitive(const std::string& name);

    PrimitiveName meshName;  // data field "mesh"

  private:
    mutable std::shared_ptr<Mesh> mesh_;
    mutable std::string resolvedName_;  // primitive name mesh_ was looked up for
    mutable bool resolved_ = false;
    bool fromCode_ = false;
};

}  // namespace tb
