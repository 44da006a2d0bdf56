/*
 * Checks weapon hands through attack, reload, shot and throw, together with the inventory, save
 * entries and glow they change. Some tests call a hand's methods directly to isolate one step.
 * Others hold the fire button and let the animator's events make those calls, which also covers
 * the timing. Item records are changed before the scene starts, and durations are measured by
 * counting frames of 1/60 s.
 */
#include <gtest/gtest.h>

#include <set>

#include "camera/CameraController.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "weapons/WeaponFixture.h"

namespace tbtest {
namespace {

using tb::vec3;

class Hand : public WeaponFixture {
  protected:
    int attackId = tb::Animator::stringToHash("Attack");
    int holdId = tb::Animator::stringToHash("HoldAttack");

    // The gun of the shipped rig with a small clip and a long reload.
    tb::WeaponHand& smallClipGun(int clip = 2, float cooldown = 5) {
        // Both values go in before start(), which builds the hands from them. The blade is owned
        // as well so that a test can switch away from the gun and back.
        item("gun").bulletclipsize = clip;
        item("gun").shootCooldown = cooldown;
        start({{"gun", 0}, {"blade", 0}});
        return hand("GunHand");
    }
    // Counts the source's voices that hold a clip, which tells one sound from two overlapping ones
    // where isPlaying() could not.
    int voices(tb::WeaponHand& h) {
        int n = 0;
        for (auto& v : h.ad->voices()) n += v.clip != nullptr;
        return n;
    }
    // The engine's list can still hold destroyed objects, so those are skipped. The pointers are
    // borrowed from the engine and should be fetched again after further frames.
    std::vector<tb::GameObject*> thrownKnives() {
        std::vector<tb::GameObject*> out;
        for (auto& o : engine.objects())
            if (!o->destroyed() && o->name == "ThrownKnife") out.push_back(o.get());
        return out;
    }
    tb::Transform& eye() { return inventory->playerController->MainCamera->transform(); }
};

TEST_F(Hand, ThreeAttackVariantsAreDrawnFromOneToThreeAndTheAttacksEndSetsZero) {
    start({{"blade", 0}});
    tb::WeaponHand& blade = hand("BladeHand");
    ASSERT_EQ(blade.randomAttacks, 3);
    std::set<int> drawn;
    // With even draws, the chance that 60 of them miss one of three values is about 8 in 100
    // billion, so the set comparison does not fail by luck.
    for (int i = 0; i < 60; ++i) {
        blade.NormalAttack();
        drawn.insert(animInt(blade, "RandAttack"));
        blade.ResetAttack();
        EXPECT_EQ(animInt(blade, "RandAttack"), 0);
    }
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3}));

    // Without variants the parameter is never touched.
    blade.randomAttacks = 0;
    // 7 is neither a drawable variant nor the reset value 0, so any write by the attack or its end
    // would be noticed.
    blade.ani->setInteger(tb::Animator::stringToHash("RandAttack"), 7);
    blade.NormalAttack();
    EXPECT_EQ(animInt(blade, "RandAttack"), 7);
    blade.ResetAttack();
    EXPECT_EQ(animInt(blade, "RandAttack"), 7);
}

TEST_F(Hand, ABladeSwingThroughItsGraphSoundsShakesTheCameraAndOpensTheBladeOnlyWhileItRuns) {
    start({{"blade", 0}});
    tb::WeaponHand& blade = hand("BladeHand");
    tb::Collider& volume = *blade.triggerEvent.get();
    ASSERT_NE(blade.cameraController.get(), nullptr);
    EXPECT_EQ(blade.cameraController.get(), inventory->playerController->cameraController.get());
    EXPECT_FALSE(volume.enabled());

    holdFire();
    frames(2);
    // Fire is released after two frames, and the swing still has to run to its end without the
    // button.
    releaseFire();
    EXPECT_TRUE(blade.isAttacking);
    EXPECT_TRUE(volume.enabled());
    // The swing's events: Shoot plays a swing sound, ShakeCamera a full-strength shake.
    framesUntil([&] { return blade.ad->isPlaying(); }, 30);
    EXPECT_TRUE(blade.ad->isPlaying());
    framesUntil([&] { return blade.cameraController->trauma > 0.9f; }, 30);
    EXPECT_GT(blade.cameraController->trauma, 0.9f);
    // ResetAttack at the end of the clip.
    int n = framesUntil([&] { return !blade.isAttacking; }, 60);
    EXPECT_LT(n, 60);
    EXPECT_FALSE(volume.enabled());
    EXPECT_EQ(animInt(blade, "RandAttack"), 0);

    // No preset: no shake.
    blade.cameraShakePreset = nullptr;
    // Trauma left from the swing is cleared first, so a value above zero could only come from this
    // call.
    blade.cameraController->trauma = 0;
    blade.ShakeCamera();
    EXPECT_EQ(blade.cameraController->trauma, 0);
}

TEST_F(Hand, AMeleeHandWhoseSourceStillPlaysDoesNotPlayAnotherSwing) {
    start({{"blade", 0}});
    tb::WeaponHand& blade = hand("BladeHand");
    blade.Shoot();
    blade.Shoot();
    EXPECT_EQ(voices(blade), 1);
    framesUntil([&] { return !blade.ad->isPlaying(); }, 60);
    blade.Shoot();
    // One voice together with a playing source means the finished sound no longer counts and the
    // third call began a new one.
    EXPECT_EQ(voices(blade), 1);
    EXPECT_TRUE(blade.ad->isPlaying());
}

TEST_F(Hand, AnEmptyGunRefusesFireThroughItsReloadAndRefillsTheFrameAfterTheGlowReachesTheEnd) {
    tb::WeaponHand& gun = smallClipGun(2, 5);
    const tb::Item& gunItem = item("gun");
    EXPECT_EQ(gun.currentClipSize, 2);
    // The glow follows the share of the clip that is left, so a full clip of 2 out of 2 sits at
    // the gradient's end.
    EXPECT_EQ(glow(gunItem), gunItem.reloadGlowMat.evaluate(1));

    holdFire();
    ASSERT_LT(framesUntil([&] { return gun.currentClipSize == 0; }, 120),
              120);  // two shots through the graph
    const tb::Color end = gunItem.reloadGlowMat.evaluate(1);
    EXPECT_NE(glow(gunItem), end);
    int frame = 0, glowEnd = -1;
    while (gun.currentClipSize == 0 && frame < 400) {
        frames(1);
        ++frame;
        // The first 30 frames are left out because the attack that fired the last shot may still
        // be finishing.
        if (gun.currentClipSize == 0 && frame > 30) {
            EXPECT_FALSE(gun.isAttacking) << frame;
            EXPECT_FALSE(gun.ani->isTriggerSet(attackId)) << frame;
            EXPECT_NE(gun.ani->currentStateName(), "Fire") << frame;
        }
        // Keeps only the first frame in which the glow reaches its end. The refill is expected
        // exactly one frame later, so the glow is complete before the clip is usable.
        if (glowEnd < 0 && glow(gunItem) == end) glowEnd = frame;
    }
    EXPECT_EQ(gun.currentClipSize, 2);
    EXPECT_EQ(frame, glowEnd + 1);
    // 5 s at 1/60 s is 300 frames, and the tolerance accepts 299 to 301.
    EXPECT_NEAR(frame * kDt, 5.0f, 1.5f * kDt);
    // Fire held on: the gun shoots again.
    frames(2);
    EXPECT_TRUE(gun.isAttacking);
}

TEST_F(Hand, SwitchingAwayFromAReloadingGunAndBackStartsTheReloadFromZero) {
    tb::WeaponHand& gun = smallClipGun(2, 5);
    gun.Shoot();
    gun.Shoot();
    ASSERT_EQ(gun.currentClipSize, 0);
    // 180 frames use up 3 of the 5 seconds. A reload that carried on would need only about 2 more,
    // while the test demands the full 5 after the return.
    frames(180);
    tapNext();
    EXPECT_EQ(open(), &hand("BladeHand"));
    tapNext();
    ASSERT_EQ(open(), &gun);
    // The glow starts over near the gradient's start.
    const tb::Item& gunItem = item("gun");
    // tapNext() runs one frame, so the restarted reload has advanced by one step of 1/60 s out of
    // 5 s, or 1/300 of the gradient.
    EXPECT_EQ(glow(gunItem), gunItem.reloadGlowMat.evaluate(kDt / 5));
    int n = framesUntil([&] { return gun.currentClipSize == 2; }, 600);
    EXPECT_NEAR(n * kDt, 5.0f, 2 * kDt);
}

TEST_F(Hand, OpeningAGunThatIsAlreadyReloadingRunsNoSecondReload) {
    // The end of a grapple opens the open hand again; a second reload beside the first would
    // refill a clip emptied after the first one finished too early.
    tb::WeaponHand& gun = smallClipGun(2, 5);
    // Other sequences are already running, so only the difference from this baseline belongs to
    // the gun's reload.
    const int others = engine.runningSequences();  // the long-lived services' own
    gun.Shoot();
    gun.Shoot();
    frames(120);
    // Opened 2 s into the first reload, a second one would finish at 7 s. The clip emptied just
    // after 5 s would then refill after about 2 s, which the last check would catch.
    inventory->OpenHand();
    EXPECT_EQ(engine.runningSequences() - others, 1);
    framesUntil([&] { return gun.currentClipSize == 2; }, 600);
    gun.Shoot();
    gun.Shoot();
    int n = framesUntil([&] { return gun.currentClipSize == 2; }, 600);
    EXPECT_NEAR(n * kDt, 5.0f, 2 * kDt);
}

TEST_F(Hand, AGunShotPushesALooseCrateWithThirtyAwayFromTheHitPointAndAMissStillSpendsAShot) {
    own({{"gun", 0}});
    const vec3 crate(0.3f, 1.9f, 6);
    load(R"([{"name": "Crate", "position": [0.3, 1.9, 6],
              "components": [{"type": "Rigidbody", "mass": 2, "useGravity": false}, {"type": "BoxCollider"}]}])");
    frames(1);
    tb::WeaponHand& gun = hand("GunHand");
    const vec3 from = eye().position();
    // The view must run straight along +z, because the expected hit point below takes its x and y
    // from the eye.
    ASSERT_NEAR(glm::length(eye().forward() - vec3(0, 0, 1)), 0, 1e-4f);
    gun.Shoot();
    const vec3 hit(from.x, from.y, 5.5f);  // on the crate's near face
    vec3 v = engine.findByPath("Crate")->getComponent<tb::Rigidbody>()->velocity();
    // Speed times the mass of 2 gives the impulse, so the crate should move at 15.
    EXPECT_NEAR(glm::length(v) * 2, 30, 1e-3f);
    // The push runs from the hit point to the crate's centre and not along the shot, so an
    // off-centre hit drives the crate sideways.
    EXPECT_NEAR(glm::dot(glm::normalize(v), glm::normalize(crate - hit)), 1, 1e-4f);
    EXPECT_EQ(gun.currentClipSize, gun.totalClipSize - 1);

    engine.findByPath("Crate")->setActive(false);
    frames(1);
    // The flash is stopped first, so finding it playing afterwards proves that the missed shot
    // started it again.
    gun.muzzleFlash->stop();
    gun.Shoot();
    EXPECT_EQ(gun.currentClipSize, gun.totalClipSize - 2);
    EXPECT_TRUE(gun.muzzleFlash->isPlaying());
    EXPECT_EQ(glow(item("gun")),
              item("gun").reloadGlowMat.evaluate(float(gun.totalClipSize - 2) / gun.totalClipSize));
}

// Puts the rapid gun into the ordinary gun hand through a template override and turns on holdFire,
// so these tests take the held-attack path and not the trigger path.
class HoldFireGun : public Hand {
  protected:
    void SetUp() override {
        Hand::SetUp();
        start(
            {{"rapid_gun", 0}}, "[]",
            R"({"Camera/Hands/GunHand": {"WeaponHand": {"item": "records/items/rapid_gun.json", "holdFire": true}}})");
    }
    tb::WeaponHand& gun() { return hand("GunHand"); }
};

TEST_F(HoldFireGun, FiresEveryPassOfItsLoopWhileHeldAndStopsOnRelease) {
    ASSERT_EQ(open(), &gun());
    holdFire();
    frames(61);
    EXPECT_TRUE(gun().isAttacking);
    EXPECT_TRUE(gun().ani->getBool(holdId));
    EXPECT_FALSE(gun().ani->isTriggerSet(attackId));  // NormalAttack is not for this weapon
    // The full clip is 20. 61 frames last about 1.02 s, and at 0.12 s a pass that makes about 8
    // shots, with one either way allowed for the start of the loop.
    const int shots = 20 - gun().currentClipSize;
    EXPECT_GE(shots, 7);  // one per 0.12 s pass
    EXPECT_LE(shots, 9);
    releaseFire();
    frames(2);
    EXPECT_FALSE(gun().isAttacking);
    EXPECT_FALSE(gun().ani->getBool(holdId));
    // Half a second would hold about four more passes, so an unchanged count shows that the loop
    // has really stopped.
    frames(30);
    EXPECT_EQ(20 - gun().currentClipSize, shots);
}

TEST_F(HoldFireGun, HoldingWithAnEmptyClipSetsTheBoolAndTheAttackFalse) {
    // Sets up a hand caught in the middle of firing with nothing left. Even with the button
    // reported as held, the call must end the attack and not leave the loop running.
    gun().currentClipSize = 0;
    gun().isAttacking = true;
    gun().ani->setBool(holdId, true);
    gun().HoldAttack(true);
    EXPECT_FALSE(gun().isAttacking);
    EXPECT_FALSE(gun().ani->getBool(holdId));
}

TEST_F(Hand, ThrowingTheLastOfThreeKnivesRemovesTheirHandOpensTheDefaultAndShowsZeroFirst) {
    start({{"blade", 0}, {"gun", 0}, {"knives", 3}});
    // The switch wraps round, so going left from index 0 lands on index 2.
    swipeLeft();  // from the first hand to the last
    tb::WeaponHand& knives = hand("KnifeHand");
    ASSERT_EQ(open(), &knives);
    EXPECT_EQ(inventory->handindex, 2);
    EXPECT_TRUE(counterShown());
    EXPECT_EQ(counter().text, "3");

    holdFire();
    ASSERT_LT(framesUntil([&] { return thrownKnives().size() == 1; }, 60), 60);
    // Spawned at the throw point, oriented as the camera, pushed along the throw point's forward.
    tb::GameObject& knife = *thrownKnives()[0];
    tb::Transform& point = inventory->ThrowTemplatePos->transform();
    EXPECT_NEAR(glm::length(knife.transform().position() - point.position()), 0, 1e-5f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(knife.transform().rotation(), eye().rotation())), 1, 1e-5f);
    vec3 v = knife.getComponent<tb::Rigidbody>()->velocity();
    EXPECT_NEAR(glm::length(v - point.forward() * item("knives").ThrowSpeed), 0, 1e-3f);
    EXPECT_FALSE(knives.WeaponObject->activeSelf());  // until the attack ends
    // Each throw takes one use from both the item record and the save entry, here 3 to 2, and the
    // two have to stay equal.
    EXPECT_EQ(item("knives").totalAmount, 2);
    EXPECT_EQ(updated().boughtitems[2].stackableAmount, 2);
    EXPECT_EQ(counter().text, "2");
    framesUntil([&] { return !knives.isAttacking; }, 60);
    EXPECT_TRUE(knives.WeaponObject->activeSelf());

    // Fire is still held, so the remaining two knives go by themselves. The usable list shrinking
    // to two marks the moment the empty hand is taken out.
    ASSERT_LT(framesUntil([&] { return usable().size() == 2; }, 120), 120);
    releaseFire();
    EXPECT_EQ(thrownKnives().size(), 3u);
    EXPECT_EQ(item("knives").totalAmount, 0);
    EXPECT_EQ(updated().boughtitems[2].stackableAmount, 0);
    EXPECT_EQ(usable(), (std::vector<tb::WeaponHand*>{&hand("BladeHand"), &hand("GunHand")}));
    EXPECT_EQ(open(), &hand("BladeHand"));
    EXPECT_EQ(inventory->handindex, 0);
    // The text reaches 0 even though the counter is then hidden, so the last use is written before
    // the default hand opens.
    EXPECT_EQ(counter().text, "0");
    EXPECT_FALSE(counterShown());
    EXPECT_FALSE(knives.gameObject().activeSelf());
    EXPECT_FALSE(knives.isAttacking);

    // The blade may have begun a swing while fire was still held, so it is given time to finish
    // before the switch.
    framesUntil([&] { return !open()->isAttacking; }, 60);
    tapNext();
    EXPECT_EQ(open(), &hand("GunHand"));
    EXPECT_EQ(inventory->handindex, 1);
}

}  // namespace
}  // namespace tbtest
