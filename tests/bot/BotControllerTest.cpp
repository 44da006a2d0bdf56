// The bot's thumbs through the engine: it turns the view towards where it goes no faster than
// its turn rate, walks a navigation path around a wall to a point, and answers nothing sooner
// than its reaction time.
#include <cmath>

#include "BotFixture.h"
#include "bot/BotSteering.h"
#include "platform/nav/NavMeshSystem.h"

namespace tbtest {
namespace {

using tb::vec3;

float yawOf(tb::GameObject& go) { return tb::anglesOf(go.transform().forward()).yaw; }

using BotController = BotFixture;

TEST_F(BotController, WalksANavigationPathAroundAWallToAPointBehindIt) {
    // A wall straight ahead, 12 m wide: the point behind it is only reached around an end.
    load(
        R"([{"name": "Wall", "position": [0, 1.5, 6], "scale": [12, 3, 0.5], "components": [{"type": "BoxCollider"}]}])");
    ASSERT_NE(engine.system<tb::NavMeshSystem>().mesh(), nullptr)
        << engine.system<tb::NavMeshSystem>().status().error;
    const vec3 goal(0, 0, 12);
    bot->walkTo(goal);
    float mostTurn = 0;  // degrees the view turned in one frame at most
    float lastYaw = yawOf(camera());
    bool arrived = false;
    for (int i = 0; i < 60 * 12 && !arrived; ++i) {
        step();
        const float yaw = yawOf(camera());
        mostTurn = std::max(mostTurn, std::abs(tb::angleDifference(yaw, lastYaw)));
        lastYaw = yaw;
        const vec3 p = player().transform().position();
        arrived = std::hypot(p.x - goal.x, p.z - goal.z) < 1.0f;
    }
    EXPECT_TRUE(arrived) << "stopped at " << player().transform().position().x << ", "
                         << player().transform().position().z;
    // The path went round an end of the wall, and the view turned to follow it.
    EXPECT_GE(bot->path().size(), 2u);
    EXPECT_GT(mostTurn, 0.5f);
    // The thumb's limit, with the look's own smoothing only ever slowing it further.
    EXPECT_LE(mostTurn, settings.turnRate * kDt + 0.01f);
}

TEST_F(BotController, TurnsTowardsAPointBehindItBeforeWalkingThere) {
    load();
    bot->walkTo(vec3(0, 0, -15));  // straight behind: the player starts facing +z
    run(90);
    // Facing it within a few degrees after 1.5 s, and already on its way.
    EXPECT_NEAR(std::abs(tb::angleDifference(yawOf(camera()), 180)), 0, 5);
    EXPECT_LT(player().transform().position().z, -1);
}

// An enemy that appears (its object switched on) in front of a bot with nothing to do: the
// bot's first touch comes no sooner than its reaction time after the enemy was there.
class BotReaction : public BotFixture, public ::testing::WithParamInterface<float> {};

TEST_P(BotReaction, NoTouchAnswersAnEnemySoonerThanTheReactionTime) {
    settings.reactionTime = GetParam();
    load(
        R"([{"template": "templates/enemy_melee.json", "name": "Late", "position": [6, 0, 10], "rotation": [0, 180, 0], "active": false}])");
    run(30);
    ASSERT_TRUE(touches.empty()) << "the bot touched with nothing to answer";
    tb::GameObject* enemy = engine.findByPath("Late");
    ASSERT_NE(enemy, nullptr);
    enemy->setActive(true);
    const int appearedBefore = frame;  // it is there for the frame run next, and seen after it
    const double appearedAt = engine.time.time + kDt;
    run(90);
    ASSERT_FALSE(touches.empty()) << "the bot never answered the enemy";
    // The frame a touch was queued before runs at that frame's end time.
    const double answeredAt = appearedAt + (touches.front().frame - appearedBefore) * double(kDt);
    EXPECT_GE(answeredAt - appearedAt, GetParam() - 1e-4);
    EXPECT_LT(answeredAt - appearedAt, GetParam() + 0.1);  // and answered in good time
}

INSTANTIATE_TEST_SUITE_P(Times, BotReaction, ::testing::Values(0.2f, 0.25f, 0.5f), [](const auto& info) {
    return "ms" + std::to_string(int(info.param * 1000 + 0.5f));
});

TEST(BotSteering, StickAndLookFollowThePlayersConventions) {
    // Yaw 0 faces +z: a point ahead pushes forwards, one at +x pushes right.
    EXPECT_NEAR(tb::stickTowards({0, 0, 0}, {0, 0, 5}, 0).y, 1, 1e-5);
    EXPECT_NEAR(tb::stickTowards({0, 0, 0}, {5, 0, 0}, 0).x, 1, 1e-5);
    // Facing +x (yaw 90), the point at +z is on the left.
    EXPECT_NEAR(tb::stickTowards({0, 0, 0}, {0, 0, 5}, 90).x, -1, 1e-5);
    // Within the dead zone nothing is pushed.
    EXPECT_EQ(tb::stickTowards({0, 0, 0}, {0.01f, 0, 0}, 0), tb::vec2(0));
    // A turn of 180 degrees the short way round, cut to 300 degrees per second in 1/60 s.
    tb::ViewAngles t = tb::turnStep({170, 0}, {-170, 0}, 1 / 60.0f, {300, 0.01f});
    EXPECT_NEAR(t.yaw, 5, 1e-4);  // +20 degrees away, cut to 5
    // Looking down is a drag down the screen, right a drag right.
    tb::vec2 d = tb::lookDrag({1, 2}, 10, 0.1f);
    EXPECT_NEAR(d.x, 1, 1e-5);
    EXPECT_NEAR(d.y, -2, 1e-5);
}

}  // namespace
}  // namespace tbtest
