/*
 * Turns the bytes of a glTF file, binary or JSON, into the engine's Model: named nodes with meshes
 * and materials, one skeleton and the clips that move it. loadModel reads the file and hands its
 * bytes to readModel, which has tinygltf parse them and then converts the skeleton, the mesh nodes
 * and the clips in that order, since the later steps rely on joints the first has checked. Array
 * data is read through AccessorView, which proves its range before a read. Positions, normals,
 * joint poses, bind matrices and keys are mirrored across x and triangle corners swapped to match,
 * so a change to one of these must be made to the others. Bad input ends in a DataError that names
 * the file and, where there is one, the element at fault.
 */
#include "platform/geometry/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>  // before tinygltf, whose writer needs it even without its file system
#include <iterator>
#include <limits>
#include <optional>
#include <set>

#include "platform/data/DataError.h"
#include "platform/data/DataFile.h"
#include "platform/geometry/Bitmap.h"
#include "platform/io/PersistentData.h"

// tinygltf's implementation lives here and nowhere else. It gets no file system: a model is read
// from bytes, and a buffer or image naming another file is an error (see refuseOtherFiles), so a
// model file is self-contained and cannot make the loader open any path. Textures are PNG, decoded
// by the engine's one image decoder.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>

namespace tb {

namespace {

constexpr int kTriangles = TINYGLTF_MODE_TRIANGLES;

// Encodes a linear channel with the sRGB curve, a straight line near black and a power above it.
// Clamping first keeps the result in 0..1: 0 stays 0, 1 stays 1, and 0.5 becomes about 0.735.
float linearToDisplay(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return float(c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055);
}

// Callers go on after this as if the check had passed, with no return of their own, so it must
// keep throwing. The pointer is a path to the element inside the glTF JSON, such as
// "/accessors/3", and is empty when the whole file is at fault.
[[noreturn]] void fail(const std::string& file, const std::string& pointer, const std::string& message) {
    throw DataError(file, pointer, message);
}

// Built byte by byte, so the result does not depend on the host's byte order or on alignment: the
// bytes 2, 0, 0, 0 give 2. There is no range check; the caller must know that at + 3 lies inside
// the vector.
uint32_t readLe32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// tinygltf's hook for an image held in the model: decoded to RGBA by decodePng, or the reason why not.
bool decodeModelImage(tinygltf::Image* image, int index, std::string* err, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
    // A DataError must not pass through the parser, so it is turned into text in err and a false
    // return, which makes the load fail. readModel puts that text in its own error.
    try {
        Bitmap decoded = decodePng(bytes, size_t(size), "image");
        image->width = decoded.width;
        image->height = decoded.height;
        // These three fields describe the RGBA bytes stored below, and ModelImages::texture checks
        // them again before it builds a Bitmap. They must change together with the decoder's
        // output format.
        image->component = 4;
        image->bits = 8;
        image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
        image->image = std::move(decoded.rgba);
        return true;
    } catch (const DataError& e) {
        if (err) *err += "image " + std::to_string(index) + " " + e.message + "\n";
        return false;
    }
}

// The file callbacks tinygltf reaches for a buffer or image stored in another file: that file is
// never opened, and the reason is what the load error says.
tinygltf::FsCallbacks refuseOtherFiles() {
    tinygltf::FsCallbacks fs{};
    // Claims that the file exists so that tinygltf goes on to ReadWholeFile, where the refusal is
    // worded; a false here would end in a plain "not found" instead.
    fs.FileExists = [](const std::string&, void*) { return true; };
    fs.ExpandFilePath = [](const std::string& path, void*) { return path; };
    fs.ReadWholeFile = [](std::vector<unsigned char>*, std::string* err, const std::string&, void*) {
        if (err) *err = "a model holds its own buffers and images; no other file is read";
        return false;
    };
    fs.WriteWholeFile = [](std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
        return false;
    };
    return fs;
}

// The binary container's framing, checked before the parser sees it, so a cut or padded file is
// named as such: a 12-byte header (magic, version 2, total length), then chunks of (length, type,
// data), the first of them JSON.
void checkBinaryFraming(const std::vector<unsigned char>& b, const std::string& file) {
    // 20 bytes are the 12-byte header plus the 8-byte header of the first chunk. This check comes
    // first because the reads at 4, 8, 12 and 16 rely on it.
    if (b.size() < 20)
        fail(file, "", "a glTF binary is at least 20 bytes; this file has " + std::to_string(b.size()));
    if (readLe32(b, 4) != 2)
        fail(file, "", "glTF binary version " + std::to_string(readLe32(b, 4)) + ", not 2");
    const uint32_t total = readLe32(b, 8);
    // The stated length must match exactly, so extra bytes at the end are refused as well as
    // missing ones.
    if (total != b.size())
        fail(file, "",
             "the glTF header says " + std::to_string(total) + " bytes but the file has " +
                 std::to_string(b.size()) + " (cut short or damaged)");
    // Walks from chunk to chunk and must land exactly on the end. With a first chunk of 100 bytes,
    // the next header is looked for at 12 + 8 + 100 = 120; if the file is 120 bytes long the walk
    // is done, and if 1 to 7 bytes are left over the chunk counts as cut short.
    size_t at = 12;
    for (int chunk = 0; at < b.size(); ++chunk) {
        if (b.size() - at < 8) fail(file, "", "glTF chunk " + std::to_string(chunk) + " is cut short");
        const size_t length = readLe32(b, at);
        // Compared with what is left rather than by adding to the offset, so a huge length cannot
        // wrap around. The check above guarantees that the subtraction does not go below zero.
        if (length > b.size() - at - 8)
            fail(file, "", "glTF chunk " + std::to_string(chunk) + " runs past the end of the file");
        if (chunk == 0 && readLe32(b, at + 4) != 0x4E4F534Au)  // "JSON"
            fail(file, "", "the first glTF chunk is not JSON");
        at += 8 + length;
    }
}

// One accessor's elements, checked against its buffer view and buffer before any is read.
class AccessorView {
  public:
    // Follows accessor to buffer view to buffer, checking each index before it is used, and throws
    // on the first problem. Once it returns, elements 0 to count - 1 lie inside the buffer view,
    // which is what lets element() read without checks.
    AccessorView(const tinygltf::Model& m, int index, const std::string& file)
        : pointer_("/accessors/" + std::to_string(index)) {
        if (index < 0 || size_t(index) >= m.accessors.size()) fail(file, pointer_, "no such accessor");
        const tinygltf::Accessor& a = m.accessors[size_t(index)];
        if (a.sparse.isSparse) fail(file, pointer_, "sparse accessors are not supported");
        if (a.bufferView < 0 || size_t(a.bufferView) >= m.bufferViews.size())
            fail(file, pointer_, "the accessor has no buffer view");
        const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
        if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size())
            fail(file, pointer_, "its buffer view names no buffer");
        const std::vector<unsigned char>& data = m.buffers[size_t(v.buffer)].data;
        // The first test guards the subtraction in the second. Written this way, an offset and
        // length whose sum would overflow are still caught.
        if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset)
            fail(file, pointer_, "its buffer view runs past the end of its buffer");
        const int componentSize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
        const int components = tinygltf::GetNumComponentsInType(uint32_t(a.type));
        if (componentSize <= 0 || components <= 0) fail(file, pointer_, "unknown component or element type");
        componentType = a.componentType;
        type = a.type;
        count = a.count;
        components_ = size_t(components);
        elementSize_ = size_t(componentSize) * size_t(components);
        // A stride of 0 means tightly packed elements; otherwise vertices may be interleaved, as
        // with 12-byte positions placed 32 bytes apart.
        stride_ = v.byteStride ? v.byteStride : elementSize_;
        if (stride_ < elementSize_) fail(file, pointer_, "its byte stride is smaller than one element");
        const size_t room = v.byteLength;
        // The last element needs its own size but not a full stride after it, so the count is
        // checked through the start of the last one. With 48 bytes of room, offset 12, and element
        // and stride both 12, (48 - 12 - 12) / 12 = 2, so a count of 3 fits and 4 fails. Dividing
        // avoids the overflow that count * stride could bring.
        if (count > 0 && (a.byteOffset > room || elementSize_ > room - a.byteOffset ||
                          (count - 1) > (room - a.byteOffset - elementSize_) / stride_))
            fail(file, pointer_, std::to_string(count) + " elements run past the end of its buffer view");
        base_ = data.data() + v.byteOffset + a.byteOffset;
    }

    const std::string& pointer() const { return pointer_; }
    // Fails unless every float the accessor holds is finite: a NaN or infinite vertex, matrix
    // or key would spread through every pose and bound it reaches.
    void requireFinite(const std::string& file) const {
        // Integer components cannot be NaN or infinite, so there is nothing to look for in them.
        if (componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) return;
        for (size_t i = 0; i < count; ++i)
            for (size_t c = 0; c < components_; ++c)
                if (!std::isfinite(element<float>(i, c)))
                    fail(file, pointer_, "element " + std::to_string(i) + " is not a finite number");
    }
    int componentType = 0, type = 0;
    size_t count = 0;

    // Copies the bytes out because the file need not align them for T. T must be the type that
    // componentType names and i must be below count; neither is checked here.
    template <class T>
    T element(size_t i, size_t component = 0) const {
        T value;
        std::memcpy(&value, base_ + i * stride_ + component * sizeof(T), sizeof(T));
        return value;
    }
    // Reads any component type other than unsigned byte or short as 32 bits wide, so the caller
    // must first have limited the accessor to unsigned scalars, as appendPrimitive does.
    uint32_t index(size_t i) const {
        switch (componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return element<uint8_t>(i);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                return element<uint16_t>(i);
            default:
                return element<uint32_t>(i);
        }
    }

  private:
    std::string pointer_;
    // Points into the tinygltf model's own buffer, so a view must not outlive that model or see
    // its buffers change.
    const unsigned char* base_ = nullptr;
    size_t elementSize_ = 0, stride_ = 0;
    size_t components_ = 0;
};

// Gives a view whose values are known to be finite floats of the wanted shape. The message knows
// two shapes: a type other than VEC2 would be reported as 3 per vertex.
AccessorView floats(const tinygltf::Model& m, int index, int type, const char* what,
                    const std::string& file) {
    AccessorView a(m, index, file);
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.type != type)
        fail(file, a.pointer(),
             std::string(what) + " must be floats (" + (type == TINYGLTF_TYPE_VEC2 ? "2" : "3") +
                 " per vertex)");
    a.requireFinite(file);
    return a;
}

// Returns the accessor index, or -1 when the primitive lacks the attribute. Callers test for a
// negative value to tell an optional attribute from a required one.
int attribute(const tinygltf::Primitive& p, const char* name) {
    auto it = p.attributes.find(name);
    return it == p.attributes.end() ? -1 : it->second;
}

// The file's pictures as engine images, made once each as materials first name them.
struct ModelImages {
    // Both references are borrowed from readModel, so this object must not outlive the parsed
    // model or the file name.
    const tinygltf::Model& m;
    const std::string& file;
    std::vector<std::shared_ptr<const Bitmap>> images;

    std::shared_ptr<const Bitmap> texture(int index, const std::string& pointer) {
        // A negative index is how tinygltf says that a material has no texture, so it gives no
        // image rather than an error.
        if (index < 0) return nullptr;
        if (size_t(index) >= m.textures.size()) fail(file, pointer, "names no texture");
        const int source = m.textures[size_t(index)].source;
        const std::string texturePointer = "/textures/" + std::to_string(index);
        if (source < 0 || size_t(source) >= m.images.size()) fail(file, texturePointer, "names no image");
        // Sizes the cache on the first call and changes nothing on later ones, since the number of
        // images is fixed. The slot belongs to the image and not to the texture, so two textures
        // with one source share one Bitmap.
        images.resize(m.images.size());
        auto& slot = images[size_t(source)];
        if (slot) return slot;
        const tinygltf::Image& src = m.images[size_t(source)];
        // The image hook decodes every embedded picture to 8-bit RGBA.
        if (src.component != 4 || src.bits != 8 ||
            src.image.size() != size_t(src.width) * size_t(src.height) * 4 || src.width <= 0)
            fail(file, "/images/" + std::to_string(source), "the image holds no picture");
        slot = std::make_shared<const Bitmap>(
            makeBitmap(file + "#image" + std::to_string(source), src.width, src.height, src.image));
        return slot;
    }
};

ModelMaterial materialOf(const tinygltf::Model& m, int index, ModelImages& images) {
    // A primitive without a material has index -1 and gets a default ModelMaterial; an index past
    // the end is treated the same way.
    if (index < 0 || size_t(index) >= m.materials.size()) return {};
    const tinygltf::Material& src = m.materials[size_t(index)];
    const std::vector<double>& f = src.pbrMetallicRoughness.baseColorFactor;
    ModelMaterial out{src.name, {}, nullptr};
    // The factor is stored linear, so red, green and blue go through the display curve. Alpha is
    // coverage and not light, so it is just clamped.
    if (f.size() == 4)
        out.color = {linearToDisplay(f[0]), linearToDisplay(f[1]), linearToDisplay(f[2]),
                     float(std::clamp(f[3], 0.0, 1.0))};
    out.image =
        images.texture(src.pbrMetallicRoughness.baseColorTexture.index,
                       "/materials/" + std::to_string(index) + "/pbrMetallicRoughness/baseColorTexture");
    return out;
}

// Appends one primitive to `mesh` as a new submesh, mirrored into the engine's handedness.
// A skinned primitive's vertex joints and weights, checked against the skin's `jointCount` joints:
// four joint indices (unsigned bytes or shorts) and four weights (floats, or unsigned bytes or
// shorts read as 0..1) per vertex.
void appendSkinWeights(const tinygltf::Model& m, const tinygltf::Primitive& p, const std::string& pointer,
                       const std::string& file, size_t n, size_t jointCount, Mesh& mesh) {
    // Both attributes are required here because a skinned mesh must have one joint entry and one
    // weight entry for each position.
    const int jointsIndex = attribute(p, "JOINTS_0"), weightsIndex = attribute(p, "WEIGHTS_0");
    if (jointsIndex < 0 || weightsIndex < 0)
        fail(file, pointer, "a primitive of a skinned mesh needs JOINTS_0 and WEIGHTS_0");
    AccessorView joints(m, jointsIndex, file), weights(m, weightsIndex, file);
    const int jt = joints.componentType, wt = weights.componentType;
    if (joints.type != TINYGLTF_TYPE_VEC4 ||
        (jt != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && jt != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT))
        fail(file, joints.pointer(), "JOINTS_0 must be four unsigned bytes or shorts per vertex");
    if (weights.type != TINYGLTF_TYPE_VEC4 ||
        (wt != TINYGLTF_COMPONENT_TYPE_FLOAT && wt != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
         wt != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT))
        fail(file, weights.pointer(), "WEIGHTS_0 must be four floats, unsigned bytes or shorts per vertex");
    // The loop below reads both views up to n, the POSITION count, so their own counts must equal
    // it.
    for (auto* a : {&joints, &weights})
        if (a->count != n) fail(file, a->pointer(), "holds a different number of vertices than POSITION");
    for (size_t i = 0; i < n; ++i) {
        glm::u16vec4 j;
        vec4 w;
        float sum = 0;
        for (int c = 0; c < 4; ++c) {
            const uint32_t index = jt == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE
                                       ? joints.element<uint8_t>(i, size_t(c))
                                       : joints.element<uint16_t>(i, size_t(c));
            // The index refers to the skin's joint list, not to the file's nodes, and it is
            // checked even when its weight is 0.
            if (index >= jointCount)
                fail(file, joints.pointer(),
                     "vertex " + std::to_string(i) + " names joint " + std::to_string(index) +
                         "; the skin has " + std::to_string(jointCount) + " joints");
            j[c] = uint16_t(index);
            // Integer weights are scaled by the largest value of their type, so a byte of 255 or a
            // short of 65535 is exactly 1 and a byte of 51 is 0.2.
            w[c] = wt == TINYGLTF_COMPONENT_TYPE_FLOAT ? weights.element<float>(i, size_t(c))
                   : wt == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE
                       ? weights.element<uint8_t>(i, size_t(c)) / 255.0f
                       : weights.element<uint16_t>(i, size_t(c)) / 65535.0f;
            if (!std::isfinite(w[c]) || w[c] < 0)
                fail(
                    file, weights.pointer(),
                    "vertex " + std::to_string(i) + " has a weight that is not a finite number of 0 or more");
            sum += w[c];
        }
        // Allows for rounding in the exporter, then divides by the sum so that the stored weights
        // add up to 1. Weights of 0.5 and 0.495 sum to 0.995, pass, and are stored as about 0.5025
        // and 0.4975; a sum of 0.9 is refused. The check also keeps the divisor away from 0.
        if (!(std::abs(sum - 1) <= 0.01f))
            fail(file, weights.pointer(),
                 "the weights of vertex " + std::to_string(i) + " add up to " + std::to_string(sum) +
                     ", not 1");
        mesh.joints.push_back(j);
        mesh.weights.push_back(w / sum);
    }
}

// Adds one primitive's vertices and one submesh to the mesh that the node's primitives share. The
// optional joint count decides whether the primitive is skinned. On failure the mesh is left half
// filled, which does no harm because the exception also ends the load.
void appendPrimitive(const tinygltf::Model& m, const tinygltf::Primitive& p, const std::string& pointer,
                     const std::string& file, Mesh& mesh, bool withUvs, const ModelMaterial& material,
                     std::optional<size_t> jointCount) {
    // -1 is the mode a tinygltf primitive starts with, and triangles are the glTF default, so both
    // count as triangles.
    if (p.mode != kTriangles && p.mode != -1) fail(file, pointer, "only triangle primitives are supported");
    const int positionIndex = attribute(p, "POSITION");
    if (positionIndex < 0) fail(file, pointer, "the primitive has no POSITION");
    AccessorView positions = floats(m, positionIndex, TINYGLTF_TYPE_VEC3, "POSITION", file);
    const size_t n = positions.count;
    // Must be taken before any vertex is appended, as it shifts this primitive's indices to its
    // own vertices. If earlier primitives brought 24 vertices, index 5 becomes 29. The check below
    // keeps the shifted values within 32 bits.
    const size_t base = mesh.positions.size();
    if (n > std::numeric_limits<uint32_t>::max() - base)
        fail(file, pointer, "too many vertices for one mesh");

    const int normalIndex = attribute(p, "NORMAL");
    const int uvIndex = attribute(p, "TEXCOORD_0");
    std::optional<AccessorView> normals, uvs;
    if (normalIndex >= 0) normals.emplace(floats(m, normalIndex, TINYGLTF_TYPE_VEC3, "NORMAL", file));
    if (uvIndex >= 0 && withUvs) uvs.emplace(floats(m, uvIndex, TINYGLTF_TYPE_VEC2, "TEXCOORD_0", file));
    // Both arrays are read with the position's index below, so a shorter one would be read past
    // its end. An absent attribute is a null entry and is skipped.
    for (auto* a : {normals ? &*normals : nullptr, uvs ? &*uvs : nullptr})
        if (a && a->count != n)
            fail(file, a->pointer(), "holds a different number of vertices than POSITION");

    for (size_t i = 0; i < n; ++i) {
        mesh.positions.push_back({-positions.element<float>(i, 0), positions.element<float>(i, 1),
                                  positions.element<float>(i, 2)});
        // Without normals nothing is appended, which leaves the array shorter than the positions;
        // convertNode takes that difference as the sign to drop all normals.
        if (normals)
            mesh.normals.push_back({-normals->element<float>(i, 0), normals->element<float>(i, 1),
                                    normals->element<float>(i, 2)});
        if (withUvs)
            mesh.uvs.push_back(uvs ? vec2(uvs->element<float>(i, 0), uvs->element<float>(i, 1)) : vec2(0));
    }

    // Skinned vertices carry their material's base color. An unnamed material with zero alpha is
    // replaced by opaque white. The joint count is the same for all primitives of a node, so the
    // colors are either absent or one per position.
    if (jointCount) {
        appendSkinWeights(m, p, pointer, file, n, *jointCount, mesh);
        const Color c = material.name.empty() && material.color.a == 0 ? Color{1, 1, 1, 1} : material.color;
        mesh.colors.insert(mesh.colors.end(), n, vec4(c.r, c.g, c.b, c.a));
    }

    // One submesh per primitive, even an empty one, so that submesh i goes with material i of the
    // node. The index loops fill it in the file's corner order and the swap at the end turns 0, 1,
    // 2 into 0, 2, 1.
    std::vector<uint32_t>& tris = mesh.submeshes.emplace_back();
    if (p.indices >= 0) {
        AccessorView indices(m, p.indices, file);
        const int t = indices.componentType;
        if (indices.type != TINYGLTF_TYPE_SCALAR ||
            (t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
             t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
            fail(file, indices.pointer(), "indices must be unsigned integers");
        // Whole triangles are required, since the corner swap below works on groups of three and
        // would leave a remainder unturned.
        if (indices.count % 3) fail(file, indices.pointer(), "the index count is not a multiple of 3");
        tris.reserve(indices.count);
        for (size_t i = 0; i < indices.count; ++i) {
            // Checked against this primitive's own n before the shift: a larger index could
            // otherwise land on a vertex of another primitive.
            const uint32_t v = indices.index(i);
            if (v >= n)
                fail(file, indices.pointer(),
                     "index " + std::to_string(v) + " is past the " + std::to_string(n) + " vertices");
            tris.push_back(uint32_t(base) + v);
        }
    } else {
        // Without indices, each run of three vertices is a triangle: 0, 1, 2, then 3, 4, 5.
        if (n % 3) fail(file, pointer, "the vertex count is not a multiple of 3");
        for (size_t i = 0; i < n; ++i) tris.push_back(uint32_t(base + i));
    }
    // Mirroring x turns each triangle over; swapping two corners turns it back.
    for (size_t i = 0; i + 2 < tris.size(); i += 3) std::swap(tris[i + 1], tris[i + 2]);
}

// Builds one engine mesh from the node's glTF mesh. The caller has already skipped nodes with a
// negative mesh index, which the cast below relies on. Two nodes that name the same mesh each get
// their own copy, while their pictures are shared through the image cache.
ModelNode convertNode(const tinygltf::Model& m, const tinygltf::Node& node, const std::string& file,
                      const std::string& nodePointer, size_t skinJoints, ModelImages& images) {
    const std::string meshPointer = "/meshes/" + std::to_string(node.mesh);
    if (size_t(node.mesh) >= m.meshes.size()) fail(file, meshPointer, "no such mesh");
    if (node.skin > 0) fail(file, nodePointer, "only the file's first skin is read; this node uses another");
    // Left empty for a node without a skin, which differs from a count of 0: with 0 the primitive
    // is still skinned and any joint index it names is refused.
    std::optional<size_t> jointCount;
    if (node.skin == 0) jointCount = skinJoints;
    const tinygltf::Mesh& src = m.meshes[size_t(node.mesh)];
    ModelNode out;
    out.name = node.name;
    auto mesh = std::make_shared<Mesh>();
    // UVs are kept when any primitive has them (zeros for those that do not), so the arrays stay
    // either empty or one per position.
    bool withUvs = false;
    for (auto& p : src.primitives) withUvs = withUvs || attribute(p, "TEXCOORD_0") >= 0;
    for (size_t i = 0; i < src.primitives.size(); ++i) {
        // The material is added first because appendPrimitive takes it from the back of this list.
        out.materials.push_back(materialOf(m, src.primitives[i].material, images));
        appendPrimitive(m, src.primitives[i], meshPointer + "/primitives/" + std::to_string(i), file, *mesh,
                        withUvs, out.materials.back(), jointCount);
    }
    // Normals for some primitives only cannot be told apart per vertex: then none are kept, and
    // the renderer shades per face.
    if (mesh->normals.size() != mesh->positions.size()) mesh->normals.clear();
    // Catches a mesh without primitives as well as one whose primitives hold no vertices.
    if (mesh->positions.empty()) fail(file, meshPointer, "the mesh has no vertices");
    out.mesh = std::move(mesh);
    return out;
}

// Mirrors a matrix across x, as positions are: M * m * M with M = diag(-1, 1, 1, 1).
glm::mat4 mirrored(glm::mat4 m) {
    // Negating the x row and then the first column flips the top-left entry twice, so it is
    // unchanged. A move by (2, 0, 0) becomes (-2, 0, 0), while a scale of 3 along x stays 3.
    for (int c = 0; c < 4; ++c) m[c].x = -m[c].x;
    m[0] = -m[0];
    return m;
}

// Reads the file's first skin, or gives an empty skeleton when there is none. The names, parents,
// rest poses and bind matrices are parallel arrays in the order of skin.joints, which is also the
// order that vertex joint indices and clip channels use.
ModelSkeleton readSkeleton(const tinygltf::Model& m, const std::string& file) {
    ModelSkeleton s;
    if (m.skins.empty()) return s;
    const tinygltf::Skin& skin = m.skins[0];
    const std::string pointer = "/skins/0";
    // Maps a node index to its joint index, with -1 for nodes that are not joints. glTF links
    // parents and children by node, while the skeleton wants joint numbers.
    std::vector<int> jointOfNode(m.nodes.size(), -1);
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        const int n = skin.joints[j];
        if (n < 0 || size_t(n) >= m.nodes.size()) fail(file, pointer, "a joint names no node");
        if (jointOfNode[size_t(n)] >= 0) fail(file, pointer, "a node is a joint twice");
        jointOfNode[size_t(n)] = int(j);
        const std::string& name = m.nodes[size_t(n)].name;
        if (name.empty()) fail(file, "/nodes/" + std::to_string(n), "a joint needs a name");
        // Joints are found by name among the objects they bind to: two of one name would share one.
        if (s.joint(name) >= 0)
            fail(file, "/nodes/" + std::to_string(n), "two joints are named \"" + name + "\"");
        s.joints.push_back(name);
    }
    s.parents.assign(s.joints.size(), -1);
    for (size_t n = 0; n < m.nodes.size(); ++n)
        for (int child : m.nodes[n].children)
            if (child >= 0 && size_t(child) < m.nodes.size() && jointOfNode[size_t(child)] >= 0) {
                // A reference into the parents array, still -1 if no joint has claimed this child
                // yet. The count below also catches a node that lists the same child twice.
                int& parent = s.parents[size_t(jointOfNode[size_t(child)])];
                if (parent >= 0 ||
                    std::count(m.nodes[n].children.begin(), m.nodes[n].children.end(), child) > 1)
                    fail(file, "/nodes/" + std::to_string(child), "a joint has two parents");
                // Is -1 when the parent node is not a joint, which leaves this joint a root.
                parent = jointOfNode[n];
            }
    // One parent each, so a walk up that outlasts the joint count has met a loop.
    for (size_t j = 0; j < s.parents.size(); ++j) {
        // A chain without a loop takes fewer steps than there are joints. Two joints that are each
        // other's parent reach step 3, more than 2, and are refused; without this a walk up the
        // parents would not end.
        size_t steps = 0;
        for (int p = s.parents[j]; p >= 0; p = s.parents[size_t(p)])
            if (++steps > s.parents.size()) fail(file, pointer, "the joints' parents form a loop");
    }
    // Rest poses, mirrored as channels are (see readClips).
    for (int n : skin.joints) {
        const tinygltf::Node& node = m.nodes[size_t(n)];
        const std::string at = "/nodes/" + std::to_string(n);
        // The mirroring and the clips work on separate translation, rotation and scale, so a
        // matrix is refused rather than taken apart.
        if (!node.matrix.empty())
            fail(file, at,
                 "a joint's rest pose must be given as translation, rotation and scale, not a matrix");
        // Starts from no movement, no rotation and unit scale, which stand for whatever parts the
        // node leaves out.
        vec3 t(0), sc(1);
        quat q(1, 0, 0, 0);
        if (node.translation.size() == 3)
            t = vec3(-node.translation[0], node.translation[1], node.translation[2]);
        // glTF stores x, y, z, w while this constructor takes w first. Mirroring across x keeps w
        // and x and negates y and z, so a quarter turn about y becomes a quarter turn the other
        // way.
        if (node.rotation.size() == 4)
            q = quat(float(node.rotation[3]), float(node.rotation[0]), float(-node.rotation[1]),
                     float(-node.rotation[2]));
        if (node.scale.size() == 3) sc = vec3(node.scale[0], node.scale[1], node.scale[2]);
        const float all[] = {t.x, t.y, t.z, q.w, q.x, q.y, q.z, sc.x, sc.y, sc.z};
        for (float f : all)
            if (!std::isfinite(f)) fail(file, at, "a joint's rest pose is not finite");
        // Normalizing a quaternion of zero length would divide by zero, so it must be refused
        // first. The negated form also refuses a NaN length.
        if (!(glm::length(q) > 0)) fail(file, at, "a joint's rest rotation is not a rotation");
        s.restTranslation.push_back(t);
        s.restRotation.push_back(glm::normalize(q));
        s.restScale.push_back(sc);
    }
    // A skin may leave its bind matrices out, and glTF then takes them as identity, so that is
    // what stays here.
    s.inverseBind.assign(s.joints.size(), glm::mat4(1));
    if (skin.inverseBindMatrices >= 0) {
        AccessorView a(m, skin.inverseBindMatrices, file);
        if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.type != TINYGLTF_TYPE_MAT4 ||
            a.count != s.joints.size())
            fail(file, a.pointer(), "inverse bind matrices must be one float 4x4 matrix per joint");
        a.requireFinite(file);
        for (size_t j = 0; j < a.count; ++j) {
            glm::mat4 ibm;
            // glTF writes matrices column by column, as glm stores them: value 12 goes to column
            // 3, row 0, the x of the translation.
            for (int k = 0; k < 16; ++k) ibm[k / 4][k % 4] = a.element<float>(j, size_t(k));
            s.inverseBind[j] = mirrored(ibm);
        }
    }
    return s;
}

// Channels on joints become the clip's; those on other nodes (the rig object itself) are left out.
// The skin's joints were checked by readSkeleton.
std::vector<ModelClip> readClips(const tinygltf::Model& m, const tinygltf::Skin* skin,
                                 const std::string& file) {
    std::vector<ModelClip> clips;
    std::vector<int> jointOfNode(m.nodes.size(), -1);
    // The joint indices are used unchecked, which is why readSkeleton must have accepted this skin
    // first. Without a skin the map stays all -1, so clips keep their names but get no channels.
    if (skin)
        for (size_t j = 0; j < skin->joints.size(); ++j) jointOfNode[size_t(skin->joints[j])] = int(j);
    for (size_t a = 0; a < m.animations.size(); ++a) {
        const tinygltf::Animation& src = m.animations[a];
        const std::string pointer = "/animations/" + std::to_string(a);
        if (src.name.empty()) fail(file, pointer, "a clip needs a name (data names clips)");
        ModelClip clip;
        clip.name = src.name;
        for (size_t c = 0; c < src.channels.size(); ++c) {
            const tinygltf::AnimationChannel& ch = src.channels[c];
            const std::string at = pointer + "/channels/" + std::to_string(c);
            if (ch.target_node < 0 || size_t(ch.target_node) >= m.nodes.size())
                fail(file, at, "names no node");
            const int joint = jointOfNode[size_t(ch.target_node)];
            // Skipped before its sampler is looked at, so a channel on another node cannot fail
            // the load through its keys.
            if (joint < 0) continue;
            ModelChannel out;
            out.joint = joint;
            // Number of components in a key: 3 for translation and scale, 4 for a rotation
            // quaternion. It selects the accessor type that is accepted below.
            int width = 3;
            if (ch.target_path == "translation")
                out.path = ModelChannel::Path::Translation;
            else if (ch.target_path == "rotation")
                out.path = ModelChannel::Path::Rotation, width = 4;
            else if (ch.target_path == "scale")
                out.path = ModelChannel::Path::Scale;
            else
                continue;  // morph weights
            if (ch.sampler < 0 || size_t(ch.sampler) >= src.samplers.size())
                fail(file, at, "no such sampler");
            const tinygltf::AnimationSampler& sampler = src.samplers[size_t(ch.sampler)];
            if (sampler.interpolation == "CUBICSPLINE") fail(file, at, "cubic spline keys are not supported");
            // Any name other than "STEP" that got past the check above leaves this false.
            out.step = sampler.interpolation == "STEP";
            AccessorView times(m, sampler.input, file);
            if (times.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || times.type != TINYGLTF_TYPE_SCALAR)
                fail(file, times.pointer(), "key times must be floats");
            AccessorView values(m, sampler.output, file);
            if (values.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
                values.type != (width == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3) ||
                values.count != times.count)
                fail(file, values.pointer(), "key values must be one float vector per key time");
            values.requireFinite(file);
            if (times.count == 0) fail(file, times.pointer(), "a channel needs at least one key");
            for (size_t k = 0; k < times.count; ++k) {
                // Equal neighbors are allowed and falling times are not: 0, 0.5, 0.5, 1 passes,
                // while 0, 0.5, 0.4 fails. For the first key the test on k keeps back() from being
                // called on an empty list.
                const float t = times.element<float>(k);
                if (!std::isfinite(t) || (k > 0 && t < out.times.back()))
                    fail(file, times.pointer(), "key times must be finite and ascending");
                out.times.push_back(t);
                // Rotations stay in glTF's x, y, z, w order, unlike the w-first constructor used
                // for rest poses. For the three-component paths w is set to 0, as there is no
                // fourth value to read.
                vec4 v(values.element<float>(k, 0), values.element<float>(k, 1), values.element<float>(k, 2),
                       width == 4 ? values.element<float>(k, 3) : 0.0f);
                // Mirrored across x: a translation's x flips; a rotation's axis keeps x and turns the
                // other way about y and z.
                if (out.path == ModelChannel::Path::Translation) v.x = -v.x;
                if (out.path == ModelChannel::Path::Rotation) {
                    // A rotation key is a quaternion: one of no length turns nowhere (and blends to NaN).
                    if (!(glm::length(v) > 1e-6f))
                        fail(file, values.pointer(), "a rotation key has no length");
                    v = glm::normalize(v);
                    v.y = -v.y, v.z = -v.z;
                }
                out.values.push_back(v);
            }
            // Times ascend, so the last key is the channel's latest, and the clip lasts until the
            // latest key among its kept channels.
            if (!out.times.empty()) clip.duration = std::max(clip.duration, out.times.back());
            clip.channels.push_back(std::move(out));
        }
        clips.push_back(std::move(clip));
    }
    return clips;
}

// "Barrel, Lid" from named things, for messages.
template <class T>
std::string namesOf(const std::vector<T>& items) {
    // The separator goes in front of each name but the first, and an empty list gives "none" so
    // that a message does not end in a blank.
    std::string s;
    for (auto& item : items) s += (s.empty() ? "" : ", ") + item.name;
    return s.empty() ? "none" : s;
}

}  // namespace

// A linear search that gives the joint's index or -1. readSkeleton calls it while the list is
// still growing, to find a name that is already taken.
int ModelSkeleton::joint(const std::string& name) const {
    for (size_t i = 0; i < joints.size(); ++i)
        if (joints[i] == name) return int(i);
    return -1;
}

// Gives the first clip of that name in file order, or null. The pointer leads into the clips
// vector, so it is valid as long as that vector is not changed or destroyed.
const ModelClip* Model::clip(const std::string& name) const {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

std::string Model::clipNames() const { return namesOf(clips); }

const ModelNode* Model::node(const std::string& name) const {
    // An empty name stands for the sole node of a single-node model. With several nodes it gives
    // null rather than picking one.
    if (name.empty()) return nodes.size() == 1 ? &nodes[0] : nullptr;
    for (auto& n : nodes)
        if (n.name == name) return &n;
    return nullptr;
}

std::string Model::nodeNames() const { return namesOf(nodes); }

Model readModel(const std::vector<unsigned char>& bytes, const std::string& file) {
    // The content decides the format, not the file name. The size test must come first, as memcmp
    // reads four bytes.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    if (binary) checkBinaryFraming(bytes, file);
    // tinygltf takes the length as an unsigned int, so a larger size would be cut down by the
    // casts below.
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) fail(file, "", "the file is too large");

    tinygltf::TinyGLTF loader;
    // Both hooks must be in place before the load call, since tinygltf reads buffers and decodes
    // images while it parses.
    loader.SetFsCallbacks(refuseOtherFiles());
    loader.SetImageLoader(decodeModelImage, nullptr);
    tinygltf::Model src;
    std::string err, warn;
    const bool ok =
        binary ? loader.LoadBinaryFromMemory(&src, &err, &warn, bytes.data(), unsigned(bytes.size()))
               : loader.LoadASCIIFromString(&src, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                            unsigned(bytes.size()), "");
    // The image hook ends its text with a newline, so trailing line breaks and spaces are trimmed
    // before it goes into a message. The parser's warnings are collected but do not stop the load.
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        fail(file, "",
             std::string(binary ? "not a readable glTF binary" : "not a readable glTF file") +
                 (err.empty() ? "" : ": " + err));
    }

    Model model;
    model.file = file;
    // Must run before the nodes and the clips: convertNode needs the joint count to check vertex
    // joints, and readClips uses the skin's node indices without checking them.
    model.skeleton = readSkeleton(src, file);
    std::set<std::string> names;
    // One cache for the whole file, so materials of different nodes that use the same picture
    // share one Bitmap.
    ModelImages images{src, file, {}};
    for (size_t i = 0; i < src.nodes.size(); ++i) {
        const tinygltf::Node& node = src.nodes[i];
        if (node.mesh < 0) continue;
        const std::string pointer = "/nodes/" + std::to_string(i);
        // Names are how Model::node finds a node, so a node with a mesh must have a name and no
        // two may share it. Nodes without a mesh were skipped above and may be unnamed or repeat a
        // name.
        if (node.name.empty()) fail(file, pointer, "a node with a mesh needs a name (data names nodes)");
        if (!names.insert(node.name).second) fail(file, pointer, "two nodes are named \"" + node.name + "\"");
        model.nodes.push_back(convertNode(src, node, file, pointer, model.skeleton.joints.size(), images));
    }
    if (model.nodes.empty()) fail(file, "", "the file has no node with a mesh");
    // Passes the same first skin that readSkeleton checked, or null when the file has none.
    model.clips = readClips(src, src.skins.empty() ? nullptr : &src.skins[0], file);
    return model;
}

Model loadModel(const std::string& path, const std::string& file) {
    // The persistent files' reader: regular files only, opened without blocking, size-limited.
    std::string why;
    // Tells a missing file from other failures: the first gets the standard cannot-open error, the
    // others carry the reader's reason and the real path. Errors name the file by the caller's
    // label.
    ReadFailure failure = ReadFailure::None;
    std::optional<std::string> bytes = readFile(path, &why, &failure, kMaxDataFileBytes);
    if (!bytes && failure == ReadFailure::Missing) throw DataError::cannotOpen(file);
    if (!bytes) throw DataError(file, "", why + " (" + path + ")");
    return readModel(std::vector<unsigned char>(bytes->begin(), bytes->end()), file);
}

}  // namespace tb
