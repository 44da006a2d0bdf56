/*
 * Checks that cutting a crate replaces it with two closed, loose pieces, and which objects are
 * left whole. Most tests call CutObject on the slicer with a plane object whose position and up
 * axis define the cut; the later ones go through the blade hand and then through a full swing in a
 * loaded level. Pieces are found by name, as the source's name followed by "upper" or "lower". The
 * crate has to be on a layer in CutLayer for a cut to happen.
 */
#include "weapons/PlayerSlicer.h"

#include <gtest/gtest.h>

#include "geometry/MeshChecks.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "weapons/CombatFixture.h"

namespace tbtest {
namespace {

using tb::vec3;

constexpr const char* kCrate =
    R"([{"template": "templates/crate.json", "name": "Crate", "position": [0, 0.4, 3]}])";

class Slicer : public CombatFixture {
  protected:
    tb::PlayerSlicer& slicer() { return *player->gameObject().getComponent<tb::PlayerSlicer>(); }
    tb::GameObject& crate() { return *engine.findByPath("Crate"); }
    tb::Collider& crateBox() { return *crate().getComponent<tb::Collider>(); }
    // A cutting plane through `at`, its up axis tilted by `roll` degrees about z.
    tb::GameObject& plane(vec3 at, float roll = 20) {
        // Adds an object to the scene, which tests that count objects must allow for. The default
        // roll tilts the normal away from world up, so the two directions can be told apart.
        tb::GameObject* p = engine.createObject("CutPlane");
        p->transform().setPosition(at);
        p->transform().setEulerAngles({0, 0, roll});
        return *p;
    }
    // Skips destroyed objects that the engine's list may still hold, so a crate that was cut would
    // not be counted.
    size_t liveObjects() const {
        size_t n = 0;
        for (auto& o : engine.objects()) n += !o->destroyed();
        return n;
    }
};

TEST_F(Slicer, ACrateOnTheCutLayerBecomesTwoClosedLoosePiecesOnLayerZeroAndTheUpperJumps) {
    start({{"blade", 0}}, kCrate);
    // The layer comes from the template. If it changed, the cut would be refused and the later
    // checks would fail for an unclear reason.
    ASSERT_EQ(crate().layer(), 11);
    ASSERT_TRUE(slicer().CutLayer.contains(11));
    const vec3 at = crate().transform().position() + vec3(0, 0.05f, 0);
    tb::GameObject& cut = plane(at);
    const vec3 normal = cut.transform().up();
    tb::ParticleSystem* chips = slicer().CutParticle.get();
    ASSERT_NE(chips, nullptr);
    EXPECT_FALSE(chips->isPlaying());
    // Read before the cut, since the crate is gone a frame later.
    const vec3 crateAt = crate().transform().position();
    slicer().CutObject(&crateBox(), &cut);
    EXPECT_TRUE(chips->isPlaying()) << "a burst of chips where the cut opens";
    // The chips sit at the crate's own position and not at the plane's, which is 0.05 higher and
    // far outside this tolerance.
    EXPECT_NEAR(glm::length(chips->transform().position() - crateAt), 0, 1e-5f);

    tb::GameObject* upper = live("Crate upper");
    tb::GameObject* lower = live("Crate lower");
    ASSERT_TRUE(upper && lower);
    for (tb::GameObject* piece : {upper, lower}) {
        SCOPED_TRACE(piece->name);
        EXPECT_EQ(piece->layer(), 0);
        const tb::Mesh& mesh = *piece->getComponent<tb::MeshFilter>()->mesh();
        // A closed mesh means the opening left by the cut was capped on both pieces; the material
        // check below expects the slice material in the last slot.
        EXPECT_TRUE(tb::meshcheck::isClosed(mesh));
        EXPECT_EQ(piece->getComponent<tb::MeshRenderer>()->materials.back(), slicer().SliceMat);
        auto* box = piece->getComponent<tb::BoxCollider>();
        ASSERT_NE(box, nullptr);
        // The box must fit the piece's own mesh. One kept from the whole crate would be too large
        // and off centre.
        EXPECT_NEAR(glm::length(box->size - mesh.bounds().size()), 0, 1e-5f);
        EXPECT_NEAR(glm::length(box->center - mesh.bounds().center), 0, 1e-5f);
        ASSERT_NE(piece->getComponent<tb::Rigidbody>(), nullptr);
        EXPECT_FALSE(piece->getComponent<tb::Rigidbody>()->isKinematic);
    }
    // World up, not the tilted plane normal; the lower piece gets nothing.
    tb::Rigidbody& up = *upper->getComponent<tb::Rigidbody>();
    // Velocity times mass gives the impulse, so the check holds for any mass. Along the normal
    // tilted by 20 degrees, 10 would split into about -3.4 in x and 9.4 in y.
    EXPECT_NEAR(glm::length(up.velocity() * up.mass - vec3(0, 10, 0)), 0, 1e-4f);
    EXPECT_EQ(lower->getComponent<tb::Rigidbody>()->velocity(), vec3(0));
    glm::mat4 m = upper->transform().localToWorld();
    // Each vertex is taken to world space and must lie on the normal's side of the plane or on it,
    // with a little room for rounding.
    for (vec3 p : upper->getComponent<tb::MeshFilter>()->mesh()->positions)
        EXPECT_GE(glm::dot(vec3(m * tb::vec4(p, 1)) - at, normal), -1e-4f);

    frames(1);
    EXPECT_EQ(live("Crate"), nullptr);
    float highest = 0;
    // Keeps the peak over 40 frames, because the piece may already be falling again when they end.
    for (int i = 0; i < 40; ++i) {
        frames(1);
        highest = std::max(highest, upper->transform().position().y);
    }
    EXPECT_GT(highest, 0.8f) << "the upper piece flew up";
    // The two fitted boxes overlap along a tilted cut, so the lower piece settles back to the floor.
    EXPECT_NEAR(lower->transform().position().y, 0.4f, 0.05f) << "the lower piece stays down";
}

TEST_F(Slicer, CutPiecesAreRemovedOnceTheirLifetimeIsUp) {
    start({{"blade", 0}}, kCrate);
    // Shortened before the cut so the test stays brief. The pieces are still there after 50 frames
    // and gone after 65, about 1.08 s.
    slicer().debrisLifetime = 1;
    slicer().CutObject(&crateBox(), &plane(crate().transform().position()));
    frames(50);  // 0.83 s
    EXPECT_NE(live("Crate upper"), nullptr);
    EXPECT_NE(live("Crate lower"), nullptr);
    frames(15);
    EXPECT_EQ(live("Crate upper"), nullptr);
    EXPECT_EQ(live("Crate lower"), nullptr);
}

TEST_F(Slicer, AnObjectOffTheCutLayerOrClearOfThePlaneStaysWhole) {
    start({{"blade", 0}}, kCrate);
    struct Case {
        // The first three rows put the plane through the crate's centre but move the crate off the
        // cut layer; the last keeps layer 11 and lifts the plane 2 above the centre, so it misses.
        int layer;
        vec3 offset;  // of the plane from the crate
    } cases[] = {{0, {0, 0, 0}}, {12, {0, 0, 0}}, {14, {0, 0, 0}}, {11, {0, 2, 0}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.layer);
        crate().setLayer(c.layer);
        // Counted before the plane is made, which is why one more object is expected afterwards.
        const size_t before = liveObjects();
        tb::GameObject& cut = plane(crate().transform().position() + c.offset, 0);
        slicer().CutObject(&crateBox(), &cut);
        frames(1);
        EXPECT_EQ(liveObjects(), before + 1) << "only the plane is new";
        EXPECT_EQ(live("Crate"), &crate());
        EXPECT_EQ(live("Crate upper"), nullptr);
        EXPECT_FALSE(slicer().CutParticle->isPlaying());
    }
}

TEST_F(Slicer, TheBladeHandCutsAlongItsBladeOnlyWhileItAttacks) {
    start({{"blade", 0}}, kCrate);
    tb::WeaponHand& hand = this->hand("BladeHand");
    ASSERT_EQ(hand.playerSlicer.get(), &slicer());
    tb::GameObject& blade = *hand.WeaponObject.get();
    // Held where the blade is, before physics moves it.
    crate().transform().setPosition(blade.transform().position());
    // The same call as the one after NormalAttack, with the blade inside the crate both times, so
    // the attack state is what makes the difference.
    hand.CutObject(&crateBox());
    EXPECT_EQ(live("Crate upper"), nullptr);

    hand.NormalAttack();
    ASSERT_TRUE(hand.isAttacking);
    crate().transform().setPosition(blade.transform().position());
    hand.CutObject(&crateBox());
    tb::GameObject* upper = live("Crate upper");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(live("Crate lower"), nullptr);
    glm::mat4 m = upper->transform().localToWorld();
    // Measured against the blade's own position and up axis, which shows that the hand passes its
    // blade as the cutting plane.
    for (vec3 p : upper->getComponent<tb::MeshFilter>()->mesh()->positions)
        EXPECT_GE(glm::dot(vec3(m * tb::vec4(p, 1)) - blade.transform().position(), blade.transform().up()),
                  -1e-4f);
}

TEST_F(Slicer, ASwingThroughTheAnimatorGraphCutsAStackedCrateInLevelOne) {
    engine.scenes.loadScene(2);
    frames(1);
    // The new scene has its own player, so both pointers are fetched again before helpers such as
    // open() use them.
    player = engine.findByPath("Player")->getComponent<tb::PlayerController>();
    inventory = player->gameObject().getComponent<tb::PlayerInventory>();
    // Beside the stack, the top crate within the blade's reach.
    player->transform().setPosition({6.5f, 1.05f, 7.0f});
    frames(30);
    ASSERT_EQ(open()->item->weaponType, tb::WeaponType::Melle);
    ASSERT_EQ(live("Crate2")->layer(), 11);
    holdFire();
    frames(2);
    releaseFire();
    // framesUntil gives back the number of frames it ran, so a result of 60 would mean the swing
    // never ended.
    ASSERT_LT(framesUntil([&] { return !open()->isAttacking; }, 60), 60);
    frames(1);
    EXPECT_EQ(live("Crate2"), nullptr);
    ASSERT_NE(live("Crate2 upper"), nullptr);
    ASSERT_NE(live("Crate2 lower"), nullptr);
    EXPECT_NE(live("Crate0"), nullptr) << "out of reach";
    EXPECT_NE(live("Crate1"), nullptr);
    EXPECT_EQ(live("Crate2 upper")->layer(), 0);
    // A second swing leaves the pieces whole: layer 0 is not cut.
    holdFire();
    frames(2);
    releaseFire();
    framesUntil([&] { return !open()->isAttacking; }, 60);
    // A cut adds to the name, so a piece that was cut again would leave an object with a second
    // suffix.
    EXPECT_EQ(live("Crate2 upper upper"), nullptr);
    EXPECT_EQ(live("Crate2 lower upper"), nullptr);
}

}  // namespace
}  // namespace tbtest
