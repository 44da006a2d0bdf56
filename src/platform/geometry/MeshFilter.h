#pragma once
// The mesh of an object: its MeshRenderer draws it and its MeshCollider collides with it. In data,
// `mesh` names a built-in primitive ("cube", "sphere", "capsule", "cylinder", "plane", "quad") of
// unit size; the object's transform scale sizes it. Or `model` names a model file under the data
// folder and `node` one of its nodes ("model": "models/barrel.glb", "node": "Barrel"), drawn at its
// authored size; a MeshRenderer listing no materials then draws it in the model's own colours.
// Code may instead hand it any mesh.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/data/FieldIO.h"
#include "platform/geometry/Mesh.h"
#include "platform/geometry/ModelRef.h"

namespace tb {

// Name of a built-in primitive mesh; data loading rejects unknown names.
struct PrimitiveName {
    std::string name;
    friend bool operator==(const PrimitiveName&, const PrimitiveName&) = default;
};

struct ModelNode;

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
    // Draws node `node` of the model under `key` (an empty node: the model's only one), reading
    // the file now. Throws DataError naming the file, or the node, when either is missing.
    void setModel(const std::string& key, const std::string& node = "");
    // The model node drawn, or nullptr when the mesh does not come from a model.
    const ModelNode* modelNode() const;

    PrimitiveName meshName;  // data field "mesh"
    ModelRef modelFile;      // data field "model"
    std::string nodeName;    // data field "node"

  private:
    mutable std::shared_ptr<Mesh> mesh_;
    mutable std::string resolvedName_;  // primitive name or model key mesh_ was looked up for
    mutable std::string resolvedNode_;  // model node mesh_ was looked up for
    mutable bool resolved_ = false;
    bool fromCode_ = false;
};

}  // namespace tb
