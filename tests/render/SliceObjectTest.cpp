/*
 * Cuts a posed, two-material crate with a plane and examines the two objects that result. The
 * fixture hangs the crate under a moved and scaled rack, so a part that ignored the parent would
 * land in the wrong place or at the wrong size. Most tests go through the single call that cuts
 * and builds both parts; the last one makes the cut first and then each part from the same result.
 * The crate itself is left alone, which lets one test slice it repeatedly.
 */
#include "platform/render/Slice.h"

#include <gtest/gtest.h>

#include "geometry/MeshChecks.h"
#include "platform/core/Engine.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/geometry/Primitives.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace {

using namespace tb;

// An extra component on the crate, there to show that parts do not take it over.
class Behaviour : public Component {};

std::shared_ptr<Material> material(const char* key) {
    auto m = std::make_shared<Material>();
    m->key = key;
    return m;
}

// A box whose top face is a second submesh.
std::shared_ptr<Mesh> twoPartBox() {
    auto m = std::make_shared<Mesh>(primitives::box());
    auto& all = m->submeshes[0];
    std::vector<uint32_t> top, rest;
    for (size_t t = 0; t < all.size(); t += 3) {
        // A triangle is sorted by the normal of its first corner, which is enough on a box because
        // its faces are flat.
        auto& to = m->normals[all[t]].y > 0.5f ? top : rest;
        to.insert(to.end(), all.begin() + long(t), all.begin() + long(t) + 3);
    }
    // Replaces the list that `all` refers to, so it has to wait until the loop is done. The order
    // matters too: index 0 is drawn with wood and index 1, the top, with paint.
    m->submeshes = {rest, top};
    return m;
}

struct SliceObjectTest : ::testing::Test {
    Engine engine;
    GameObject* rack = nullptr;
    GameObject* crate = nullptr;
    std::shared_ptr<Material> wood = material("wood"), paint = material("paint"), cut = material("cut");

    void SetUp() override {
        rack = engine.createObject("Rack");
        rack->transform().setPosition({1, 2, 3});
        rack->transform().setLocalScale(vec3(2));
        crate = engine.createObject("Crate", rack);
        crate->setLayer(9);
        crate->transform().setLocalPosition({0.5f, 0, 0});
        crate->transform().setLocalEulerAngles({0, 30, 10});
        // Together with the rack's scale of 2 this gives a world scale of (2, 1, 4), the value the
        // parts must show without a parent.
        crate->transform().setLocalScale({1, 0.5f, 2});
        crate->addComponent<MeshFilter>()->setMesh(twoPartBox());
        crate->addComponent<MeshRenderer>()->materials = {wood, paint};
        crate->addComponent<Behaviour>();
    }
};

TEST_F(SliceObjectTest, PartsArePosedLikeTheCutObjectAndOnlyDraw) {
    const Transform& t = crate->transform();
    vec3 worldUp = t.up();
    // The crate is 1 unit high in the world, so a plane 0.1 above its centre passes through it,
    // parallel to the top face.
    auto parts = sliceObject(engine, *crate, t.position() + 0.1f * worldUp, worldUp, cut);
    ASSERT_TRUE(parts);
    ASSERT_TRUE(parts->upper && parts->lower);
    EXPECT_NE(parts->upper, parts->lower);
    for (GameObject* part : {parts->upper, parts->lower}) {
        SCOPED_TRACE(part->name);
        EXPECT_EQ(part->transform().parent(), nullptr);
        EXPECT_EQ(part->layer(), 0);
        EXPECT_NEAR(glm::distance(part->transform().position(), t.position()), 0, 1e-5f);
        // A quaternion and its negative stand for the same rotation, hence the absolute value.
        EXPECT_NEAR(std::fabs(glm::dot(part->transform().rotation(), t.rotation())), 1, 1e-5f);
        EXPECT_NEAR(glm::distance(part->transform().lossyScale(), vec3(2, 1, 4)), 0, 1e-5f);
        // The filter and the renderer; the crate's third component is not carried over.
        EXPECT_EQ(part->components().size(), 2u);
        auto* filter = part->getComponent<MeshFilter>();
        auto* renderer = part->getComponent<MeshRenderer>();
        ASSERT_TRUE(filter && filter->mesh() && renderer);
        EXPECT_TRUE(meshcheck::isClosed(*filter->mesh()));
        // The crate's two submeshes plus the cut face. The lower part holds nothing of the top
        // face and still has three, so material indices agree between the parts.
        EXPECT_EQ(filter->mesh()->submeshes.size(), 3u);
        EXPECT_EQ(renderer->materials, (std::vector<std::shared_ptr<Material>>{wood, paint, cut}));
    }
    // Drawn through its own transform, the upper part lies above the world plane.
    glm::mat4 m = parts->upper->transform().localToWorld();
    // The dot product is a signed distance to the plane, and vertices on the cut itself lie at
    // about zero, hence the small negative allowance.
    for (vec3 p : parts->upper->getComponent<MeshFilter>()->mesh()->positions)
        EXPECT_GE(glm::dot(vec3(m * vec4(p, 1)) - (t.position() + 0.1f * worldUp), worldUp), -1e-4f);
    EXPECT_FALSE(crate->destroyed());  // the caller removes the original
}

TEST_F(SliceObjectTest, MaterialsLineUpWithSubmeshesBeforeTheCutMaterial) {
    struct Case {
        std::vector<std::shared_ptr<Material>> given;
        std::vector<std::shared_ptr<Material>> want;
    } cases[] = {
        {{wood}, {wood, wood, cut}},  // the last material drew every further submesh
        {{wood, paint, material("spare")}, {wood, paint, cut}},  // extra materials drew nothing
        {{}, {nullptr, nullptr, cut}},
    };
    for (auto& c : cases) {
        crate->getComponent<MeshRenderer>()->materials = c.given;
        auto parts = sliceObject(engine, *crate, crate->transform().position(), kUp, cut);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->upper->getComponent<MeshRenderer>()->materials, c.want);
        EXPECT_EQ(parts->lower->getComponent<MeshRenderer>()->materials, c.want);
    }
}

TEST_F(SliceObjectTest, NothingIsMadeWhenThereIsNoCut) {
    size_t before = engine.objects().size();
    EXPECT_FALSE(sliceObject(engine, *crate, crate->transform().position() + vec3(0, 10, 0), kUp, cut));
    // Follows the missed plane on purpose: without a mesh that earlier call would have failed for
    // another reason.
    crate->getComponent<MeshFilter>()->setMesh(nullptr);
    EXPECT_FALSE(sliceObject(engine, *crate, crate->transform().position(), kUp, cut));
    EXPECT_FALSE(sliceObject(engine, *rack, rack->transform().position(), kUp, cut)) << "no MeshFilter";
    // An object created and then abandoned by a failed slice would show in this count.
    EXPECT_EQ(engine.objects().size(), before);
}

TEST_F(SliceObjectTest, CutAndPartsCanBeMadeOneByOne) {
    auto cutResult = cutObject(*crate, crate->transform().position(), kUp);
    ASSERT_TRUE(cutResult);
    GameObject* upper = makeUpperPart(engine, *cutResult, *crate, cut);
    GameObject* lower = makeLowerPart(engine, *cutResult, *crate, cut);
    // Volumes are taken in mesh space, where the whole box measures 1, so the crate's scale does
    // not enter. The two lower bounds after this rule out one part holding everything.
    EXPECT_NEAR(meshcheck::signedVolume(*upper->getComponent<MeshFilter>()->mesh()) +
                    meshcheck::signedVolume(*lower->getComponent<MeshFilter>()->mesh()),
                1, 1e-4);
    EXPECT_GT(meshcheck::signedVolume(*upper->getComponent<MeshFilter>()->mesh()), 0.1);
    EXPECT_GT(meshcheck::signedVolume(*lower->getComponent<MeshFilter>()->mesh()), 0.1);
}

}  // namespace
