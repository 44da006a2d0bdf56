// Skinned models: each vertex's joints and weights are read and checked (indices inside the skin,
// finite weights that add up to one), the joints' rest poses come out mirrored like the mesh, and
// the linear blend skinning the shader does moves a vertex with its joints.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "geometry/GltfBytes.h"
#include "platform/data/DataError.h"
#include "platform/geometry/Model.h"
#include "platform/render/Skinning.h"

namespace {

using namespace tb;
using json = nlohmann::ordered_json;

using tbtest::base64;
using tbtest::put;

struct SkinCase {
    const char* name;
    uint8_t thirdJoint = 1;       // the joint the third vertex hangs from (the skin has joints 0 and 1)
    float thirdWeight = 1;        // its weight on it (the others 0)
    bool weights = true;          // WEIGHTS_0 present
    const char* fault = nullptr;  // a fragment of the load error, or none
};

// A skinned triangle: corners (1,0,0) (0,1,0) (0,2,0) on a two-joint chain, Root at the origin
// and Tip 1 m above it (right-handed glTF), the first corner on Root, the second half on each,
// the third as the case says. Root's rest pose turns 90 degrees about glTF's +y.
std::vector<unsigned char> skinnedTriangle(const SkinCase& c) {
    std::string buffer;
    put<float>(buffer, {1, 0, 0, 0, 1, 0, 0, 2, 0});                             // 0: positions, 36
    put<uint8_t>(buffer, {0, 0, 0, 0, 0, 1, 0, 0, c.thirdJoint, 0, 0, 0});       // 36: joints, 12
    put<float>(buffer, {1, 0, 0, 0, 0.5f, 0.5f, 0, 0, c.thirdWeight, 0, 0, 0});  // 48: weights, 48
    // 96: inverse binds: Root at the origin, Tip at y = 1 (column-major).
    put<float>(buffer, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    put<float>(buffer, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1});
    json attributes = {{"POSITION", 0}, {"JOINTS_0", 1}};
    if (c.weights) attributes["WEIGHTS_0"] = 2;
    const float s = std::sqrt(0.5f);
    json g = {
        {"asset", {{"version", "2.0"}}},
        {"buffers",
         {{{"byteLength", buffer.size()},
           {"uri", "data:application/octet-stream;base64," + base64(buffer)}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
          {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 12}},
          {{"buffer", 0}, {"byteOffset", 48}, {"byteLength", 48}},
          {{"buffer", 0}, {"byteOffset", 96}, {"byteLength", 128}}}},
        {"accessors",
         {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
          {{"bufferView", 1}, {"componentType", 5121}, {"count", 3}, {"type", "VEC4"}},
          {{"bufferView", 2}, {"componentType", 5126}, {"count", 3}, {"type", "VEC4"}},
          {{"bufferView", 3}, {"componentType", 5126}, {"count", 2}, {"type", "MAT4"}}}},
        {"materials",
         {{{"name", "Paint"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.21404114, 0, 1, 1}}}}}}},
        {"meshes", {{{"primitives", {{{"attributes", attributes}, {"material", 0}}}}}}},
        {"skins", {{{"joints", {1, 2}}, {"inverseBindMatrices", 3}}}},
        {"nodes",
         {{{"name", "Body"}, {"mesh", 0}, {"skin", 0}},
          {{"name", "Root"}, {"children", {2}}, {"rotation", {0, s, 0, s}}},
          {{"name", "Tip"}, {"translation", {0, 1, 0}}}}},
        {"scenes", {{{"nodes", {0, 1}}}}},
    };
    const std::string text = g.dump();
    return {text.begin(), text.end()};
}

class SkinWeights : public ::testing::TestWithParam<SkinCase> {};

TEST_P(SkinWeights, AreReadIntoTheMeshOrTheFileIsALoadErrorNamingIt) {
    const SkinCase& c = GetParam();
    const auto bytes = skinnedTriangle(c);
    if (c.fault) {
        try {
            readModel(bytes, "models/skinned.gltf");
            FAIL() << "loaded";
        } catch (const DataError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("models/skinned.gltf"), std::string::npos) << what;
            EXPECT_NE(what.find(c.fault), std::string::npos) << what;
        }
        return;
    }
    const Model m = readModel(bytes, "models/skinned.gltf");
    const Mesh& mesh = *m.node("Body")->mesh;
    ASSERT_TRUE(mesh.skinned());
    ASSERT_EQ(mesh.joints.size(), 3u);
    EXPECT_EQ(mesh.joints[1], glm::u16vec4(0, 1, 0, 0));
    EXPECT_EQ(mesh.weights[1], vec4(0.5f, 0.5f, 0, 0));
    EXPECT_EQ(mesh.joints[2].x, c.thirdJoint);
    // Weights within 1 % of one are scaled to add up to exactly one.
    EXPECT_FLOAT_EQ(mesh.weights[2].x, 1.0f);
    // Every vertex carries its material's display colour, for the one-call skinned draw.
    ASSERT_EQ(mesh.colors.size(), 3u);
    EXPECT_NEAR(mesh.colors[0].x, 0.5f, 1e-3f);
    EXPECT_NEAR(mesh.colors[0].z, 1.0f, 1e-3f);
    // The skeleton, mirrored like the mesh: Tip hangs from Root; Root's quarter turn about +y
    // turns the other way in the left-handed engine.
    ASSERT_EQ(m.skeleton.joints.size(), 2u);
    EXPECT_EQ(m.skeleton.parents[1], 0);
    EXPECT_EQ(m.skeleton.restTranslation[1], vec3(0, 1, 0));
    const quat r = m.skeleton.restRotation[0];
    EXPECT_NEAR(r.y, -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(r.w, std::sqrt(0.5f), 1e-5f);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinWeights,
    ::testing::Values(SkinCase{"Good"}, SkinCase{"NearlyOne", 1, 1.005f},
                      SkinCase{"JointPastTheSkin", 2, 1, true, "names joint 2; the skin has 2 joints"},
                      SkinCase{"NaNWeight", 1, kNaN, true, "not a finite number"},
                      SkinCase{"NegativeWeight", 1, -1, true, "not a finite number of 0 or more"},
                      SkinCase{"WeightsShort", 1, 0.5f, true, "add up to 0.5"},
                      SkinCase{"NoWeights", 1, 1, false, "needs JOINTS_0 and WEIGHTS_0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The skinned triangle with one rotation clip on Root (or on `target`), its keys as given.
std::vector<unsigned char> withRotationClip(std::initializer_list<float> times,
                                            std::initializer_list<float> keys, int target = 1) {
    const auto base = skinnedTriangle(SkinCase{"Clip"});
    json g = json::parse(base.begin(), base.end());
    std::string buffer;
    put<float>(buffer, times);
    const size_t timeBytes = buffer.size();
    put<float>(buffer, keys);
    g["buffers"].push_back(
        {{"byteLength", buffer.size()}, {"uri", "data:application/octet-stream;base64," + base64(buffer)}});
    const size_t views = g["bufferViews"].size(), accessors = g["accessors"].size();
    g["bufferViews"].push_back(
        {{"buffer", 1}, {"byteOffset", 0}, {"byteLength", std::max<size_t>(timeBytes, 4)}});
    g["bufferViews"].push_back({{"buffer", 1},
                                {"byteOffset", timeBytes},
                                {"byteLength", std::max<size_t>(buffer.size() - timeBytes, 4)}});
    g["accessors"].push_back(
        {{"bufferView", views}, {"componentType", 5126}, {"count", times.size()}, {"type", "SCALAR"}});
    g["accessors"].push_back(
        {{"bufferView", views + 1}, {"componentType", 5126}, {"count", keys.size() / 4}, {"type", "VEC4"}});
    json channel = {{"sampler", 0}, {"target", {{"node", target}, {"path", "rotation"}}}};
    json sampler = {{"input", accessors}, {"output", accessors + 1}};
    json clip = {
        {"name", "Turn"}, {"samplers", json::array({sampler})}, {"channels", json::array({channel})}};
    g["animations"] = json::array({clip});
    const std::string text = g.dump();
    return {text.begin(), text.end()};
}

std::string loadError(const std::vector<unsigned char>& bytes) {
    try {
        readModel(bytes, "models/skinned.gltf");
    } catch (const DataError& e) {
        return e.what();
    }
    return "no error";
}

TEST(SkinClips, RotationKeysAreUnitQuaternionsMirroredAndEveryFaultyChannelIsALoadError) {
    // Twice a quarter turn about glTF's +y: read back as one unit quaternion, turning the other way.
    const Model m = readModel(withRotationClip({0, 0.5f}, {0, 2, 0, 2, 0, 0, 0, 1}), "models/skinned.gltf");
    ASSERT_EQ(m.clips.size(), 1u);
    const ModelChannel& ch = m.clips[0].channels.at(0);
    EXPECT_EQ(ch.joint, 0);
    EXPECT_FLOAT_EQ(m.clips[0].duration, 0.5f);
    EXPECT_NEAR(ch.values[0].y, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(ch.values[0].w, std::sqrt(0.5f), 1e-6f);

    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* fault;
    } cases[] = {
        {"a key of no length", withRotationClip({0}, {0, 0, 0, 0}), "a rotation key has no length"},
        {"a node past the file", withRotationClip({0}, {0, 0, 0, 1}, 7), "names no node"},
        {"times going back", withRotationClip({0.5f, 0}, {0, 0, 0, 1, 0, 0, 0, 1}), "finite and ascending"},
        {"a NaN key", withRotationClip({0}, {0, kNaN, 0, 1}), "not a finite number"},
    };
    for (const auto& c : cases) {
        const std::string error = loadError(c.bytes);
        EXPECT_NE(error.find("models/skinned.gltf"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SkinClips, TwoJointsOfOneNameAreALoadError) {
    const auto base = skinnedTriangle(SkinCase{"Twins"});
    json g = json::parse(base.begin(), base.end());
    g["nodes"][2]["name"] = "Root";
    const std::string text = g.dump();
    const std::string error = loadError({text.begin(), text.end()});
    EXPECT_NE(error.find("two joints are named \"Root\""), std::string::npos) << error;
}

// The CPU skinning the shader mirrors: a vertex on one joint moves rigidly with it, and one
// shared between two joints lands between where each alone would put it.
TEST(Skinning, AVertexFollowsItsJointsBlendedByItsWeights) {
    // Bind pose: Root at the origin, Tip at (0, 1, 0), both unrotated.
    const glm::mat4 inverseBind[2] = {glm::inverse(rigidMatrix(vec3(0), quat(1, 0, 0, 0))),
                                      glm::inverse(rigidMatrix(vec3(0, 1, 0), quat(1, 0, 0, 0)))};
    // Posed: Root turned 90 degrees about z (+y towards -x), Tip bent another 90 degrees at its
    // own origin, which Root's turn has carried to (-1, 0, 0).
    const quat quarter = glm::angleAxis(glm::radians(90.0f), vec3(0, 0, 1));
    const glm::mat4 rootWorld = rigidMatrix(vec3(0), quarter);
    const glm::mat4 tipWorld = rootWorld * rigidMatrix(vec3(0, 1, 0), quarter);
    const glm::mat4 palette[2] = {rootWorld * inverseBind[0], tipWorld * inverseBind[1]};
    auto near = [](vec3 a, vec3 b) { return glm::length(a - b) < 1e-5f; };
    EXPECT_TRUE(near(vec3(tipWorld[3]), vec3(-1, 0, 0)));
    // On Root only: turned about the origin.
    EXPECT_TRUE(near(skinPosition(palette, {0, 0, 0, 0}, {1, 0, 0, 0}, vec3(0, 0.5f, 0)), vec3(-0.5f, 0, 0)));
    // On Tip only, 1 m past Tip: turned twice, pointing down from Tip's new place.
    EXPECT_TRUE(near(skinPosition(palette, {1, 0, 0, 0}, {1, 0, 0, 0}, vec3(0, 2, 0)), vec3(-1, -1, 0)));
    // Half on each: the midpoint of the two rigid answers.
    const vec3 onRoot = vec3(palette[0] * vec4(0, 2, 0, 1)), onTip = vec3(palette[1] * vec4(0, 2, 0, 1));
    EXPECT_TRUE(near(skinPosition(palette, {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}, vec3(0, 2, 0)),
                     (onRoot + onTip) * 0.5f));
    // Unused slots weigh nothing, whatever joint they name.
    EXPECT_TRUE(near(skinPosition(palette, {1, 0, 0, 0}, {1, 0, 0, 0}, vec3(0, 2, 0)),
                     skinPosition(palette, {1, 1, 1, 1}, {1, 0, 0, 0}, vec3(0, 2, 0))));
    // The rest pose leaves every vertex where it was bound.
    const glm::mat4 rest[2] = {rigidMatrix(vec3(0), quat(1, 0, 0, 0)) * inverseBind[0],
                               rigidMatrix(vec3(0, 1, 0), quat(1, 0, 0, 0)) * inverseBind[1]};
    EXPECT_TRUE(near(skinPosition(rest, {0, 1, 0, 0}, {0.3f, 0.7f, 0, 0}, vec3(0.2f, 1.7f, 0.1f)),
                     vec3(0.2f, 1.7f, 0.1f)));
}

}  // namespace
