#include <gtest/gtest.h>

#include "input/AllocationCounter.h"
#include "weapons/WeaponFixture.h"

namespace tbtest {
namespace {

using WeaponAllocation = WeaponFixture;

TEST_F(WeaponAllocation, FireHeldThroughAReloadAllocatesNothingPerFrame) {
    item("gun").bulletclipsize = 2;
    item("gun").shootCooldown = 5;
    start({{"gun", 0}});
    tb::WeaponHand& gun = hand("GunHand");
    // Warm-up: the clip is emptied by held fire.
    holdFire();
    ASSERT_LT(framesUntil([&] { return gun.currentClipSize == 0; }, 120), 120);
    frames(2);

    // Fire held on an empty gun while its reload runs: the inventory's step refuses every
    // attack, and the frame's sequence step moves the glow on.
    int64_t inventorySteps = 0, wholeFrames = 0;
    for (int i = 0; i < 100; ++i) {
        AllocationCount step;
        inventory->onFrame();
        step.stop();
        inventorySteps += step.allocations();
        AllocationCount frame;
        engine.frame(kDt);
        frame.stop();
        wholeFrames += frame.allocations();
    }
    EXPECT_EQ(inventorySteps, 0);
    EXPECT_EQ(wholeFrames, 0);
    EXPECT_EQ(gun.currentClipSize, 0);
    EXPECT_NE(glow(item("gun")), item("gun").reloadGlowMat.evaluate(0));
}

TEST_F(WeaponAllocation, AHoldFireGunFiringEveryPassAllocatesNothingPerFrame) {
    own({{"rapid_gun", 0}});
    item("rapid_gun").bulletclipsize = 1000;
    load(
        "[]",
        R"({"Camera/Hands/GunHand": {"WeaponHand": {"item": "records/items/rapid_gun.json", "holdFire": true}}})");
    frames(1);
    tb::WeaponHand& gun = hand("GunHand");
    holdFire();
    frames(60);  // warm-up: sounds, flashes and ray casts have run
    const int before = gun.currentClipSize;
    AllocationCount count;
    frames(120);
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_GE(before - gun.currentClipSize, 15);  // a shot every 0.12 s
}

}  // namespace
}  // namespace tbtest
