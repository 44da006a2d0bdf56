/*
 * Checks the primitive mesh generators and the component and scene data built on them. Closed
 * shapes share one parameterised test: each case pairs a generator call with the volume and
 * bounding box it must give, and the test body adds checks on closure, winding and normals. Flat
 * shapes enclose no volume, so a separate test checks which way they face. The later tests go from
 * built-in names, through a component that fills a MeshFilter, to objects loaded from JSON.
 */
#include "platform/geometry/Primitives.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "MeshChecks.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/data/Registry.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/geometry/PrimitiveMesh.h"

namespace {

using namespace tb;
using namespace tb::meshcheck;
constexpr double kPi = std::numbers::pi;

struct ClosedCase {
    const char* name;
    // Called inside the test body, so registering the cases builds no mesh.
    std::function<Mesh()> make;
    double volume;     // analytic volume of the ideal shape
    double volumeTol;  // relative, for the faceting of round shapes
    vec3 size;         // bounding box
};

class ClosedPrimitive : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedPrimitive, IsClosedOutwardAndSizedAsAsked) {
    const ClosedCase& c = GetParam();
    Mesh m = c.make();
    // These are assertions because the loops below index positions and normals straight from the
    // submeshes; bad indices or short arrays must end the test here.
    ASSERT_TRUE(isWellFormed(m));
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    EXPECT_TRUE(isClosed(m));
    EXPECT_GT(minTriangleArea(m), 1e-6f);
    EXPECT_NEAR(signedVolume(m), c.volume, c.volume * c.volumeTol);
    Bounds b = m.bounds();
    EXPECT_NEAR(glm::length(b.center), 0, 1e-5);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(b.size()[i], c.size[i], 1e-4) << "axis " << i;
    // Every shape here is convex, so each face points away from an interior point and each
    // vertex normal lies along the faces using it.
    vec3 inside(0);
    // The vertex average lies inside a convex shape even when corners are repeated for separate
    // faces, which only shifts the weights.
    for (vec3 p : m.positions) inside += p / float(m.positions.size());
    for (auto& s : m.submeshes)
        for (size_t t = 0; t < s.size(); t += 3) {
            vec3 a = m.positions[s[t]], bb = m.positions[s[t + 1]], cc = m.positions[s[t + 2]];
            vec3 face = glm::normalize(glm::cross(bb - a, cc - a));
            EXPECT_GT(glm::dot(face, (a + bb + cc) / 3.0f - inside), 0)
                << "triangle " << t / 3 << " faces inward";
            for (int k = 0; k < 3; ++k) {
                vec3 n = m.normals[s[t + k]];
                EXPECT_NEAR(glm::length(n), 1, 1e-4);
                // Smooth normals may lean away from a flat facet, so this allows up to about 78
                // degrees (cosine 0.2) instead of asking for equality.
                EXPECT_GT(glm::dot(n, face), 0.2f) << "triangle " << t / 3;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, ClosedPrimitive,
    ::testing::Values(
        ClosedCase{"Box",
                   [] {
                       return primitives::box({4, 1, 2});
                   },
                   8,
                   1e-6,
                   {4, 1, 2}},
        ClosedCase{"Ramp",
                   [] {
                       // A ramp fills half of its box: 2 * 1 * 3 / 2 = 3.
                       return primitives::ramp({2, 1, 3});
                   },
                   3,
                   1e-6,
                   {2, 1, 3}},
        ClosedCase{"Sphere", [] { return primitives::sphere(1, 48, 24); }, 4 * kPi / 3, 0.02, {2, 2, 2}},
        ClosedCase{"Capsule",
                   [] { return primitives::capsule(0.5f, 3, 48, 12); },
                   kPi * 0.25 * 2 + 4 * kPi / 3 * 0.125,
                   0.02,
                   {1, 3, 1}},
        ClosedCase{"ShortCapsuleIsASphere",
                   [] { return primitives::capsule(0.5f, 0.2f, 48, 12); },
                   4 * kPi / 3 * 0.125,
                   0.02,
                   {1, 1, 1}},
        ClosedCase{
            "Cylinder", [] { return primitives::cylinder(0.5f, 2, 48); }, kPi * 0.25 * 2, 0.01, {1, 2, 1}},
        ClosedCase{"MirroredBox",
                   [] {
                       // A negative scale on one axis mirrors the box and would turn its triangles
                       // inside out; the positive volume of 2 holds only if the winding is flipped
                       // back.
                       return primitives::scaled(primitives::box(), {-2, 1, 1});
                   },
                   2,
                   1e-6,
                   {2, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Primitives, FlatShapesFaceTheirDocumentedSide) {
    struct Case {
        Mesh m;
        vec3 facing;
        vec3 size;
    } cases[] = {{primitives::plane({3, 2}), {0, 1, 0}, {3, 0, 2}},
                 {primitives::quad({3, 2}), {0, 0, -1}, {3, 2, 0}}};
    for (auto& c : cases) {
        ASSERT_EQ(c.m.triangleCount(), 2u);
        auto& s = c.m.submeshes[0];
        for (size_t t = 0; t < s.size(); t += 3) {
            vec3 a = c.m.positions[s[t]], b = c.m.positions[s[t + 1]], d = c.m.positions[s[t + 2]];
            // Only the sign matters: the cross product points to the side from which the triangle
            // runs counter-clockwise.
            EXPECT_GT(glm::dot(glm::cross(b - a, d - a), c.facing), 0);
        }
        for (vec3 n : c.m.normals) EXPECT_EQ(n, c.facing);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c.m.bounds().size()[i], c.size[i]);
    }
}

TEST(Primitives, SphereHasTheAdvertisedTriangleCount) {
    // 2 * 100 * (51 - 1) = 10000.
    EXPECT_EQ(primitives::sphere(1, 100, 51).triangleCount(), 10000u);
}

TEST(Primitives, BuiltinNamesOfMeshFilterAllResolve) {
    for (const char* n : {"cube", "sphere", "capsule", "cylinder", "plane", "quad"}) {
        auto m = MeshFilter::primitive(n);
        ASSERT_TRUE(m) << n;
        EXPECT_GT(m->triangleCount(), 0u) << n;
    }
    EXPECT_EQ(MeshFilter::primitive("cube")->triangleCount(), 12u);
    EXPECT_EQ(MeshFilter::primitive("quad")->triangleCount(), 2u);
    EXPECT_FLOAT_EQ(MeshFilter::primitive("cube")->bounds().size().x, 1);
    EXPECT_FLOAT_EQ(MeshFilter::primitive("capsule")->bounds().size().y, 2);
    // An unknown name gives null, not a substitute shape.
    EXPECT_EQ(primitives::builtin("teapot"), nullptr);
}

TEST(Primitives, PrimitiveMeshFillsTheMeshFilterOnCreate) {
    Engine engine;
    GameObject* go = engine.createObject("Floor");
    auto* pm = go->addComponent<PrimitiveMesh>();
    // The test adds no MeshFilter itself; adding the PrimitiveMesh has to bring one along.
    auto* filter = go->getComponent<MeshFilter>();
    ASSERT_TRUE(filter);
    ASSERT_TRUE(filter->mesh());
    EXPECT_EQ(filter->mesh()->bounds().size(), vec3(1));  // defaults: a 1 m box

    pm->shape = PrimitiveShape::Capsule;
    pm->size = {1, 3, 0.5f};
    pm->apply();
    // Applying again must refill the existing filter, not add a second; the checks below still use
    // the pointer fetched earlier.
    EXPECT_EQ(go->getComponents<MeshFilter>().size(), 1u);
    vec3 s = filter->mesh()->bounds().size();
    EXPECT_NEAR(s.x, 1, 1e-4);
    EXPECT_NEAR(s.y, 3, 1e-4);
    // The capsule stays round: its depth is 1 although size.z is 0.5.
    EXPECT_NEAR(s.z, 1, 1e-4);
    EXPECT_TRUE(isClosed(*filter->mesh()));
}

TEST(Primitives, PrimitiveMeshComesFromSceneData) {
    Engine engine;
    GameObject* go = instantiateJson(
        engine,
        json::parse(
            R"({"name": "Ramp", "components": [{"type": "PrimitiveMesh", "shape": "Ramp", "size": [4, 1, 6]}]})"),
        "scenes/test.json");
    auto* filter = go->getComponent<MeshFilter>();
    ASSERT_TRUE(filter && filter->mesh());
    EXPECT_EQ(filter->mesh()->bounds().size(), vec3(4, 1, 6));
    EXPECT_NEAR(signedVolume(*filter->mesh()), 4 * 1 * 6 / 2.0, 1e-4);

    try {
        instantiateJson(engine,
                        json::parse(R"({"components": [{"type": "PrimitiveMesh", "shape": "Teapot"}]})"),
                        "scenes/test.json");
        // Reached only if loading did not throw.
        ADD_FAILURE() << "an unknown shape loaded";
    } catch (const DataError& e) {
        // The message must name the scene file and the JSON path of the bad value; searching for a
        // substring leaves the rest of the wording free.
        EXPECT_NE(std::string(e.what()).find("scenes/test.json: /components/0/shape"), std::string::npos)
            << e.what();
    }
}

}  // namespace
