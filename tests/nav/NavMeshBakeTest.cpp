/*
 * Checks baking at two levels. Most tests call NavMeshBuilder::bake directly and look at the
 * result it returns: the failure text, the warnings and how far the mesh reaches. The last test
 * goes through NavMeshSystem, to see what a failed bake does to a mesh and an agent already in
 * place. Each bad case starts from the same valid floor, default settings and no links, and its
 * function then spoils one of them, so a failure can be put down to that change.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "nav/NavTestLevels.h"
#include "platform/core/Engine.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshSystem.h"

namespace {

using namespace tb;
using navtest::Triangles;

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct BadBake {
    const char* name;
    std::function<void(Triangles&, NavBakeSettings&, std::vector<JumpLink>&)> spoil;
    const char* mentions;  // part of the message that says what was wrong
};

class NavMeshBakeFailure : public ::testing::TestWithParam<BadBake> {};

TEST_P(NavMeshBakeFailure, GivesAFailureThatSaysWhy) {
    Triangles level = navtest::floor20();
    NavBakeSettings settings;
    std::vector<JumpLink> links;
    GetParam().spoil(level, settings, links);
    NavBakeResult r = NavMeshBuilder::bake(level.vertices, level.indices, settings, links);
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.status.ok());
    // Only a fragment is looked for, so the text around it may change, but an index or value named
    // in the table has to stay in the message.
    EXPECT_NE(r.status.error.find(GetParam().mentions), std::string::npos) << r.status.error;
}

// At namespace scope the lambdas in the table can use it without a capture.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The floor is a single box with 8 vertices and 36 indices. Dropping one index leaves 35, which is
// no multiple of 3, and 99 lies beyond the last vertex, 7. The number in "index 4" is the position
// in the index list, not a triangle.
INSTANTIATE_TEST_SUITE_P(
    BadInput, NavMeshBakeFailure,
    ::testing::Values(
        BadBake{"NoTriangles", [](Triangles& t, auto&, auto&) { t = {}; }, "no triangles"},
        BadBake{"IndexCountNotTriples", [](Triangles& t, auto&, auto&) { t.indices.pop_back(); },
                "multiple of 3"},
        BadBake{"IndexOutOfRange", [](Triangles& t, auto&, auto&) { t.indices[4] = 99; }, "index 4 is 99"},
        BadBake{"NegativeIndex", [](Triangles& t, auto&, auto&) { t.indices[0] = -1; }, "index 0 is -1"},
        BadBake{"NonFiniteVertex", [](Triangles& t, auto&, auto&) { t.vertices[3].y = kNaN; }, "vertex 3"},
        BadBake{"ZeroCellSize", [](auto&, NavBakeSettings& s, auto&) { s.cellSize = 0; }, "cellSize"},
        BadBake{"NaNCellHeight", [](auto&, NavBakeSettings& s, auto&) { s.cellHeight = kNaN; }, "cellHeight"},
        BadBake{"NegativeRadius", [](auto&, NavBakeSettings& s, auto&) { s.agentRadius = -1; },
                "agentRadius"},
        BadBake{"VerticalSlope", [](auto&, NavBakeSettings& s, auto&) { s.agentMaxSlope = 90; },
                "agentMaxSlope"},
        BadBake{"LinkWithoutRadius",
                [](auto&, auto&, std::vector<JumpLink>& l) {
                    // Both ends lie on the floor, so the zero radius is all that is wrong with
                    // this link.
                    l.push_back(JumpLink{{0, 0, 0}, {1, 0, 0}, 0, true});
                },
                "jump link 0"},
        BadBake{"LinkWithNaNEnd",
                [](auto&, auto&, std::vector<JumpLink>& l) {
                    l.push_back(JumpLink{{0, 0, 0}, {kNaN, 0, 0}, 0.5f, true});
                },
                "jump link 0"},
        BadBake{"OnlyWalls",
                [](Triangles& t, auto&, auto&) {
                    // The floor turned on its side: nothing flat to stand on.
                    for (vec3& v : t.vertices) v = {v.y, v.x, v.z};
                },
                "walkable"},
        BadBake{"TooSmallForTheAgent",
                [](Triangles& t, auto&, auto&) {
                    // The top is flat, but an agent radius of 0.3 m or more taken off each side
                    // uses up the whole 0.6 m.
                    t = Triangles{}.box({0, -1, 0}, {0.6f, 0, 0.6f});
                },
                "walkable"},
        BadBake{"LevelTooLargeForTheCellSize",
                [](Triangles& t, auto&, auto&) {
                    // 10 km each way: with cells of 0.1 m, for example, that would be 100,000 x
                    // 100,000 = 10^10 cells, more than a 32-bit int can count.
                    t = Triangles{}.box({-5000, -1, -5000}, {5000, 0, 5000});
                },
                "raise cellSize"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NavMeshBake, ALinkThatMissesTheMeshIsAWarningNotAFailure) {
    Triangles level = navtest::floor20();
    std::vector<JumpLink> links{JumpLink{{0, 0, 0}, {3, 0, 0}, 0.5f, true},
                                JumpLink{{0, 0, 0}, {0, 30, 0}, 0.5f, true}};
    NavBakeResult r = NavMeshBuilder::bake(level.vertices, level.indices, {}, links);
    ASSERT_TRUE(r) << r.status.error;
    // The count covers attached links only, while jumpLinkAttached takes the position in the input
    // list, so link 1 can still be asked about. Its far end hangs 30 m above the floor.
    EXPECT_EQ(r.mesh->jumpLinkCount(), 1);
    EXPECT_TRUE(r.mesh->jumpLinkAttached(0));
    EXPECT_FALSE(r.mesh->jumpLinkAttached(1));
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("jump link 1"), std::string::npos);
}

TEST(NavMeshBake, TheMeshCoversTheFloorMinusTheAgentRadius) {
    Triangles level = navtest::floor20();
    NavBakeResult r = NavMeshBuilder::bake(level.vertices, level.indices, {});
    ASSERT_TRUE(r) << r.status.error;
    // Small sideways, so that mesh further off does not count as a hit, but 1 m in height, as the
    // mesh need not lie exactly at floor level.
    const vec3 reach{0.1f, 1, 0.1f};
    EXPECT_TRUE(r.mesh->nearestPoint({0, 0, 0}, reach));
    EXPECT_TRUE(r.mesh->nearestPoint({9.3f, 0, 9.3f}, reach));
    // The floor ends at 10, so this point is 0.28 m from the corner while the one before is about
    // 1 m from it; the mesh must end between them.
    EXPECT_FALSE(r.mesh->nearestPoint({9.8f, 0, 9.8f}, reach)) << "within the agent radius of the edge";
    auto len = r.mesh->pathLength({-8, 0, 0}, {8, 0, 0});
    ASSERT_TRUE(len);
    EXPECT_NEAR(*len, 16.0f, 0.05f);
}

TEST(NavMeshSystemBake, AFailedBakeDropsTheOldMeshAndItsAgentsStayPut) {
    Engine engine;
    NavMeshSystem& nav = engine.system<NavMeshSystem>();
    Triangles level = navtest::floor20();
    ASSERT_TRUE(nav.bake(level.vertices, level.indices, {}).ok());
    GameObject* go = engine.createObject("Agent");
    auto* a = go->addComponent<NavMeshAgent>();
    ASSERT_TRUE(a->isOnNavMesh());

    // The index list is copied, so the level itself stays valid and only the second bake sees the
    // bad index.
    std::vector<int> broken = level.indices;
    broken.back() = 1000;
    NavStatus st = nav.bake(level.vertices, broken, {});
    EXPECT_FALSE(st.ok());
    // The old mesh is not kept as a fallback, so the agent comes off it as well and a new
    // destination is refused.
    EXPECT_EQ(nav.mesh(), nullptr);
    EXPECT_FALSE(a->isOnNavMesh());
    vec3 at = go->transform().position();
    EXPECT_FALSE(a->setDestination({5, 0, 5}));
    for (int i = 0; i < 20; ++i) engine.frame(1 / 60.f);
    EXPECT_EQ(go->transform().position(), at);
}

}  // namespace
