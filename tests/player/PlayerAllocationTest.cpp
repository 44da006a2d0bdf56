#include <gtest/gtest.h>

#include "input/AllocationCounter.h"
#include "player/PlayerFixture.h"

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

}  // namespace
}  // namespace tbtest
