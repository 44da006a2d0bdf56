#include "platform/geometry/MeshSlicer.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <set>

#include "MeshChecks.h"
#include "input/AllocationCounter.h"
#include "platform/data/DataLibrary.h"
#include "platform/geometry/CapTriangulator.h"
#include "platform/geometry/Model.h"
#include "platform/geometry/Primitives.h"

namespace {

using namespace tb;
using namespace tb::meshcheck;

// Closed prism along z from 0 to `depth`: side walls from boundary loops (outer loops
// counter-clockwise seen from +z, holes clockwise) and end caps from convex quads tiling the
// region (counter-clockwise from +z) that share the loops' corners.
Mesh prism(const std::vector<std::vector<vec2>>& loops, const std::vector<std::array<vec2, 4>>& capQuads,
           float depth) {
    Mesh m;
    m.submeshes.resize(1);
    auto v = [&](vec2 p, float z) {
        m.positions.push_back({p.x, p.y, z});
        return uint32_t(m.positions.size() - 1);
    };
    auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        m.submeshes[0].insert(m.submeshes[0].end(), {a, b, c, a, c, d});
    };
    for (auto& loop : loops)
        for (size_t i = 0; i < loop.size(); ++i) {
            vec2 p = loop[i], q = loop[(i + 1) % loop.size()];
            quad(v(p, 0), v(q, 0), v(q, depth), v(p, depth));
        }
    for (auto& c : capQuads) {
        quad(v(c[0], depth), v(c[1], depth), v(c[2], depth), v(c[3], depth));
        quad(v(c[0], 0), v(c[3], 0), v(c[2], 0), v(c[1], 0));
    }
    return m;
}

// A U open towards +y: 3 wide, 3 tall, arms 1 wide, 2 deep.
Mesh uShape() {
    return prism({{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
                 {{{{0, 0}, {3, 0}, {2, 1}, {1, 1}}},
                  {{{3, 0}, {3, 3}, {2, 3}, {2, 1}}},
                  {{{0, 0}, {1, 1}, {1, 3}, {0, 3}}}},
                 2);
}

// A 3 x 3 block, 3 long along z, with a 1 x 1 square tunnel through it along z.
Mesh tunnelBlock() {
    std::vector<vec2> outer{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, hole{{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    return prism({outer, hole},
                 {{{{0, 0}, {3, 0}, {2, 1}, {1, 1}}},
                  {{{3, 0}, {3, 3}, {2, 2}, {2, 1}}},
                  {{{3, 3}, {0, 3}, {1, 2}, {2, 2}}},
                  {{{0, 3}, {0, 0}, {1, 1}, {1, 2}}}},
                 3);
}

float capArea(const Mesh& m) {
    float a = 0;
    auto& s = m.submeshes.back();
    for (size_t t = 0; t + 2 < s.size(); t += 3)
        a += 0.5f * glm::length(glm::cross(m.positions[s[t + 1]] - m.positions[s[t]],
                                           m.positions[s[t + 2]] - m.positions[s[t]]));
    return a;
}

// Groups of cap triangles connected through shared positions.
int capPieces(const Mesh& m) {
    auto& s = m.submeshes.back();
    std::map<std::tuple<float, float, float>, int> id;
    std::vector<int> parent;
    auto find = [&](int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    auto node = [&](vec3 p) {
        auto [it, fresh] = id.emplace(key(p), int(parent.size()));
        if (fresh) parent.push_back(it->second);
        return it->second;
    };
    for (size_t t = 0; t + 2 < s.size(); t += 3) {
        int a = node(m.positions[s[t]]), b = node(m.positions[s[t + 1]]), c = node(m.positions[s[t + 2]]);
        parent[find(b)] = find(a);
        parent[find(c)] = find(a);
    }
    std::set<int> roots;
    for (int i = 0; i < int(parent.size()); ++i) roots.insert(find(i));
    return int(roots.size());
}

// Both parts closed, on their own side, with positive volumes adding up to the whole, caps
// facing away from their part, and no sliver triangles.
// `minArea` is checked where mesh vertices lie exactly on the plane: snapping them must not
// leave zero-area triangles behind.
void expectSoundCut(const Mesh& whole, const SliceResult& r, vec3 point, vec3 normal, float minArea = 0) {
    vec3 n = glm::normalize(normal);
    const double total = signedVolume(whole);
    for (const Mesh* part : {&r.upper, &r.lower}) {
        const bool up = part == &r.upper;
        SCOPED_TRACE(up ? "upper" : "lower");
        ASSERT_TRUE(isWellFormed(*part));
        ASSERT_EQ(part->submeshes.size(), whole.submeshes.size() + 1);
        EXPECT_TRUE(isClosed(*part));
        EXPECT_GT(signedVolume(*part), 0);
        // No new slivers; a mesh with zero-area fillers of its own keeps them.
        if (minAngleSine(whole) > 1e-6) {
            EXPECT_GT(minAngleSine(*part), 1e-6) << "a collapsed triangle";
        }
        if (minArea > 0) {
            EXPECT_GT(minTriangleArea(*part), minArea);
        }
        EXPECT_FALSE(part->submeshes.back().empty());
        for (vec3 p : part->positions) EXPECT_GE(glm::dot(p - point, up ? n : -n), -1e-5f);
        if (!part->normals.empty()) {
            for (uint32_t i : part->submeshes.back()) {
                EXPECT_NEAR(glm::distance(part->normals[i], up ? -n : n), 0, 1e-5f);
            }
        }
    }
    EXPECT_NEAR(signedVolume(r.upper) + signedVolume(r.lower), total, 1e-4 * std::max(1.0, total));
}

struct CutCase {
    const char* name;
    Mesh (*make)();
    vec3 point, normal;
    float minArea = 0;
};

class SoundCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(SoundCut, GivesTwoClosedPartsWhoseVolumesAddUp) {
    const CutCase& c = GetParam();
    Mesh whole = c.make();
    auto r = MeshSlicer::slice(whole, c.point, c.normal);
    ASSERT_TRUE(r);
    expectSoundCut(whole, *r, c.point, c.normal, c.minArea);
}

INSTANTIATE_TEST_SUITE_P(
    MeshSlicer, SoundCut,
    ::testing::Values(
        CutCase{"CubeThroughTheMiddle", [] { return primitives::box(); }, {0, 0, 0}, {0, 1, 0}},
        CutCase{"CubeAtAnAngle", [] { return primitives::box(); }, {0.1f, 0, -0.05f}, {1, 2, 3}},
        // Four cube corners lie exactly on the diagonal plane.
        CutCase{"CubeThroughOpposingEdges", [] { return primitives::box(); }, {0, 0, 0}, {1, 0, -1}, 1e-3f},
        CutCase{"CubeThroughThreeCorners",
                [] { return primitives::box(); },
                {0.5f, 0.5f, -0.5f},
                {1, -1, 1},
                1e-3f},
        // The equator ring lies on the plane.
        CutCase{
            "SphereAtTheEquator", [] { return primitives::sphere(1, 24, 16); }, {0, 0, 0}, {0, 1, 0}, 1e-4f},
        CutCase{"CapsuleSlanted",
                [] { return primitives::capsule(0.5f, 2, 16, 4); },
                {0, 0.3f, 0},
                {0.4f, 1, -0.2f}},
        CutCase{"RampParallelToItsSlope",
                [] {
                    return primitives::ramp({1, 1, 2});
                },
                {0, -0.2f, 0},
                {0, 2, -1}},
        CutCase{"UAcrossBothArms", uShape, {0, 2, 0}, {0, 1, 0}},
        CutCase{"UAcrossBothArmsTilted", uShape, {1.5f, 2, 1}, {0.2f, 1, 0.3f}},
        CutCase{"UDownThroughTheGap", uShape, {1.5f, 0, 0}, {1, 0, 0}},
        CutCase{"TunnelAcross", tunnelBlock, {0, 0, 1.5f}, {0, 0, 1}},
        CutCase{"TunnelAcrossTilted", tunnelBlock, {1.5f, 1.5f, 1.5f}, {0.3f, -0.2f, 1}},
        // Outer and inner corners on the plane; the tunnel splits the section in two.
        CutCase{"TunnelThroughItsCorners", tunnelBlock, {1, 2, 1.5f}, {1, 1, 0}, 1e-3f},
        // A tunnel wall lies in the plane and belongs to the part it faces away from.
        CutCase{"TunnelAlongItsWall", tunnelBlock, {1, 0, 0}, {1, 0, 0}, 1e-3f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshSlicer, TheCrateModelCutsIntoClosedParts) {
    // The planked crate: frame bars and planks standing proud of the core meet in coplanar faces
    // and T-junctions, which a swing's plane crosses anywhere. Planes as a swing makes them
    // (through the crate, tilted any way) and axis planes along the plank and frame edges.
    const std::string file = "models/crate.glb";
    Model model = loadModel(defaultDataRoot() + "/" + file, file);
    const ModelNode* node = model.node("Crate");
    ASSERT_NE(node, nullptr) << model.nodeNames();
    const Mesh& crate = *node->mesh;
    ASSERT_TRUE(isClosed(crate));
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> unit(-1, 1);
    int cuts = 0;
    for (int i = 0; i < 120; ++i) {
        vec3 point = vec3(unit(rng), unit(rng), unit(rng)) * 0.4f;
        vec3 normal = vec3(unit(rng), unit(rng), unit(rng));
        if (i % 4 == 0) {
            // On a 1/40 m grid: the frame and plank edges lie on it.
            point = glm::round(point * 40.0f) / 40.0f;
            normal = vec3(0);
            normal[i % 12 / 4] = 1;
        }
        if (glm::length(normal) < 0.1f) continue;
        auto r = MeshSlicer::slice(crate, point, normal);
        if (!r) continue;
        ++cuts;
        SCOPED_TRACE("cut " + std::to_string(i) + " through (" + std::to_string(point.x) + ", " +
                     std::to_string(point.y) + ", " + std::to_string(point.z) + ")");
        expectSoundCut(crate, *r, point, normal);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(cuts, 100);
}

TEST(MeshSlicer, RandomPlanesThroughEveryShapeGiveSoundCuts) {
    // Fixed seed; planes through points of the bounding box in all directions, including ones
    // that graze corners and run along faces of the concave shapes.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(-1, 1);
    struct Shape {
        const char* name;
        Mesh mesh;
    } shapes[] = {{"sphere", primitives::sphere(1, 24, 12)},
                  {"capsule", primitives::capsule(0.5f, 2, 16, 4)},
                  {"cylinder", primitives::cylinder(0.5f, 2, 12)},
                  {"ramp", primitives::ramp({1, 2, 3})},
                  {"u", uShape()},
                  {"tunnel", tunnelBlock()}};
    for (auto& shape : shapes) {
        Bounds b = shape.mesh.bounds();
        int cuts = 0;
        for (int i = 0; i < 36; ++i) {
            vec3 point = b.center + b.extents * vec3(unit(rng), unit(rng), unit(rng)) * 0.9f;
            // Every third plane is axis-aligned through a rounded point: on vertices and along faces.
            vec3 normal = vec3(unit(rng), unit(rng), unit(rng));
            if (i % 3 == 0) {
                point = glm::round(point * 2.0f) / 2.0f;
                normal = vec3(0);
                normal[i % 9 / 3] = 1;
            }
            if (glm::length(normal) < 0.1f) continue;
            auto r = MeshSlicer::slice(shape.mesh, point, normal);
            if (!r) continue;
            ++cuts;
            SCOPED_TRACE(std::string(shape.name) + " cut " + std::to_string(i));
            expectSoundCut(shape.mesh, *r, point, normal);
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_GT(cuts, 18) << shape.name;
    }
}

TEST(MeshSlicer, ConcaveCutGivesOneCapPerArm) {
    auto r = MeshSlicer::slice(uShape(), {0, 2, 0}, {0, 1, 0});
    ASSERT_TRUE(r);
    EXPECT_EQ(capPieces(r->upper), 2);
    EXPECT_EQ(capPieces(r->lower), 2);
    EXPECT_NEAR(capArea(r->upper), 2 * 1 * 2, 1e-4f);  // two 1 x 2 arm sections
    EXPECT_NEAR(signedVolume(r->upper), 2 * 1 * 1 * 2, 1e-4);
}

TEST(MeshSlicer, RingCrossSectionGivesACapWithAHole) {
    struct Case {
        vec3 normal;
        float area;  // of the 3 x 3 section minus the 1 x 1 tunnel, stretched by the tilt
    } cases[] = {{{0, 0, 1}, 8}, {{0.5f, 0, 1}, 8 * std::sqrt(1.25f)}};
    for (auto& c : cases) {
        auto r = MeshSlicer::slice(tunnelBlock(), {1.5f, 1.5f, 1.5f}, c.normal);
        ASSERT_TRUE(r);
        EXPECT_NEAR(capArea(r->upper), c.area, 1e-4f);
        EXPECT_NEAR(capArea(r->lower), c.area, 1e-4f);
        EXPECT_EQ(capPieces(r->upper), 1);
        // No cap triangle covers the tunnel's centre line.
        auto& s = r->upper.submeshes.back();
        for (size_t t = 0; t < s.size(); t += 3) {
            vec3 centroid =
                (r->upper.positions[s[t]] + r->upper.positions[s[t + 1]] + r->upper.positions[s[t + 2]]) /
                3.0f;
            EXPECT_FALSE(std::fabs(centroid.x - 1.5f) < 0.5f && std::fabs(centroid.y - 1.5f) < 0.5f);
        }
    }
}

TEST(MeshSlicer, PlaneThatMissesOrOnlyTouchesGivesNothing) {
    struct Case {
        const char* what;
        vec3 point, normal;
    } cases[] = {
        {"misses", {0, 2, 0}, {0, 1, 0}},
        {"touches the top face", {0, 0.5f, 0}, {0, 1, 0}},
        {"touches the bottom face from below", {0, -0.5f, 0}, {0, -1, 0}},
        {"grazes the top face within rounding", {0, 0.5f + 1e-7f, 0}, {0, 1, 0}},
        {"touches an edge", {0.5f, 0.5f, 0}, {1, 1, 0}},
        {"touches a corner", {0.5f, 0.5f, 0.5f}, {1, 1, 1}},
        {"has no normal", {0, 0, 0}, {0, 0, 0}},
    };
    Mesh cube = primitives::box();
    for (auto& c : cases) EXPECT_FALSE(MeshSlicer::slice(cube, c.point, c.normal)) << c.what;
    EXPECT_FALSE(MeshSlicer::slice(Mesh{}, vec3(0), kUp)) << "empty mesh";
    EXPECT_FALSE(MeshSlicer::slice(primitives::ramp({1, 1, 2}), vec3(0), {0, 2, -1})) << "lies on the slope";
    // Through the corner of the bounding box, 1.56 m from the centre of a 1 m sphere.
    EXPECT_FALSE(MeshSlicer::slice(primitives::sphere(1, 24, 12), vec3(0.9f), vec3(1))) << "misses a sphere";
}

TEST(MeshSlicer, ARepeatedCutAllocatesOnlyThePartsOwnArrays) {
    Mesh sphere = primitives::sphere(1, 100, 51);
    const vec3 point{0.05f, -0.1f, 0.02f}, normal{0.2f, 1, -0.4f};
    ASSERT_TRUE(MeshSlicer::slice(sphere, point, normal));  // the slicer's working storage grows here
    for (int i = 0; i < 2; ++i) {
        tbtest::AllocationCount count;
        auto r = MeshSlicer::slice(sphere, point, normal);
        count.stop();
        ASSERT_TRUE(r);
        // Each part: positions, normals, uvs, the submesh list and each filled submesh, once.
        int64_t buffers = 0;
        for (const Mesh* part : {&r->upper, &r->lower}) {
            buffers += 4;
            for (auto& sub : part->submeshes) buffers += !sub.empty();
        }
        EXPECT_EQ(buffers, 12);
        EXPECT_EQ(count.allocations(), buffers);
    }
    tbtest::AllocationCount count;
    EXPECT_FALSE(MeshSlicer::slice(sphere, {0, 2, 0}, kUp));
    EXPECT_FALSE(MeshSlicer::slice(sphere, vec3(0.9f), vec3(1)));
    count.stop();
    EXPECT_EQ(count.allocations(), 0) << "a miss allocates nothing";
}

TEST(MeshSlicer, DamagedMeshDataIsSkippedNotRead) {
    Mesh cube = primitives::box();
    cube.submeshes[0].insert(cube.submeshes[0].end(), {0, 1, 999});  // index out of range
    cube.normals.pop_back();                                         // one normal short
    // Vertices no triangle uses, above and below the cut: the parts leave them out.
    cube.positions.insert(cube.positions.end(), {{0, 3, 0}, {0, -3, 0}});
    cube.uvs.resize(cube.positions.size());
    auto r = MeshSlicer::slice(cube, vec3(0), kUp);
    ASSERT_TRUE(r);
    EXPECT_TRUE(isWellFormed(r->upper));
    EXPECT_TRUE(isClosed(r->upper));
    EXPECT_TRUE(r->upper.normals.empty());
    EXPECT_EQ(r->upper.uvs.size(), r->upper.positions.size());
    for (const Mesh* part : {&r->upper, &r->lower}) {
        std::set<uint32_t> used;
        for (auto& sub : part->submeshes) used.insert(sub.begin(), sub.end());
        EXPECT_EQ(used.size(), part->positions.size());
        EXPECT_NEAR(part->bounds().size().y, 0.5f, 1e-6f);
    }

    // An open sheet has no inside: its parts get no cap faces.
    auto sheet = MeshSlicer::slice(primitives::plane({2, 2}), vec3(0), kRight);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->upper.submeshes.back().empty());
    EXPECT_NEAR(sheet->upper.bounds().size().z, 2, 1e-6f);
    EXPECT_NEAR(sheet->upper.bounds().size().x, 1, 1e-6f);
}

TEST(MeshSlicer, CutEdgesKeepInterpolatedNormalsAndUvs) {
    // Texture coordinates that are a linear function of position stay so under interpolation;
    // the cube's faces are flat, so every side vertex keeps its face's normal.
    Mesh cube = primitives::box();
    auto uvOf = [](vec3 p) { return vec2(p.x + 2 * p.y, p.z - p.y); };
    for (size_t i = 0; i < cube.positions.size(); ++i) cube.uvs[i] = uvOf(cube.positions[i]);
    auto r = MeshSlicer::slice(cube, {0, 0.2f, 0}, {0.3f, 1, 0.1f});
    ASSERT_TRUE(r);
    for (const Mesh* part : {&r->upper, &r->lower}) {
        auto& sides = part->submeshes[0];
        ASSERT_FALSE(sides.empty());
        for (size_t t = 0; t < sides.size(); t += 3) {
            vec3 a = part->positions[sides[t]], b = part->positions[sides[t + 1]],
                 c = part->positions[sides[t + 2]];
            vec3 face = glm::normalize(glm::cross(b - a, c - a));
            for (int k = 0; k < 3; ++k) {
                uint32_t i = sides[t + k];
                EXPECT_NEAR(glm::distance(part->normals[i], face), 0, 1e-5f);
                EXPECT_NEAR(glm::distance(part->uvs[i], uvOf(part->positions[i])), 0, 1e-5f);
            }
        }
    }
}

TEST(MeshSlicer, CapTextureCoordinatesAreThePointsInTheCapPlane) {
    // Metres in a frame of the cap's plane turned so the cap faces its normal: every cap
    // triangle keeps its area and winding in texture space.
    struct Case {
        const char* name;
        Mesh mesh;
        vec3 point, normal;
    } cases[] = {{"cube", primitives::box(), {0, 0.2f, 0}, {0.3f, 1, 0.1f}},
                 {"sphere", primitives::sphere(1, 24, 12), {0.1f, 0, 0}, {1, 0.2f, 0}},
                 {"tunnel", tunnelBlock(), {1.5f, 1.5f, 1.5f}, {0.3f, -0.2f, 1}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.mesh.uvs.resize(c.mesh.positions.size());  // the prisms come without
        auto r = MeshSlicer::slice(c.mesh, c.point, c.normal);
        ASSERT_TRUE(r);
        for (const Mesh* part : {&r->upper, &r->lower}) {
            auto& cap = part->submeshes.back();
            ASSERT_FALSE(cap.empty());
            for (size_t t = 0; t < cap.size(); t += 3) {
                vec3 a = part->positions[cap[t]], b = part->positions[cap[t + 1]],
                     d = part->positions[cap[t + 2]];
                vec2 ua = part->uvs[cap[t]], ub = part->uvs[cap[t + 1]], ud = part->uvs[cap[t + 2]];
                float area = 0.5f * glm::length(glm::cross(b - a, d - a));
                float uvArea = 0.5f * ((ub.x - ua.x) * (ud.y - ua.y) - (ub.y - ua.y) * (ud.x - ua.x));
                EXPECT_NEAR(uvArea, area, 1e-5f)
                    << (part == &r->upper ? "upper" : "lower") << " triangle " << t / 3;
            }
        }
    }
}

TEST(MeshSlicer, KeepsEverySourceSubmeshInOrder) {
    // The box's six faces as six submeshes: a cut across the sides keeps the top face whole in
    // the upper part and the bottom face in the lower one.
    Mesh whole = primitives::box();
    Mesh split = whole;
    split.submeshes.assign(6, {});
    for (size_t f = 0; f < 6; ++f)
        split.submeshes[f].assign(whole.submeshes[0].begin() + 6 * long(f),
                                  whole.submeshes[0].begin() + 6 * long(f + 1));
    auto r = MeshSlicer::slice(split, vec3(0), kUp);
    ASSERT_TRUE(r);
    expectSoundCut(split, *r, vec3(0), kUp);
    for (size_t f = 0; f < 6; ++f) {
        vec3 n = split.normals[split.submeshes[f][0]];
        size_t up = r->upper.submeshes[f].size() / 3, down = r->lower.submeshes[f].size() / 3;
        // A side face's two triangles each split into one and two.
        size_t wantUp = n.y > 0 ? 2 : n.y < 0 ? 0 : 3, wantDown = n.y < 0 ? 2 : n.y > 0 ? 0 : 3;
        EXPECT_EQ(up, wantUp) << "face " << f;
        EXPECT_EQ(down, wantDown) << "face " << f;
        for (uint32_t i : r->upper.submeshes[f]) EXPECT_EQ(r->upper.normals[i], n);
    }
}

TEST(MeshSlicer, WorldPlaneIsMappedThroughTheObjectTransform) {
    glm::mat4 m = glm::translate(glm::mat4(1), vec3(3, -1, 2)) * glm::mat4_cast(eulerToQuat({20, 35, -10})) *
                  glm::scale(glm::mat4(1), vec3(2, 0.5f, 3));
    vec3 worldPoint = vec3(m * vec4(0.1f, 0.2f, 0, 1)), worldNormal = glm::normalize(vec3(1, 1, 0));
    auto r = MeshSlicer::slice(primitives::box(), m, worldPoint, worldNormal);
    ASSERT_TRUE(r);
    EXPECT_TRUE(isClosed(r->upper));
    EXPECT_TRUE(isClosed(r->lower));
    auto side = [&](vec3 local) { return glm::dot(vec3(m * vec4(local, 1)) - worldPoint, worldNormal); };
    for (vec3 p : r->upper.positions) EXPECT_GE(side(p), -1e-4f);
    for (vec3 p : r->lower.positions) EXPECT_LE(side(p), 1e-4f);
    for (uint32_t i : r->upper.submeshes.back()) EXPECT_NEAR(side(r->upper.positions[i]), 0, 1e-4f);
    EXPECT_NEAR(signedVolume(r->upper) + signedVolume(r->lower), 1, 1e-4);
    EXPECT_FALSE(MeshSlicer::slice(primitives::box(), glm::scale(glm::mat4(1), vec3(1, 0, 1)), vec3(0), kUp));
}

TEST(MeshSlicer, CutsAFineMeshWithoutOpenSeams) {
    Mesh sphere = primitives::sphere(1, 100, 51);
    vec3 point{0.05f, -0.1f, 0.02f}, normal{0.2f, 1, -0.4f};
    auto r = MeshSlicer::slice(sphere, point, normal);
    ASSERT_TRUE(r);
    expectSoundCut(sphere, *r, point, normal);
}

TEST(CapTriangulator, FillsRegionsAroundHolesAndIslands) {
    struct Case {
        const char* name;
        std::vector<std::vector<vec2>> loops;  // outer loops counter-clockwise, holes clockwise
        float area;
    } cases[] = {
        {"two holes and an island in one",
         {{{0, 0}, {8, 0}, {8, 8}, {0, 8}},
          {{1, 1}, {1, 3}, {3, 3}, {3, 1}},
          {{5, 4}, {5, 6}, {7, 6}, {7, 4}},
          {{5.5f, 4.5f}, {6.5f, 4.5f}, {6.5f, 5.5f}, {5.5f, 5.5f}}},
         64 - 4 - 4 + 1},
        // A concave outer loop: a spike reaches up beside the hole.
        {"hole behind a spike",
         {{{0, 0}, {5, 0}, {6, 5.5f}, {7, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 4}, {2, 6}, {4, 6}, {4, 4}}},
         100 - 5.5f - 4},
        {"hole touching a collinear run",
         {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}},
         8},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapTriangulator cap(vec3(0, 0, 1));
        std::vector<std::pair<uint32_t, uint32_t>> edges;
        for (auto& loop : c.loops) {
            uint32_t first = uint32_t(cap.pointCount());
            for (vec2 p : loop) cap.addPoint({p.x, p.y, 0});
            for (uint32_t i = 0; i < loop.size(); ++i)
                edges.emplace_back(first + i, first + (i + 1) % uint32_t(loop.size()));
        }
        EXPECT_EQ(cap.loops(edges).size(), c.loops.size());
        // Inside the region by the even-odd rule over every loop.
        auto inRegion = [&](vec2 q) {
            bool in = false;
            for (auto& l : c.loops)
                for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++)
                    if ((l[i].y > q.y) != (l[j].y > q.y) &&
                        q.x < (l[j].x - l[i].x) * (q.y - l[i].y) / (l[j].y - l[i].y) + l[i].x)
                        in = !in;
            return in;
        };
        auto tris = cap.triangulate(edges);
        float area = 0;
        for (size_t t = 0; t < tris.size(); t += 3) {
            vec3 a = cap.point(tris[t]), b = cap.point(tris[t + 1]), d = cap.point(tris[t + 2]);
            float z = glm::cross(b - a, d - a).z;
            EXPECT_GT(z, 1e-4f) << "triangle " << t / 3 << " is flat or faces away";
            area += 0.5f * z;
            vec3 centroid = (a + b + d) / 3.0f;
            EXPECT_TRUE(inRegion({centroid.x, centroid.y}))
                << "triangle " << t / 3 << " lies outside the region";
        }
        EXPECT_NEAR(area, c.area, 1e-4f);
        // Every boundary edge is used by exactly one triangle, in the boundary's direction.
        std::multiset<std::pair<uint32_t, uint32_t>> used;
        for (size_t t = 0; t < tris.size(); t += 3)
            for (int k = 0; k < 3; ++k) used.insert({tris[t + k], tris[t + (k + 1) % 3]});
        for (auto& e : edges) EXPECT_EQ(used.count(e), 1u) << e.first << "->" << e.second;
    }
}

}  // namespace
