#include <gtest/gtest.h>

#include <stdexcept>

#include <pthread.h>

#include <cmath>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "weapons/AutoDeActivated.h"
#include "weapons/Destroyable.h"
#include "weapons/WeaponFixture.h"
#include "world/LevelEvents.h"

namespace tbtest {
namespace {

using tb::vec3;

std::string at(vec3 p) {
    return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]";
}

// Props from the shipped templates around the player of the real rig, whose health is raised so
// that every blast it takes can be counted.
class Props : public WeaponFixture {
  protected:
    static constexpr int kHealth = 100000;

    // A barrel standing on the floor at (x, z), with field overrides of its Destroyable.
    static std::string barrel(const std::string& name, float x, float z, const std::string& fields = "{}") {
        return R"({"template": "templates/barrel.json", "name": ")" + name + R"(", "position": )" +
               at({x, 0.45f, z}) + R"(, "overrides": {".": {"Destroyable": )" + fields + "}}}";
    }
    void level(const std::string& objects, int health = kHealth) {
        own({{"gun", 0}});
        load(objects, R"({".": {"PlayerController": {"totalHealth": )" + std::to_string(health) + "}}}");
        frames(1);
    }
    tb::Destroyable* prop(const std::string& name) {
        return engine.findByPath(name)->getComponent<tb::Destroyable>();
    }
    int damageTaken() const { return player->totalHealth - player->currentHealth; }
};

TEST_F(Props, TwoBarrelsThreeApartBothBlowUpOnceAndTheSecondDoesNotSetOffTheFirstAgain) {
    // Both within 5 of the player, which takes 20 from each blast that happens.
    level("[" + barrel("A", -1.5f, 3) + ", " + barrel("B", 1.5f, 3) + "]");
    tb::Destroyable* a = prop("A");
    ASSERT_EQ(cameraController().trauma, 0.0f);
    a->IntanceDestroy(vec3(-2, 0.45f, 3));
    EXPECT_GT(cameraController().trauma, 0.0f);
    EXPECT_TRUE(a->blownUp());
    EXPECT_EQ(damageTaken(), 40);
    a->IntanceDestroy(vec3(-2, 0.45f, 3));
    EXPECT_EQ(damageTaken(), 40);
    frames(1);
    // The behaviour is gone; the barrels stay as loose bodies.
    for (const char* name : {"A", "B"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(prop(name), nullptr);
        EXPECT_NE(engine.findByPath(name)->getComponent<tb::Rigidbody>(), nullptr);
    }
}

TEST_F(Props, ARingOfPropsThatAllReachEachOtherBlowsUpEachOnce) {
    std::string objects = "[";
    const int n = 24;
    for (int i = 0; i < n; ++i) {
        float angle = 6.2831853f * float(i) / n;
        objects +=
            (i ? ", " : "") + barrel("P" + std::to_string(i), 4 * std::cos(angle), 8 + 4 * std::sin(angle),
                                     R"({"playerdamageAmount": 1, "explosionradius": 13})");
    }
    level(objects + "]");
    prop("P0")->Detonate();
    EXPECT_EQ(damageTaken(), n);
    frames(1);
    for (int i = 0; i < n; ++i) EXPECT_EQ(prop("P" + std::to_string(i)), nullptr) << i;
}

// Runs `f` on a thread with a small stack: a chain that recursed once per prop would overflow it.
template <class F>
void onSmallStack(F f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        (*static_cast<F*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST_F(Props, AChainOfHundredsInALineBlowsUpEveryPropWithoutDeepRecursion) {
    // Floating in a line 1 apart, each reaching only its neighbours, far from the player.
    const int n = 800;
    std::string objects = "[";
    for (int i = 0; i < n; ++i)
        objects +=
            std::string(i ? ", " : "") + R"({"template": "templates/barrel.json", "name": "C)" +
            std::to_string(i) + R"(", "position": )" + at({float(i), 6, 30}) +
            R"(, "overrides": {".": {"Rigidbody": {"useGravity": false}, "Destroyable": {"explosionradius": 1.2}}}})";
    level(objects + "]");
    onSmallStack([&] { prop("C0")->Detonate(); });
    EXPECT_EQ(damageTaken(), 0);
    frames(1);
    int left = 0;
    for (int i = 0; i < n; ++i) left += prop("C" + std::to_string(i)) != nullptr;
    EXPECT_EQ(left, 0);
}

TEST_F(Props, AThrowFromInsideAChainLeavesTheNextChainFreeToRun) {
    // A and its neighbour reach the player; C and D stand far off, three apart.
    level("[" + barrel("A", 0, 3) + ", " + barrel("B", 2, 3) + ", " + barrel("C", 40, 3) + ", " +
          barrel("D", 43, 3) + "]");
    engine.extension<tb::LevelEvents>().playerDied.add(
        [](tb::vec3) { throw std::runtime_error("handler failed"); });
    player->currentHealth = 20;  // the first blast kills, and the death's handler throws mid-chain
    EXPECT_THROW(prop("A")->IntanceDestroy(vec3(0, 0.45f, 3)), std::runtime_error);
    prop("C")->IntanceDestroy(vec3(40, 0.45f, 3));
    EXPECT_TRUE(prop("C")->blownUp());
    EXPECT_TRUE(prop("D")->blownUp())
        << "the chain was left running: the second blast was never worked through";
}

TEST_F(Props, TheBlastHurtsThePlayerForTwentyInsideItsRadiusAndNothingOutside) {
    struct Case {
        float z;     // barrel centre ahead of the player's
        int damage;  // the capsule (radius 0.4) counts when any of it is inside 5
    };
    const Case cases[] = {{2, 20}, {3, 20}, {5.2f, 20}, {6, 0}, {9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        level("[" + barrel("B", 0, c.z) + "]", 100);
        prop("B")->IntanceDestroy(vec3(0, 0.45f, c.z - 0.3f));
        EXPECT_EQ(damageTaken(), c.damage);
    }
}

TEST_F(Props, ABarrelIsPushedAwayFromTheHitByTheForceOverOneStep) {
    struct Case {
        vec3 from;  // hit point relative to the barrel
    };
    const Case cases[] = {{{-0.4f, 0, 0}}, {{0.3f, 0, 0}}, {{0, 0, 0.35f}}, {{0.2f, 0.2f, -0.3f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.x * 100 + c.from.z);
        const vec3 at(0, 3, 10);
        level(R"([{"template": "templates/barrel.json", "name": "B", "position": )" + tbtest::at(at) +
              R"(, "overrides": {".": {"Rigidbody": {"useGravity": false}}}}])");
        tb::Destroyable* b = prop("B");
        tb::Rigidbody* body = b->rb.get();
        ASSERT_NE(body, nullptr);
        // Armed, it may not tip over; the blast frees it.
        EXPECT_EQ(body->constraints, tb::RigidbodyConstraints::FreezeRotation);
        b->IntanceDestroy(at + c.from);
        EXPECT_EQ(body->constraints, tb::RigidbodyConstraints::None);
        frames(3);
        const vec3 v = body->velocity();
        // 5000 N for 0.02 s on 20 kg, weakened by the hit's distance over the radius of 5.
        const float expected = 5000 * (1 - glm::length(c.from) / 5) * 0.02f / 20;
        EXPECT_NEAR(glm::length(v), expected, 0.02f * expected);
        EXPECT_GT(glm::dot(glm::normalize(v), glm::normalize(-c.from)), 0.999f);
    }
}

TEST_F(Props, AGunShotSetsABarrelOffAndPushesItAwayFromTheShot) {
    level("[]");
    const vec3 eye = inventory->playerController->MainCamera->transform().position();
    const vec3 at(eye.x + 0.2f, eye.y, 6);
    level(R"([{"template": "templates/barrel.json", "name": "B", "position": )" + tbtest::at(at) +
          R"(, "overrides": {".": {"Rigidbody": {"useGravity": false}}}}])");
    tb::Ref<tb::Destroyable> b(prop("B"));
    tb::Rigidbody* body = b->rb.get();
    tb::AudioSource* sound = b->ad.get();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(b->cameraController.get(), &cameraController());
    hand("GunHand").Shoot();
    EXPECT_TRUE(b->blownUp());
    EXPECT_TRUE(b->destroyParticle->isPlaying());
    int blasts = 0;
    for (auto& v : sound->voices()) blasts += v.clip == b->blastsound.get();
    EXPECT_EQ(blasts, 1);
    frames(3);
    EXPECT_FALSE(b);
    // Hit on the near face, left of the centre: pushed forward and to the right.
    EXPECT_GT(body->velocity().z, 1.0f);
    EXPECT_GT(body->velocity().x, 0.0f);
    EXPECT_EQ(damageTaken(), 0);  // 6 m away, beyond the radius
}

TEST_F(Props, HeavyContactsFromTheCollideLayersSetABarrelOffOthersDoNot) {
    struct Case {
        int layer;
        bool blows;
    };
    const Case cases[] = {{11, true}, {15, true}, {14, true}, {0, false}, {9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        level("[" + barrel("B", 0, 12) + R"(, {"name": "Dropped", "layer": )" + std::to_string(c.layer) +
              R"(, "position": [0, 2.5, 12], "components": [{"type": "Rigidbody", "mass": 5},
                  {"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}]}])");
        tb::Ref<tb::Destroyable> b(prop("B"));
        framesUntil([&] { return !b || b->blownUp(); }, 90);
        EXPECT_EQ(!b || b->blownUp(), c.blows);
    }
}

TEST_F(Props, ATimedChargeBlowsUpThreeSecondsAfterItIsCreated) {
    level("[]");
    frames(10);
    tb::GameObject* charge = tb::instantiate(engine, tb::TemplateRef{"templates/charge.json"},
                                             vec3(0, 0.1f, 2), tb::quat(1, 0, 0, 0));
    ASSERT_NE(charge, nullptr);
    tb::Ref<tb::Destroyable> d(charge->getComponent<tb::Destroyable>());
    const int n = framesUntil([&] { return !d || d->blownUp(); }, 400);
    EXPECT_NEAR(n * kDt, 3.0f, 2 * kDt);
    EXPECT_EQ(damageTaken(), 20);
    frames(1);
    EXPECT_FALSE(d);
    // Setting it off early leaves the schedule nothing to do.
    tb::GameObject* early = tb::instantiate(engine, tb::TemplateRef{"templates/charge.json"},
                                            vec3(0, 0.1f, 2), tb::quat(1, 0, 0, 0));
    early->getComponent<tb::Destroyable>()->Detonate();
    frames(200);
    EXPECT_EQ(damageTaken(), 40);
}

TEST_F(Props, AutoDeActivatedHidesTwoSecondsAfterEachShowOrRemovesItsObject) {
    level(R"([{"name": "Flash", "components": [{"type": "AutoDeActivated"}]},
              {"name": "Spark", "components": [{"type": "AutoDeActivated", "deactiveType": "Destroy", "deactivatetime": 0.5}]}])");
    tb::GameObject* flash = engine.findByPath("Flash");
    tb::Ref<tb::GameObject> spark(engine.findByPath("Spark"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int n = framesUntil([&] { return !flash->activeSelf(); }, 300);
        // The first show was at load, one frame before the count started.
        EXPECT_NEAR(n * kDt, round == 0 ? 2.0f - kDt : 2.0f, 2 * kDt);
        frames(30);
        flash->setActive(true);
    }
    EXPECT_FALSE(spark);
}

TEST_F(Props, ANegativeRadiusOrDelayInDataIsAnErrorNamingTheFileAndPath) {
    for (const char* fields : {R"({"explosionradius": -1})", R"({"detonateTime": -0.5})"}) {
        SCOPED_TRACE(fields);
        std::string error;
        try {
            load("[" + barrel("Bad", 0, 8, fields) + "]");
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Checked once the overrides are in, against the component of the template.
        EXPECT_NE(error.find("templates/barrel.json: /components/3"), std::string::npos) << error;
        EXPECT_NE(error.find(fields[2] == 'e' ? "explosionradius" : "detonateTime"), std::string::npos)
            << error;
    }
}

}  // namespace
}  // namespace tbtest
