#include <gtest/gtest.h>

#include "input/AllocationCounter.h"
#include "platform/data/DataLibrary.h"
#include "player/PlayerFixture.h"
#include "records/Item.h"
#include "records/UpdatedSaveSystem.h"
#include "weapons/PlayerInventory.h"
#include "weapons/WeaponHand.h"

namespace tbtest {
namespace {

using PlayerAllocation = PlayerFixture;

TEST_F(PlayerAllocation, LocomotionAndLookStepsAllocateNothingPerFrame) {
    // A slope to slide on and floor to walk on, so the slope, move, gravity and look steps all work.
    load(std::string("[") + kFloor +
             R"(, {"name": "Slope", "position": [3, 0, 0], "rotation": [0, 0, 65], "scale": [3, 0.5, 6],
                   "components": [{"type": "BoxCollider"}]}])",
         {0, 1.05f, 0});
    frames(60);
    auto& touches = engine.system<tb::TouchInput>();
    tb::vec2 stick = centreOf("Joystick"), pad = centreOf("LookPad");
    touches.down(1, stick);
    touches.down(2, pad);
    frames(1);
    touches.move(1, stick + tb::vec2(80, 40));
    frames(5);
    // Jump once before measuring, so the jump step's arc runs inside the measured frames.
    tap("JumpButton");
    frames(2);
    ASSERT_TRUE(player->isJumping);

    int64_t allocations = 0;
    for (int i = 0; i < 100; ++i) {
        pad += tb::vec2(i % 2 ? 7 : -5, 3);
        touches.move(2, pad);
        // The whole frame step (input refresh, every step, the capsule moves), run once more
        // between engine frames so that other systems' work is not counted.
        AllocationCount count;
        player->onFrame();
        count.stop();
        frames(1);
        allocations += count.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_NE(player->lookvector, tb::vec3(0));
    EXPECT_GT(glm::length(player->moveDir), 1);
}

TEST_F(PlayerAllocation, GrappleInventoryAndWeaponStepsAllocateNothingPerFrame) {
    // The gun, bought in the store: a level on its own owns only the first start's weapons.
    tb::DataLibrary& data = tb::dataLibrary(engine);
    tb::StoreItem bought;
    bought.item = data.record<tb::Item>(engine, "records/items/gun.json");
    bought.bought = true;
    data.record<tb::UpdatedSaveSystem>(engine, "records/saves/updated.json")->AddBoughtItem(bought);
    // A hook target far ahead at eye height and a crate the gun can push on the way.
    load(std::string("[") + kFloor +
             R"(, {"name": "Target", "layer": 10, "position": [0, 1.75, 36], "scale": [2, 2, 2],
                   "components": [{"type": "BoxCollider"}]},
                  {"name": "Crate", "position": [0, 1.75, 8], "scale": [0.6, 0.6, 0.6],
                   "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 5, "useGravity": false}]}])",
         {0, 1.05f, 0});
    auto* inventory = player->gameObject().getComponent<tb::PlayerInventory>();
    ASSERT_NE(inventory, nullptr);
    frames(60);
    // To the gun: the owned order is blade, knives, gun.
    for (int i = 0; i < 2; ++i) {
        tap("NextWeaponButton");
        frames(2);
    }
    ASSERT_EQ(inventory->currenthand->item->weaponType, tb::WeaponType::Gun);
    tb::WeaponHand& gun = *inventory->currenthand.get();
    auto& touches = engine.system<tb::TouchInput>();
    touches.down(7, centreOf("FireButton"));
    frames(30);  // warm-up: shots, flashes and sounds have run once
    tap("GrappleButton");
    frames(20);  // the hook's animation starts the pull
    ASSERT_TRUE(player->isGrappling);

    int64_t allocations = 0;
    int shots = 0, pulling = 0, last = gun.currentClipSize;
    for (int i = 0; i < 120; ++i) {
        AllocationCount count;
        engine.frame(kDt);
        count.stop();
        allocations += count.allocations();
        shots += gun.currentClipSize < last;
        last = gun.currentClipSize;
        pulling += player->isGrappling;
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GE(shots, 3) << "the gun fired during the measured frames";
    EXPECT_GE(pulling, 30) << "the pull ran during the measured frames";
}

}  // namespace
}  // namespace tbtest
