// The grapple's claw rides the far end of the rope through a whole pull, pointing along it, and
// is back on the launcher's tip when the rope goes.
#include <gtest/gtest.h>

#include "platform/render/LineRenderer.h"
#include "player/PlayerFixture.h"

namespace tbtest {
namespace {

using tb::vec3;

class GrappleClaw : public PlayerFixture {
  protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        load(std::string("[") + kFloor + R"(, {"name": "Target", "layer": 10, "position": [3, 1.75, 30],
                 "components": [{"type": "BoxCollider"}]}])",
             {0, 1.05f, 0});
        frames(60);  // landed, the bar is full and the crosshair is on the target
    }
    tb::Transform& claw() {
        return engine.findByPath("Player/Camera/Hands/HookHand/Model/Tip/Claw")->transform();
    }
};

TEST_F(GrappleClaw, RidesTheRopesEndThroughThePullAndComesBackToTheTip) {
    const vec3 aim = engine.findByPath("Target")->transform().position();
    EXPECT_EQ(claw().localPosition(), vec3(0));
    tap("GrappleButton");
    for (int frame = 0; frame < 60 && !player->isGrappling; ++frame) {
        frames(1);
        if (!player->isGrappling) {
            EXPECT_EQ(claw().localPosition(), vec3(0)) << "before the pull, frame " << frame;
        }
    }
    ASSERT_TRUE(player->isGrappling);
    // From the frame the hook fires (its clip's event) to the last of the pull.
    const tb::LineRenderer& rope = *player->grappleLine.get();
    int pulled = 0;
    for (; pulled < 300 && player->isGrappling; ++pulled) {
        SCOPED_TRACE("pull frame " + std::to_string(pulled));
        EXPECT_LT(glm::distance(claw().position(), aim), 1e-4f);
        const vec3 along = glm::normalize(rope.worldPosition(1) - rope.worldPosition(0));
        EXPECT_GT(glm::dot(claw().rotation() * vec3(0, 0, 1), along), 0.9999f);
        frames(1);
    }
    EXPECT_GT(pulled, 10);
    ASSERT_FALSE(player->isGrappling);
    EXPECT_EQ(claw().localPosition(), vec3(0));
    EXPECT_LT(glm::distance(claw().position(), player->GrappleFirePoint->transform().position()), 1e-5f);
}

}  // namespace
}  // namespace tbtest
