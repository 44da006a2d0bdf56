#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enemies/EnemyAI.h"
#include "level/GameDataFixture.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchInput.h"
#include "player/PlayerController.h"

namespace tbtest {
namespace {

using namespace tb;

struct Spot {
    const char* name;
    vec3 at;  // where the player stands
};

// Level 2 as the game loads it, its enemies taken out (one stands on the perch and would be
// hooked first), the player aiming at the perch's hook target from a spot in the yard or on the
// deck. The search keeps running during the pull: nothing else on the hook layer may lie near the
// line of sight before the target or behind it. A coin's pickup sphere on the way is not ground:
// the pull goes on through it, and the perch is large enough to catch the player it carries over.
class Level2Perch : public GameDataFixture<::testing::TestWithParam<Spot>> {
  protected:
    Level2Perch() : GameDataFixture("tb_perch_l2") {}

    void SetUp() override {
        GameDataFixture::SetUp();
        engine.scenes.loadScene(3);
        engine.frame(1 / 60.0f);
        for (EnemyAI* e : engine.findComponents<EnemyAI>()) engine.destroy(&e->gameObject());
        engine.frame(1 / 60.0f);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1 / 60.0f);
    }
    PlayerController& player() { return *engine.findByPath("Player")->getComponent<PlayerController>(); }
    // Turns the view onto `p` (positive pitch looks down) and lets the look settle.
    void aimAt(vec3 p) {
        for (int i = 0; i < 3; ++i) {
            const vec3 d = p - player().MainCamera->transform().position();
            player().XaxisClamp = glm::degrees(std::atan2(d.x, d.z));
            player().YaxisClamp = -glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z)));
            frames(30);
        }
    }
};

TEST_P(Level2Perch, TheHookSearchCatchesThePerchTargetAndThePullLandsThePlayerOnThePerch) {
    GameObject* target = engine.findByPath("PerchTarget");
    GameObject* perch = engine.findByPath("Perch");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(perch, nullptr);
    player().transform().setPosition(GetParam().at);
    frames(30);  // landed where it stands
    aimAt(target->transform().position());
    Collider* caught = player().grappleCollider.get();
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(&caught->gameObject(), target) << "caught " << caught->gameObject().name;

    auto& touches = engine.system<TouchInput>();
    const vec2 button =
        engine.findByPath("Player/Canvas/InputPanel/GrappleButton")->getComponent<RectTransform>()->centre();
    touches.down(5, button);
    touches.up(5, button);
    int pulling = 0;
    for (int i = 0; i < 300 && (pulling == 0 || player().isGrappling); ++i) {
        frames(1);
        pulling += player().isGrappling;
    }
    EXPECT_GT(pulling, 0);
    frames(90);  // released, landed and settled
    const vec3 at = player().transform().position(), top = perch->transform().position();
    const vec3 half = perch->transform().lossyScale() * 0.5f;
    EXPECT_TRUE(player().isGrounded);
    EXPECT_LT(std::abs(at.x - top.x), half.x) << at.x;
    EXPECT_LT(std::abs(at.z - top.z), half.z) << at.z;
    EXPECT_GT(at.y, top.y + half.y) << "on top of the perch";
    EXPECT_LT(at.y, top.y + half.y + 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Spots, Level2Perch,
                         ::testing::Values(Spot{"YardRight", {4, 1.05f, 8}}, Spot{"MidYard", {-4, 1.05f, 12}},
                                           Spot{"Deck", {-2, 4.05f, 24}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tbtest
