#pragma once
// A model file (glTF 2.0, binary .glb or text .gltf) read into engine meshes: one Mesh per named
// node that holds a mesh, one submesh per glTF primitive, and the colour of each primitive's
// material. A node's mesh is in the node's own space (its transform in the file is not applied).
//
// glTF is right-handed and the engine's world is left-handed (x right, y up, z forward), so x is
// mirrored and every triangle's winding turned on the way in: a model looks as it was authored and
// closed meshes keep the primitives' outward winding. Material colours in glTF are linear; the
// renderer takes display (sRGB) colours, so they are converted.
//
// Not read yet: textures (a material's base colour texture would need the image decoded from its
// buffer view, kept with the model and bound by the backend, with the UVs that meshes already
// carry), skins and animations.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/geometry/Mesh.h"

namespace tb {

struct ModelMaterial {
    std::string name;  // the glTF material's name; "" for a primitive without material
    Color color;       // base colour factor, display (sRGB) values
};

struct ModelNode {
    std::string name;
    std::shared_ptr<Mesh> mesh;            // shared by every user; never modified
    std::vector<ModelMaterial> materials;  // one per submesh
};

struct Model {
    std::string file;  // the key it was read under, for messages
    std::vector<ModelNode> nodes;

    // The node of that name, or nullptr; an empty name finds the only node of a one-node model.
    const ModelNode* node(const std::string& name) const;
    // "Barrel, Lid": the node names, for messages.
    std::string nodeNames() const;
};

// Reads a model from its bytes. Throws DataError naming `file` (and, for faults inside it, the
// JSON pointer of the glTF part at fault) for bytes that are not glTF, an unsupported or
// inconsistent part, or an index or accessor outside its buffer.
Model readModel(const std::vector<unsigned char>& bytes, const std::string& file);
// Reads a model file; a missing or unreadable file is DataError::cannotOpen(file).
Model loadModel(const std::string& path, const std::string& file);

}  // namespace tb
