// Model files: what a glTF file becomes (mirrored into the engine's handedness, display colours),
// the props under data/ at their collider sizes, and every fault a file can have named with it.
#include "platform/geometry/Model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "data/BadDataFolder.h"
#include "geometry/GltfBytes.h"
#include "geometry/MeshChecks.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/geometry/MeshFilter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

using namespace tb;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Binary mode keeps the bytes of a .glb unchanged on platforms that translate line ends in text
// mode. A file that cannot be opened gives an empty string rather than an error, so a caller that
// needs the contents has to check the size itself.
std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using tbtest::base64;
using tbtest::put;

// A one-triangle glTF text file: right-handed corners (1,0,0) (0,1,0) (0,0,1), wound
// counter-clockwise about their normal (1,1,1), drawn twice: with a half-transparent violet
// material (linear factor 0.214 is display 0.5) and with none. `indices` and `positionCount` let a
// case damage it.
std::string triangleGltf(std::initializer_list<uint16_t> indices = {0, 1, 2}, int positionCount = 3,
                         float firstX = 1) {
    std::string buffer;
    // `firstX` goes in as raw float bytes, which is how a case can place a NaN in a vertex: JSON
    // itself has no way to write one.
    put<float>(buffer, {firstX, 0, 0, 0, 1, 0, 0, 0, 1});
    const float n = 0.57735027f;
    put<float>(buffer, {n, n, n, n, n, n, n, n, n});
    // The indices come last, so a case can pass more or fewer of them without moving the two
    // blocks before them. Positions fill bytes 0 to 35, normals 36 to 71, and the indices start at
    // 72.
    put<uint16_t>(buffer, indices);
    // Two bytes per index, so the view and the accessor count follow the list given. With {0, 1}
    // the view is 4 bytes and holds exactly two indices, which leaves the count itself as the only
    // fault.
    const size_t indexBytes = indices.size() * 2;
    // `positionCount` changes the accessor and nothing else. With 4 it asks for 4 * 12 = 48 bytes
    // from a view of 36, while the buffer and the normals still describe three vertices.
    json g = {
        {"asset", {{"version", "2.0"}}},
        {"buffers",
         {{{"byteLength", buffer.size()},
           {"uri", "data:application/octet-stream;base64," + base64(buffer)}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
          {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 36}},
          {{"buffer", 0}, {"byteOffset", 72}, {"byteLength", indexBytes}}}},
        {"accessors",
         {{{"bufferView", 0}, {"componentType", 5126}, {"count", positionCount}, {"type", "VEC3"}},
          {{"bufferView", 1}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
          {{"bufferView", 2}, {"componentType", 5123}, {"count", indices.size()}, {"type", "SCALAR"}}}},
        {"materials",
         {{{"name", "Paint"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.21404114, 0, 1, 0.5}}}}}}},
        {"meshes",
         {{{"primitives",
            {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}, {"material", 0}},
             {{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}}}}}}},
        {"nodes", {{{"name", "Tri"}, {"mesh", 0}}}},
        {"scenes", {{{"nodes", {0}}}}},
    };
    return g.dump();
}

// The text is handed over as bytes in memory; `file` is just the name that errors report, so no
// such file has to exist on disk.
Model readText(const std::string& text, const std::string& file = "models/tri.gltf") {
    return readModel(std::vector<unsigned char>(text.begin(), text.end()), file);
}

TEST(ModelRead, ATriangleIsMirroredIntoTheEngineWithItsWindingAndNormalTurnedAlong) {
    Model m = readText(triangleGltf());
    ASSERT_EQ(m.nodes.size(), 1u);
    const ModelNode& node = m.nodes[0];
    EXPECT_EQ(node.name, "Tri");
    const Mesh& mesh = *node.mesh;
    ASSERT_EQ(mesh.positions.size(), 6u);  // each primitive keeps its own vertices
    // Mirroring negates x and leaves y and z alone, so of the three corners this is the one that
    // visibly moves.
    EXPECT_EQ(mesh.positions[0], vec3(-1, 0, 0));
    EXPECT_EQ(mesh.positions[1], vec3(0, 1, 0));
    EXPECT_EQ(mesh.positions[2], vec3(0, 0, 1));
    ASSERT_EQ(mesh.submeshes.size(), 2u);
    // A mirror reverses the sense of a triangle, so the last two indices are swapped to
    // compensate: {0, 1, 2} becomes {0, 2, 1}.
    EXPECT_EQ(mesh.submeshes[0], (std::vector<uint32_t>{0, 2, 1}));
    // The second primitive names the same accessors, but its vertices are appended after the first
    // three. Its indices therefore shift by 3 as well as being swapped: {0, 1, 2} becomes {3, 5,
    // 4}.
    EXPECT_EQ(mesh.submeshes[1], (std::vector<uint32_t>{3, 5, 4}));
    // With no TEXCOORD_0 in any primitive the list stays empty instead of being filled with zeros;
    // the textured case below shows when the filling happens.
    EXPECT_TRUE(mesh.uvs.empty());
    // The winding and the stored normal still agree, as they did in the file.
    const auto& t = mesh.submeshes[0];
    // Worked through: the corners in order are (-1,0,0), (0,0,1), (0,1,0), the edges (1,0,1) and
    // (1,1,0), and their cross product (-1,1,1). Normalized, that is the file's normal with its x
    // negated. Unswapped indices would give the opposite vector and a dot product of -1.
    vec3 face = glm::normalize(
        glm::cross(mesh.positions[t[1]] - mesh.positions[t[0]], mesh.positions[t[2]] - mesh.positions[t[0]]));
    EXPECT_NEAR(glm::dot(face, mesh.normals[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(mesh.normals[0].x, -0.57735f, 1e-5f);
}

TEST(ModelRead, MaterialColoursComeOutAsDisplayValuesOnePerSubmesh) {
    Model m = readText(triangleGltf());
    const auto& mats = m.nodes[0].materials;
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_EQ(mats[0].name, "Paint");
    // The middle value goes through the transfer curve and is compared loosely. 0 and 1 map to
    // themselves on that curve, so the next two checks can be much tighter.
    EXPECT_NEAR(mats[0].color.r, 0.5f, 1e-3f);
    EXPECT_NEAR(mats[0].color.g, 0.0f, 1e-6f);
    EXPECT_NEAR(mats[0].color.b, 1.0f, 1e-6f);
    EXPECT_NEAR(mats[0].color.a, 0.5f, 1e-6f);  // alpha is not a colour: kept linear
    // A primitive without a material still takes a slot, unnamed and opaque white, so that
    // material i goes with submesh i.
    EXPECT_EQ(mats[1].name, "");
    EXPECT_EQ(mats[1].color, (Color{1, 1, 1, 1}));
}

// The triangle with UVs and its material's base colour texture: a 2 x 1 PNG (red, then blue)
// embedded as a data URI, named by a texture that `textureIndex` may point past.
std::string texturedGltf(int textureIndex = 0) {
    std::string png;
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    // The picture is 2 pixels wide, 1 high, with 4 channels, so a row is 2 * 4 = 8 bytes, the last
    // argument. The callback is a plain function pointer and cannot capture, which is why the
    // string travels through `context`.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
        },
        &png, 2, 1, 4, pixels, 8);
    // Everything new is appended to the parsed triangle file, so the existing indices stay valid
    // and the additions become buffer 1, view 3 and accessor 3.
    json g = json::parse(triangleGltf());
    std::string uvs;
    put<float>(uvs, {0, 0, 1, 0, 0, 1});
    // Despite its name this holds the base64 text. The declared `byteLength` has to be the size of
    // the raw data, 3 * 2 floats = 24 bytes, and so is taken from `uvs`.
    std::string buffer = base64(uvs);
    g["buffers"].push_back(
        {{"byteLength", uvs.size()}, {"uri", "data:application/octet-stream;base64," + buffer}});
    g["bufferViews"].push_back({{"buffer", 1}, {"byteOffset", 0}, {"byteLength", uvs.size()}});
    g["accessors"].push_back({{"bufferView", 3}, {"componentType", 5126}, {"count", 3}, {"type", "VEC2"}});
    // The second primitive is left without UVs on purpose: it lets the test see how one mesh copes
    // with primitives that differ in their attributes.
    g["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] = 3;
    g["images"] = {{{"uri", "data:image/png;base64," + base64(png)}}};
    g["textures"] = {{{"source", 0}}};
    // The file has a single texture, so 0 is the one valid index; 3 leads nowhere.
    g["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", textureIndex}};
    return g.dump();
}

TEST(ModelRead, ABaseColourTextureHeldInTheFileComesWithItsMaterialAndTheUvs) {
    Model m = readText(texturedGltf());
    const ModelNode& node = m.nodes[0];
    ASSERT_EQ(node.materials.size(), 2u);
    ASSERT_NE(node.materials[0].image, nullptr);
    // A raw pointer into the model's picture. It stays valid for the comparison with a second read
    // further down because `m` lives to the end of the test.
    const Bitmap* image = node.materials[0].image.get();
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    EXPECT_EQ(image->rgba, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
    EXPECT_NE(image->id, 0u);
    EXPECT_EQ(node.materials[1].image, nullptr) << "the primitive without material has no picture";
    // UVs for every vertex: the first primitive's, zeros for the second.
    ASSERT_EQ(node.mesh->uvs.size(), node.mesh->positions.size());
    // The coordinates arrive as stored. Had v been flipped on the way in, vertex 1 would read (1,
    // 1).
    EXPECT_EQ(node.mesh->uvs[1], vec2(1, 0));
    // Vertex 4 belongs to the second primitive, whose vertices are 3 to 5.
    EXPECT_EQ(node.mesh->uvs[4], vec2(0));
    // Each read of the file gives its pictures their own ids: GPU copies never mix them up.
    EXPECT_NE(readText(texturedGltf()).nodes[0].materials[0].image->id, image->id);

    // `FAIL()` returns from the test when nothing is thrown, and an exception of another type is
    // not caught here, so it fails the test too.
    try {
        readText(texturedGltf(3));
        FAIL() << "a texture index past the file's textures read without error";
    } catch (const DataError& e) {
        // The pointer leads to the material's reference, where the wrong index is written, and not
        // to the list of textures it misses.
        EXPECT_EQ(e.jsonPath, "/materials/0/pbrMetallicRoughness/baseColorTexture") << e.what();
    }
}

// Faults inside a file: each names the file and the JSON pointer of the part at fault.
struct BrokenFile {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other cases.
    const char* name;
    std::string text;
    // Compared in full, unlike `says`, which is a fragment of the message. An empty pointer means
    // the fault is put on the file as a whole.
    const char* pointer;
    const char* says;
};

// Swaps the address of the single buffer and leaves its `byteLength` and everything that refers to
// it as they were, so the address is the one thing wrong.
std::string withBuffer(const std::string& uri) {
    json g = json::parse(triangleGltf());
    g["buffers"][0]["uri"] = uri;
    return g.dump();
}

class ModelReadFault : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(ModelReadFault, IsADataErrorNamingTheFileAndThePart) {
    const BrokenFile& c = GetParam();
    try {
        readText(c.text);
        FAIL() << "read without error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file, "models/tri.gltf");
        EXPECT_EQ(e.jsonPath, c.pointer) << e.what();
        EXPECT_NE(e.message.find(c.says), std::string::npos) << e.what();
    }
}

// Each case damages one thing, so the pointer can be predicted: accessor 0 holds the positions and
// accessor 2 the indices. In the first case the count of three is fine, but 7 is not below the 3
// vertices. In the last, the NaN sits in the first corner and is reported as element 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelReadFault,
    ::testing::Values(
        BrokenFile{"IndexPastTheVertices", triangleGltf({0, 1, 7}), "/accessors/2",
                   "index 7 is past the 3 vertices"},
        BrokenFile{"MoreVerticesThanTheBufferHolds", triangleGltf({0, 1, 2}, 4), "/accessors/0", "run past"},
        BrokenFile{"IndicesNotInThrees", triangleGltf({0, 1}), "/accessors/2", "not a multiple of 3"},
        BrokenFile{"BufferInAnotherFile", withBuffer("../../secret.bin"), "", "no other file is read"},
        BrokenFile{"NotJson", "hello, I am not a model", "", "not a readable glTF file"},
        BrokenFile{"NaNVertex", triangleGltf({0, 1, 2}, 3, std::numeric_limits<float>::quiet_NaN()),
                   "/accessors/0", "element 0 is not a finite number"}),
    [](const auto& info) { return std::string(info.param.name); });

// The props as committed, at the sizes of the colliders their templates give them, centred.
struct Prop {
    // Relative to the data root, and also the name that errors use.
    const char* model;
    const char* node;
    // Full extents along x, y and z, not half sizes.
    vec3 size;
    const char* material;  // one material the prop must have
    bool closed;           // one closed solid (what the blade's slicer needs), not overlapping parts
};

class PropModel : public ::testing::TestWithParam<Prop> {};

TEST_P(PropModel, FitsItsColliderAndIsWoundOutward) {
    const Prop& p = GetParam();
    // The first argument is the path to open, the second the name to report, so messages stay the
    // same wherever the data folder lies.
    Model m = loadModel((fs::path(defaultDataRoot()) / p.model).string(), p.model);
    const ModelNode* node = m.node(p.node);
    ASSERT_NE(node, nullptr) << m.nodeNames();
    Bounds b = node->mesh->bounds();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.size()[i], p.size[i], 2e-3f) << "axis " << i;
        // The size alone would also pass for a prop modelled standing on its origin; the centre
        // has to be zero too for the mesh to sit in a centred collider.
        EXPECT_NEAR(b.center[i], 0.0f, 2e-3f) << "axis " << i;
    }
    // The sign tells which way the faces wind: a prop turned inside out has the same bounds but a
    // negative volume.
    EXPECT_GT(meshcheck::signedVolume(*node->mesh), 0.0);
    EXPECT_EQ(node->materials.size(), node->mesh->submeshes.size());
    bool found = false;
    for (auto& mat : node->materials) found = found || mat.name == p.material;
    EXPECT_TRUE(found) << p.material;
    // A prop marked false is not required to be open; closedness is simply not checked for it.
    if (p.closed) {
        EXPECT_TRUE(meshcheck::isClosed(*node->mesh));
    }
}

// The node name doubles as the test's name, so two props with the same node name could not both be
// listed here.
INSTANTIATE_TEST_SUITE_P(
    Props, PropModel,
    ::testing::Values(Prop{"models/barrel.glb", "Barrel", {0.6f, 0.9f, 0.6f}, "warning", false},
                      Prop{"models/coin.glb", "Coin", {0.5f, 0.5f, 0.08f}, "gold_deep", false},
                      Prop{"models/crate.glb", "Crate", {1, 1, 1}, "wood_cut", true}),
    [](const auto& info) { return std::string(info.param.node); });

// Every "model" a designer file names, found by walking every JSON file under data/.
void collectModelUses(const json& v, const std::string& file, std::vector<std::array<std::string, 3>>& out) {
    // Walks depth first and ends at plain values. An object that names a model is recorded
    // together with its file and node, with an empty node name if it gives none, and its members
    // are then searched as well, so nested uses are found at any depth.
    if (v.is_object()) {
        // A "model" that is not a string is some other kind of field: it is not recorded, but the
        // walk still goes through it.
        if (v.contains("model") && v["model"].is_string())
            out.push_back({file, v["model"].get<std::string>(), v.value("node", std::string())});
        for (auto& [key, child] : v.items()) collectModelUses(child, file, out);
    } else if (v.is_array()) {
        for (auto& child : v) collectModelUses(child, file, out);
    }
}

TEST(ModelFilesInData, EveryModelNamedInDataLoadsWithTheNodeItNames) {
    const fs::path root = defaultDataRoot();
    std::vector<std::array<std::string, 3>> uses;
    // The parse throws on malformed JSON, so a broken data file ends this test instead of being
    // skipped.
    for (auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().extension() == ".json")
            collectModelUses(json::parse(fileText(entry.path())), fs::relative(entry.path(), root).string(),
                             uses);
    // Without this, a walk that found nothing would let the loop below pass without checking
    // anything.
    ASSERT_FALSE(uses.empty());
    for (auto& [file, model, node] : uses) {
        SCOPED_TRACE(file + " names " + model + " node \"" + node + "\"");
        Model m = loadModel((root / model).string(), model);
        // A use that gave no node looks up the empty name, and that has to find a node as well.
        const ModelNode* n = m.node(node);
        ASSERT_NE(n, nullptr) << "its nodes: " << m.nodeNames();
        EXPECT_GT(n->mesh->triangleCount(), 0u);
    }
}

// Faults met while loading designer data name the designer file and the field, and the model
// file (and node) in the message.
struct BadUse {
    const char* name;
    // Raw JSON members, spliced into the component after its type; they must not bring a leading
    // or trailing comma.
    std::string fields;  // of the MeshFilter
    const char* path;
    std::vector<std::string> says;
};

class ModelUseFault : public ::testing::TestWithParam<BadUse> {};

TEST_P(ModelUseFault, IsALoadErrorNamingTheDataFileTheFieldAndTheModel) {
    const BadUse& c = GetParam();
    const std::string barrel = fileText(fs::path(defaultDataRoot()) / "models/barrel.glb");
    // Makes sure the bytes were really read and that keeping the first 1000 does cut the file; a
    // shorter barrel would leave the cut copy whole.
    ASSERT_GT(barrel.size(), 1000u);
    // Writing a file below `models/folder.glb` turns that name into a directory, which gives the
    // case of a model path that exists but is not a file.
    tbtest::BadDataFolder data("tb_models", {{"build.json", R"({"scenes": []})"},
                                             {"models/barrel.glb", barrel},
                                             {"models/cut.glb", barrel.substr(0, 1000)},
                                             {"models/text.glb", "not a model at all"},
                                             {"models/folder.glb/inside", ""}});
    json prop = json::parse(R"({"name": "Prop", "components": [{"type": "MeshFilter", )" + c.fields + "}]}");
    try {
        // The prop is passed in directly and the file name is just a label. Pointers count from
        // the prop's own root, so its one component is /components/0.
        instantiateJson(data.engine, prop, "templates/prop.json");
        FAIL() << "loaded without error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file, "templates/prop.json");
        EXPECT_EQ(e.jsonPath, c.path) << e.what();
        for (auto& s : c.says) EXPECT_NE(e.message.find(s), std::string::npos) << s << " in: " << e.what();
    }
}

// The pointer follows the field to correct: /model when the file cannot be used, /node when the
// node is not in the model or there is no model to look in, /mesh when a primitive and a model are
// both given. A missing node also lists the names the model does have.
INSTANTIATE_TEST_SUITE_P(Cases, ModelUseFault,
                         ::testing::Values(BadUse{"MissingFile",
                                                  R"("model": "models/none.glb", "node": "Barrel")",
                                                  "/components/0/model",
                                                  {"no model file \"models/none.glb\""}},
                                           BadUse{"CutShort",
                                                  R"("model": "models/cut.glb", "node": "Barrel")",
                                                  "/components/0/model",
                                                  {"models/cut.glb", "cut short"}},
                                           BadUse{"NotGltf",
                                                  R"("model": "models/text.glb", "node": "Barrel")",
                                                  "/components/0/model",
                                                  {"models/text.glb", "not a readable glTF file"}},
                                           BadUse{"AFolder",
                                                  R"("model": "models/folder.glb", "node": "Barrel")",
                                                  "/components/0/model",
                                                  {"models/folder.glb", "not a file"}},
                                           BadUse{"OutsideTheDataFolder",
                                                  R"("model": "../barrel.glb", "node": "Barrel")",
                                                  "/components/0/model",
                                                  {"not a file inside the data folder"}},
                                           BadUse{"AbsolutePath",
                                                  R"("model": "/etc/passwd", "node": "Barrel")",
                                                  "/components/0/model",
                                                  {"not a file inside the data folder"}},
                                           BadUse{"MissingNode",
                                                  R"("model": "models/barrel.glb", "node": "Lid")",
                                                  "/components/0/node",
                                                  {"models/barrel.glb has no node \"Lid\"",
                                                   "its nodes: Barrel"}},
                                           BadUse{"NodeWithoutModel",
                                                  R"("mesh": "cube", "node": "Barrel")",
                                                  "/components/0/node",
                                                  {"no \"model\""}},
                                           BadUse{"PrimitiveAndModel",
                                                  R"("mesh": "cube", "model": "models/barrel.glb")",
                                                  "/components/0/mesh",
                                                  {"not both"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModelFilter, ObjectsNamingOneModelShareOneMeshAndCodeCanSetOne) {
    Engine engine;
    installData(engine, defaultDataRoot());
    json prop = json::parse(
        R"({"name": "Prop", "components": [{"type": "MeshFilter", "model": "models/barrel.glb", "node": "Barrel"}]})");
    GameObject* a = instantiateJson(engine, prop, "templates/prop.json");
    GameObject* b = instantiateJson(engine, prop, "templates/prop.json");
    auto* fa = a->getComponent<MeshFilter>();
    ASSERT_NE(fa->mesh(), nullptr);
    // Compares addresses, not contents: the second object must reuse the first one's mesh instead
    // of loading its own copy.
    EXPECT_EQ(fa->mesh(), b->getComponent<MeshFilter>()->mesh());

    GameObject* c = engine.createObject("Coded");
    auto* fc = c->addComponent<MeshFilter>();
    // A node that does not exist throws and leaves the new filter without a mesh, so nothing is
    // half set when the next call succeeds.
    EXPECT_THROW(fc->setModel("models/barrel.glb", "Lid"), DataError);
    EXPECT_EQ(fc->mesh(), nullptr);
    fc->setModel("models/barrel.glb");  // its only node
    EXPECT_EQ(fc->mesh(), fa->mesh());
    // A primitive replaces the model altogether: the mesh becomes the shared cube, and the model
    // node is cleared so that it cannot disagree with the mesh.
    fc->setPrimitive("cube");
    EXPECT_EQ(fc->mesh(), MeshFilter::primitive("cube"));
    EXPECT_EQ(fc->modelNode(), nullptr);
}

}  // namespace
