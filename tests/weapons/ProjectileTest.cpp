/*
 * Checks projectiles from launch to rest: knives the player throws and a bullet that an enemy's
 * pool reuses. The knife tests throw through the real swing with throwKnife(), then follow the
 * velocity, the swerve towards an enemy volume, the hit and what becomes of the spent knife.
 * velocityDir links these stages: it holds the full launch velocity at first and a unit direction
 * after a swerve. Hitting something removes a knife's Projectile component, so tests fetch what
 * they need from it before the impact, while a bullet is only hidden and keeps its own.
 */
#include "weapons/Projectile.h"

#include <gtest/gtest.h>

#include "input/AllocationCounter.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/TrailRenderer.h"
#include "weapons/AutoDeActivated.h"
#include "weapons/CombatFixture.h"

namespace tbtest {
namespace {

using tb::BodyPartDamageType;
using tb::vec3;

// An enemy bullet as a gunner's pool holds it: hidden until fired.
constexpr const char* kEnemyBullet =
    R"({"name": "Bullet", "layer": 15, "active": false, "scale": [0.12, 0.12, 0.12],
  "components": [
    {"type": "SphereCollider"},
    {"type": "Rigidbody", "mass": 1, "useGravity": false, "collisionDetectionMode": "ContinuousDynamic"},
    {"type": "AudioSource"},
    {"type": "Projectile", "projectileOwner": "Enemy", "projectileType": "NonSticky", "RotateSpeed": [0, 0, 20]}
  ]})";

class Thrown : public CombatFixture {
  protected:
    void SetUp() override {
        CombatFixture::SetUp();
        // Fixed here because several tests expect a launch speed of exactly 40. The base set-up
        // comes first, as it prepares what item() reads.
        item("knives").ThrowSpeed = 40;
    }
    // One knife thrown through the knife hand's swing; its projectile, just after the throw.
    tb::Projectile& throwKnife() {
        // The knives must be the first owned weapon, or another hand would be open and the fire
        // button would not throw.
        EXPECT_EQ(open(), &hand("KnifeHand"));
        holdFire();
        // Fire is held until the knife exists, for at most 60 frames, because the throw comes some
        // way into the swing.
        framesUntil([&] { return live("ThrownKnife"); }, 60);
        releaseFire();
        tb::GameObject* knife = live("ThrownKnife");
        // An exception is used because the ASSERT macros need a function that returns void, and a
        // reference has no empty value to hand back.
        if (!knife) throw std::runtime_error("no knife was thrown");
        return *knife->getComponent<tb::Projectile>();
    }
    tb::vec3 throwPoint() const { return inventory->ThrowTemplatePos->transform().position(); }
    // The enemy notices no passing projectile and holds its head out in front at the height of
    // a throw, so a knife thrown straight on meets the head before anything else.
    void headOnTheLine() {
        // With the enemy's own sphere on, the knife would swerve and no longer fly straight at the
        // head.
        engine.findByPath("Enemy")->getComponent<tb::SphereCollider>()->setEnabled(false);
        part("Head").transform().setLocalPosition({0, throwPoint().y - 0.05f, -0.4f});
    }
};

TEST_F(Thrown, AThrowSetsTheLaunchVelocityAndTheSpinAndFliesWithoutAllocating) {
    start({{"knives", 3}});
    tb::Projectile& knife = throwKnife();
    const vec3 launch = inventory->ThrowTemplatePos->transform().forward() * 40.0f;
    // At launch this is the whole velocity, 40 long, and not a unit vector.
    EXPECT_NEAR(glm::length(knife.velocityDir - launch), 0, 1e-4f);
    ASSERT_NE(knife.rb.get(), nullptr);
    ASSERT_NE(knife.trailRenderer.get(), nullptr);
    ASSERT_NE(knife.ad.get(), nullptr);
    // Looser than the check above, since gravity may already have acted on the body for a step or
    // so.
    EXPECT_NEAR(glm::length(knife.rb->velocity() - launch), 0, 0.5f);
    EXPECT_NEAR(glm::length(knife.rb->angularVelocity() - knife.RotateSpeed), 0, 0.2f);
    // Makes sure the spin check means something: a zero RotateSpeed would match a knife that does
    // not turn.
    EXPECT_GT(glm::length(knife.RotateSpeed), 0);

    frames(2);  // the trail's first points and the flight's first steps
    AllocationCount count;
    frames(10);
    // Stopped before the expectations, so that nothing they allocate is counted.
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_GT(knife.trailRenderer->pointCount(), 3);
    // Twelve frames at 40 a second cover about 8 units, so a knife that had stopped on something
    // would be short of this.
    EXPECT_GT(knife.transform().position().z, 8) << "still in flight, nothing hit";
}

// A long fight must not pile knives up: the template removes each one its set time after the throw.
TEST_F(Thrown, AThrownKnifeIsRemovedOnceItsTimeIsUp) {
    start({{"knives", 3}});
    tb::Projectile& knife = throwKnife();
    auto* removal = knife.gameObject().getComponent<tb::AutoDeActivated>();
    ASSERT_NE(removal, nullptr);
    EXPECT_EQ(removal->deactiveType, tb::DeactiveType::Destroy);
    // Turns seconds into frames at 60 a second. The checks fall 10 frames before and 10 frames
    // after that moment.
    const int lifetime = int(removal->deactivatetime * 60);
    frames(lifetime - 10);
    EXPECT_NE(live("ThrownKnife"), nullptr);
    frames(20);
    EXPECT_EQ(live("ThrownKnife"), nullptr);
}

TEST_F(Thrown, AKnifePassingAnEnemyVolumeTurnsAtItOnceWithItsLaunchSpeed) {
    // Watcher and Inner share a centre, with radii 2 and 1, so the knife enters one and then the
    // other. Scenery has the same layer but no Enemy tag and lies in the path before them, so it
    // must be passed without a turn.
    start({{"knives", 3}}, R"([
      {"name": "Watcher", "tag": "Enemy", "layer": 12, "position": [1.6, 1.6, 10],
       "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 2}]},
      {"name": "Inner", "tag": "Enemy", "layer": 12, "position": [1.6, 1.6, 10],
       "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 1}]},
      {"name": "Scenery", "layer": 12, "position": [0.12, 1.6, 4],
       "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 1}]}])");
    tb::Projectile& knife = throwKnife();
    tb::Rigidbody& body = *knife.rb.get();
    ASSERT_LT(framesUntil([&] { return knife.turntoenemy; }, 30), 30);
    // Cleared and launched again at the watcher's origin from where the knife entered.
    const vec3 dir = knife.velocityDir;
    EXPECT_NEAR(glm::length(dir), 1, 1e-5f);
    // The watcher is off to the right at x 1.6. A turn at the scenery sphere, which is nearly
    // straight ahead, would not reach this value.
    EXPECT_GT(dir.x, 0.3f);
    EXPECT_NEAR(glm::length(body.velocity() - dir * 40.0f), 0, 0.5f) << "one step of gravity at most";
    // Steps back by one physics step to the place where the knife was when it was turned.
    const vec3 entered = knife.transform().position() - body.velocity() * tb::Time::fixedDeltaTime;
    // The cross product of two unit vectors has the sine of their angle as its length, so 0.05
    // allows just under 3 degrees.
    EXPECT_LT(glm::length(glm::cross(dir, glm::normalize(vec3(1.6f, 1.6f, 10) - entered))), 0.05f);

    // Into the inner volume on the way: nothing changes but gravity.
    const vec3 before = body.velocity();
    const vec3 inner(1.6f, 1.6f, 10);
    // Closer than 1 to the shared centre means the knife is inside the inner volume.
    ASSERT_LT(framesUntil([&] { return glm::distance(knife.transform().position(), inner) < 1; }, 30), 30);
    frames(1);
    EXPECT_EQ(knife.velocityDir, dir);
    // Only x and z are compared, because gravity keeps changing y.
    EXPECT_NEAR(body.velocity().x, before.x, 1e-3f);
    EXPECT_NEAR(body.velocity().z, before.z, 1e-3f);
}

TEST_F(Thrown, AKnifeOnAHeadPlaysTheHeadSoundAndDealsItsRowsAlongTheLaunch) {
    startWithEnemy({0.12f, 0, 4}, "[]", {{"knives", 3}});
    // Has to come after the level is loaded and before the throw, since it moves parts of the
    // enemy that the knife is about to meet.
    headOnTheLine();
    tb::Projectile& knife = throwKnife();
    knife.bodyPartDamages = {{BodyPartDamageType::HeadRegion, 150}, {BodyPartDamageType::ChestRegion, 40}};
    const vec3 along = glm::normalize(knife.velocityDir);
    // Source, clips and direction are taken while the knife still has its Projectile; after the
    // hit that component is removed and the reference must not be used.
    tb::AudioSource& source = *knife.ad.get();
    const tb::AudioClip* headSound = knife.headhitsound.get();
    const tb::AudioClip* normalSound = knife.normalhitsound.get();
    tb::Rigidbody& head = *part("Head").getComponent<tb::Rigidbody>();
    ASSERT_LT(framesUntil([&] { return enemy->died; }, 30), 30);
    // The head row deals 150 to an enemy with 100, and health stops at 0 instead of going to -50.
    EXPECT_EQ(enemy->currentHealth, 0);
    EXPECT_EQ(sounding(source, headSound), 1);
    EXPECT_EQ(sounding(source, normalSound), 0);
    // The killing knock of 500 carries the force direction passed.
    EXPECT_GT(glm::dot(glm::normalize(head.velocity()), along), 0.95f);
}

TEST_F(Thrown, AKnifeOnAZoneWithoutARowSoundsButDealsNothing) {
    startWithEnemy({0.12f, 0, 4}, "[]", {{"knives", 3}});
    headOnTheLine();
    tb::Projectile& knife = throwKnife();
    // The only row is for the chest, so a hit on the head finds nothing to deal.
    knife.bodyPartDamages = {{BodyPartDamageType::ChestRegion, 40}};
    tb::AudioSource& source = *knife.ad.get();
    const tb::AudioClip* headSound = knife.headhitsound.get();
    const tb::AudioClip* normalSound = knife.normalhitsound.get();
    // Waits for the sound because no health change will mark the moment of impact here.
    ASSERT_LT(framesUntil([&] { return sounding(source, headSound) == 1; }, 30), 30);
    frames(1);
    // The knife hangs from what it hit, which proves that the head was struck and the full health
    // is not due to a miss.
    EXPECT_EQ(live("ThrownKnife")->transform().parent(), &part("Head"));
    EXPECT_EQ(enemy->currentHealth, 100);
    EXPECT_EQ(sounding(source, normalSound), 0);
}

TEST_F(Thrown, AfterASwerveTheForceDirectionIsTheSwerveDirection) {
    // A volume around the chest draws the knife off its line into it.
    startWithEnemy({1.5f, 0, 9}, R"([{"name": "Lure", "tag": "Enemy", "layer": 12, "position": [1.5, 1.25, 9],
        "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 2.5}]}])",
                   {{"knives", 3}});
    // Leaves the lure as the only volume that can turn the knife.
    engine.findByPath("Enemy")->getComponent<tb::SphereCollider>()->setEnabled(false);
    tb::Projectile& knife = throwKnife();
    // Gives every region listed here a deadly row, so the wait for the death does not depend on
    // which of them is struck; the parent check then names the chest.
    for (auto region : {BodyPartDamageType::HeadRegion, BodyPartDamageType::ChestRegion,
                        BodyPartDamageType::HandRegion, BodyPartDamageType::LegRegion})
        knife.bodyPartDamages.push_back({region, 150});
    ASSERT_LT(framesUntil([&] { return knife.turntoenemy; }, 30), 30);
    // Copied now, as the component holding it will be gone once the knife has hit.
    const vec3 swerve = knife.velocityDir;
    ASSERT_LT(framesUntil([&] { return enemy->died; }, 30), 30);
    EXPECT_EQ(live("ThrownKnife")->transform().parent(), &part("Chest"));
    EXPECT_GT(glm::dot(glm::normalize(part("Chest").getComponent<tb::Rigidbody>()->velocity()), swerve),
              0.9f);
    // A dot product under 0.95 means a turn of more than about 18 degrees from straight ahead, so
    // the swerve is clearly not the launch direction.
    EXPECT_LT(glm::dot(swerve, vec3(0, 0, 1)), 0.95f) << "the swerve turned the knife";
}

TEST_F(Thrown, ASpentKnifeSticksIntoTheWallOrLiesLooseByItsType) {
    for (auto type : {tb::ProjectileType::Sticky, tb::ProjectileType::NonSticky}) {
        SCOPED_TRACE(int(type));
        start({{"knives", 3}}, R"([{"name": "Wall", "position": [0, 1.5, 6], "scale": [6, 3, 0.4],
                                      "components": [{"type": "BoxCollider"}]}])");
        tb::Projectile& knife = throwKnife();
        // Changed in flight, after the throw and before the wall, so both cases share the same
        // launch and differ only in how the knife ends.
        knife.projectileType = type;
        tb::GameObject& object = knife.gameObject();
        tb::TrailRenderer& trail = *knife.trailRenderer.get();
        tb::GameObject& wall = *engine.findByPath("Wall");
        // Losing its Projectile component marks the knife as spent, so references to the object
        // and its trail were taken beforehand.
        ASSERT_LT(framesUntil([&] { return !object.getComponent<tb::Projectile>(); }, 30), 30);
        EXPECT_FALSE(trail.enabled());
        // A second is enough for a loose knife to reach the floor, which separates it from one
        // that is held.
        frames(60);
        if (type == tb::ProjectileType::Sticky) {
            EXPECT_EQ(object.transform().parent(), &wall);
            EXPECT_EQ(object.getComponent<tb::Rigidbody>(), nullptr);
            // The wall is centred on z 6 and 0.4 thick, so its near face is at 5.8.
            EXPECT_NEAR(object.transform().position().z, 5.8f, 0.3f) << "held at the wall's face";
            EXPECT_GT(object.transform().position().y, 1) << "it did not fall";
        } else {
            EXPECT_EQ(object.transform().parent(), nullptr);
            tb::Rigidbody* body = object.getComponent<tb::Rigidbody>();
            ASSERT_NE(body, nullptr);
            EXPECT_FALSE(body->isKinematic);
            EXPECT_LT(object.transform().position().y, 0.2f) << "it dropped to the floor";
            EXPECT_LT(object.transform().position().z, 5.8f) << "it bounced off";
        }
    }
}

TEST_F(Thrown, AGunShotPushesAFlyingKnifeAwayFromTheHitWithItsLaunchSpeed) {
    start({{"gun", 0}});
    tb::Transform& eye = player->MainCamera->transform();
    const vec3 at = eye.position() + eye.forward() * 5.0f;
    tb::GameObject* knife = tb::instantiate(engine, item("knives").ThrowTemplate, at, eye.rotation());
    auto& projectile = *knife->getComponent<tb::Projectile>();
    // Deliberately not the 40 of the item, so the result shows that the speed comes from the
    // length of velocityDir.
    projectile.velocityDir = {0, 0, 25};
    projectile.rb->setAngularVelocity(vec3(0));
    hand("GunHand").Shoot();
    // This is 0.1 nearer to the eye than the knife's origin, so the push away from it runs
    // straight along the view.
    const vec3 hit = at + eye.forward() * (0.04f - 0.14f);  // its near end, towards the eye
    vec3 v = projectile.rb->velocity();
    EXPECT_NEAR(glm::length(v), 25, 1e-3f);
    EXPECT_GT(glm::dot(glm::normalize(v), glm::normalize(at - hit)), 0.999f);
}

// Holds one bullet that starts inactive and is fired more than once by a test, as a pool would do.
// The pointer stays good between shots because a hit hides the bullet without destroying it.
class EnemyBullet : public CombatFixture {
  protected:
    tb::GameObject* bullet = nullptr;
    void SetUp() override {
        CombatFixture::SetUp();
        start({{"gun", 0}}, std::string("[") + kEnemyBullet + R"(,
          {"name": "Watcher", "tag": "Enemy", "layer": 12, "position": [0, 1, 6],
           "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 2}]}])");
        bullet = engine.findByPath("Bullet");
    }
    // The bullet is placed while still inactive, so it does not appear at its last resting place,
    // and it gets its velocity once it is active.
    void fire(vec3 from, vec3 velocity) {
        bullet->transform().setPosition(from);
        bullet->setActive(true);
        bullet->getComponent<tb::Rigidbody>()->setVelocity(velocity);
    }
};

TEST_F(EnemyBullet, ABulletOnThePlayerTakesTenAndHidesOneOnTheFloorOnlyHides) {
    // Fired at the player's chest from 2 m in front, while the player's own step moves the capsule.
    const vec3 chest = player->transform().position() + vec3(0, 0.3f, 0);
    // Two metres at 30 a second take about 4 frames, so the limit of 30 is generous.
    fire(chest + vec3(0, 0, 2), {0, 0, -30});
    ASSERT_LT(framesUntil([&] { return !bullet->activeSelf(); }, 30), 30);
    EXPECT_EQ(player->currentHealth, 90);
    EXPECT_NE(bullet->getComponent<tb::Projectile>(), nullptr) << "it stays armed for the pool";
    EXPECT_NEAR(player->transform().position().z, chest.z, 0.05f) << "a bullet does not shove the player";

    // The same bullet is fired again, now down at the floor away from the player, so health must
    // stay at the 90 left by the first shot.
    fire({3, 1, 3}, {0, -20, 0});
    ASSERT_LT(framesUntil([&] { return !bullet->activeSelf(); }, 60), 60);
    EXPECT_EQ(player->currentHealth, 90);
    EXPECT_NEAR(bullet->transform().position().y, 0, 0.2f);
}

TEST_F(EnemyBullet, SpinsOnlyAtItsFirstFiringAndNeverSwerves) {
    auto& projectile = *bullet->getComponent<tb::Projectile>();
    // The path from z 12 runs through the middle of the watcher's volume, which spans z 4 to 8;
    // the checks come below z 5, well after it was entered.
    fire({0, 1, 12}, {0, 0, -30});
    EXPECT_NEAR(glm::length(projectile.rb->angularVelocity() - vec3(0, 0, 20)), 0, 1e-3f);
    // Through the watcher's volume straight on.
    ASSERT_LT(framesUntil([&] { return bullet->transform().position().z < 5; }, 30), 30);
    EXPECT_FALSE(projectile.turntoenemy);
    // The bullet has no gravity, so its velocity should be the fired one almost exactly; a swerve
    // would show at once.
    EXPECT_NEAR(glm::length(projectile.rb->velocity() - vec3(0, 0, -30)), 0, 1e-3f);
    bullet->setActive(false);  // back in the pool

    // Cleared so that a spin set again by the second activation would show up as something other
    // than zero.
    projectile.rb->setAngularVelocity(vec3(0));
    fire({3, 1, 3}, {0, -20, 0});
    EXPECT_EQ(projectile.rb->angularVelocity(), vec3(0));
}

}  // namespace
}  // namespace tbtest
