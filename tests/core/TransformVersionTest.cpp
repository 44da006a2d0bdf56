/*
 * Compares counters before and after a change: each transform's version, and the engine's
 * structure version. The first test runs a table of writes against a small hierarchy and checks
 * which transforms report a change and whether the structure does. The second adds a component and
 * destroys it again, and expects the structure version to move both times. Values are compared
 * only for being equal or different, so the tests don't depend on how far a counter moves.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Engine.h"

namespace {

using namespace tb;

// Root -> Mid -> Leaf, and an unrelated Other: each write must change the version of every
// transform whose world pose it can move, and of no other.
TEST(TransformVersion, ChangesForTheWrittenTransformAndItsDescendantsOnly) {
    // The write gets all four objects, so a case can touch any of them. The version of other is
    // not checked, even in the case that moves it.
    struct Case {
        const char* name;
        std::function<void(GameObject& root, GameObject& mid, GameObject& leaf, GameObject& other)> write;
        bool root, mid, leaf;  // expected to change
    };
    const Case cases[] = {
        {"root position",
         [](auto& r, auto&, auto&, auto&) {
             r.transform().setPosition({1, 0, 0});
         },
         true, true, true},
        {"mid rotation",
         [](auto&, auto& m, auto&, auto&) {
             m.transform().setEulerAngles({0, 30, 0});
         },
         false, true, true},
        {"mid scale", [](auto&, auto& m, auto&, auto&) { m.transform().setLocalScale(vec3(2)); }, false, true,
         true},
        {"leaf local position",
         [](auto&, auto&, auto& l, auto&) {
             l.transform().setLocalPosition({0, 1, 0});
         },
         false, false, true},
        {"leaf look-at",
         [](auto&, auto&, auto& l, auto&) {
             l.transform().lookAt({5, 0, 5});
         },
         false, false, true},
        {"mid re-parented", [](auto&, auto& m, auto&, auto& o) { m.transform().setParent(&o); }, false, true,
         true},
        {"other moved",
         [](auto&, auto&, auto&, auto& o) {
             o.transform().translate({0, 0, 1});
         },
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, because a write such as the re-parenting would change the
        // hierarchy that the next case starts from.
        Engine e;
        GameObject* root = e.createObject("Root");
        GameObject* mid = e.createObject("Mid", root);
        GameObject* leaf = e.createObject("Leaf", mid);
        GameObject* other = e.createObject("Other");
        // Read once all four objects exist, so that whatever creation does to the counters is not
        // taken for an effect of the write.
        uint32_t before[3] = {root->transform().version(), mid->transform().version(),
                              leaf->transform().version()};
        uint32_t structure = e.structureVersion();
        c.write(*root, *mid, *leaf, *other);
        // Comparing two bools checks both directions: "mid rotation" must change mid and leaf, and
        // must also leave root as it was.
        EXPECT_EQ(root->transform().version() != before[0], c.root);
        EXPECT_EQ(mid->transform().version() != before[1], c.mid);
        EXPECT_EQ(leaf->transform().version() != before[2], c.leaf);
        EXPECT_EQ(e.structureVersion() != structure, std::string(c.name) == "mid re-parented")
            << "only a new parent changes the structure";
    }
}

TEST(TransformVersion, StructureVersionMovesWhenComponentsComeAndGo) {
    Engine e;
    GameObject* go = e.createObject("Thing");
    uint32_t v = e.structureVersion();
    Component* c = go->addComponent(std::make_shared<Component>());
    EXPECT_NE(e.structureVersion(), v);
    // Read again so that the last check measures the destroy alone, not the add before it.
    v = e.structureVersion();
    e.destroy(c);
    e.frame(0.01f);  // deferred destroys run at the end of the frame
    EXPECT_NE(e.structureVersion(), v);
}

}  // namespace
