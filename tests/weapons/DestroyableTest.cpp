#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "weapons/AutoDeActivated.h"
#include "weapons/Destroyable.h"
#include "weapons/WeaponFixture.h"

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
    a->IntanceDestroy(vec3(-2, 0.45f, 3));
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
    pthread_attr_setstacksize(&attr, 512 * 1024);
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

}  // namespace
}  // namespace tbtest
