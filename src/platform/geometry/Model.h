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
// A skinned model also gives its skeleton (the joints of its first skin, with each joint's rest
// pose) and its animation clips as plain data, mirrored the same way. A mesh on a skinned node
// gets its vertices' joints and weights (JOINTS_0, WEIGHTS_0): every joint index must name a joint
// of the skin and the weights must be finite, not negative and add up to one (within 1 %; they
// are then scaled to add up to exactly one), else the file does not load. Its vertices also carry
// their material's colour (Mesh::colors), so a SkinnedMeshRenderer draws it in one call.
//
// A material's base colour texture is read from the image held in the file (PNG) and drawn with
// the mesh's first UV set; other textures (normal, metal and roughness maps) are not read.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/geometry/Bitmap.h"
#include "platform/geometry/Mesh.h"

namespace tb {

struct ModelMaterial {
    std::string name;  // the glTF material's name; "" for a primitive without material
    Color color;       // base colour factor, display (sRGB) values
    // The base colour texture, multiplied with the colour; shared by the materials naming it.
    std::shared_ptr<const Bitmap> image;
};

struct ModelNode {
    std::string name;
    std::shared_ptr<Mesh> mesh;            // shared by every user; never modified
    std::vector<ModelMaterial> materials;  // one per submesh
};

struct ModelSkeleton {
    std::vector<std::string> joints;     // bone names, in the skin's joint order
    std::vector<int> parents;            // index of each joint's parent joint, -1 for a root
    std::vector<glm::mat4> inverseBind;  // model space to each joint's bind space
    // Each joint's rest pose relative to its parent joint (a root's relative to the model).
    std::vector<vec3> restTranslation;
    std::vector<quat> restRotation;
    std::vector<vec3> restScale;

    // Index of the joint of that name, or -1.
    int joint(const std::string& name) const;
};

// One animated property of one joint: key times in seconds, ascending, and one value per key
// (translation and scale in xyz; rotation a quaternion in xyzw).
struct ModelChannel {
    enum class Path { Translation, Rotation, Scale };
    int joint = -1;
    Path path = Path::Rotation;
    bool step = false;  // hold each key until the next, else interpolate linearly
    std::vector<float> times;
    std::vector<vec4> values;
};

struct ModelClip {
    std::string name;
    float duration = 0;  // seconds: the last key of any channel
    std::vector<ModelChannel> channels;
};

struct Model {
    std::string file;  // the key it was read under, for messages
    std::vector<ModelNode> nodes;
    ModelSkeleton skeleton;        // no joints when the model has no skin
    std::vector<ModelClip> clips;  // channels on joints only

    // The clip of that name, or nullptr.
    const ModelClip* clip(const std::string& name) const;

    // The node of that name, or nullptr; an empty name finds the only node of a one-node model.
    const ModelNode* node(const std::string& name) const;
    // "Barrel, Lid": the node names, for messages.
    std::string nodeNames() const;
    // "Idle, Run": the clip names, for messages.
    std::string clipNames() const;
};

// Reads a model from its bytes. Throws DataError naming `file` (and, for faults inside it, the
// JSON pointer of the glTF part at fault) for bytes that are not glTF, an unsupported or
// inconsistent part, or an index or accessor outside its buffer.
Model readModel(const std::vector<unsigned char>& bytes, const std::string& file);
// Reads a model file; a missing or unreadable file is DataError::cannotOpen(file).
Model loadModel(const std::string& path, const std::string& file);

}  // namespace tb
