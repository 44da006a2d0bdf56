// The hit-direction cue, through the engine with the real player template: an enemy bullet or
// blade lights the screen edge toward where it came from, relative to where the player looks.
#include <gtest/gtest.h>

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Image.h"
#include "player/HitDirectionCue.h"
#include "player/PlayerFixture.h"
#include "weapons/MelleWeapon.h"

namespace tbtest {
namespace {

using tb::vec3;

class HitCue : public PlayerFixture {
  protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        load("[" + std::string(kFloor) + "]", vec3(0, 1, 0));
        frames(30);  // settled on the floor
    }
    // Alpha of each edge glow: front (top), back (bottom), left, right.
    tb::vec4 edges() {
        auto alpha = [&](const char* edge) {
            return engine.findByPath(std::string("Player/Canvas/HitCue/") + edge)
                ->getComponent<tb::Image>()
                ->color.a;
        };
        return {alpha("Front"), alpha("Back"), alpha("Left"), alpha("Right")};
    }
    // An enemy bullet launched from `offset` beside the player's chest at it; frames until it hits.
    void shootFrom(vec3 offset) {
        const vec3 chest = position() + vec3(0, 0.4f, 0);
        tb::GameObject* bullet = tb::instantiateJson(
            engine, {{"template", "templates/enemy_bullet.json"}, {"name", "Bullet"}}, "test shot");
        bullet->transform().setPosition(chest + offset);
        bullet->setActive(true);
        bullet->getComponent<tb::Rigidbody>()->setVelocity(-glm::normalize(offset) * 20.0f);
        const int before = player->sourcedHits();
        for (int i = 0; i < 60 && player->sourcedHits() == before; ++i) frames(1);
        ASSERT_EQ(player->sourcedHits(), before + 1) << "the bullet reached the player";
        frames(1);  // the cue reads the hit in its next frame
    }
};

TEST_F(HitCue, ABulletLightsTheEdgeTowardItsShooterAndNoneBeforeAHit) {
    EXPECT_EQ(edges(), tb::vec4(0));
    const struct {
        const char* from;
        vec3 offset;  // the player looks along +z, its right is +x
        int lit;      // index into edges()
    } cases[] = {
        {"the left", vec3(-4, 0, 0), 2},
        {"the right", vec3(4, 0, 0), 3},
        {"ahead", vec3(0, 0, 4), 0},
        {"behind", vec3(0, 0, -4), 1},
    };
    for (const auto& c : cases) {
        shootFrom(c.offset);
        const tb::vec4 e = edges();
        for (int k = 0; k < 4; ++k) {
            if (k == c.lit)
                EXPECT_GT(e[k], 0.8f) << "a shot from " << c.from;
            else
                EXPECT_LT(e[k], 0.05f) << "a shot from " << c.from << ", edge " << k;
        }
    }
}

TEST_F(HitCue, TurningTowardTheAttackerMovesTheGlowToTheTopAndItFadesWithinAboutASecond) {
    shootFrom(vec3(-4, 0, 0));
    EXPECT_GT(edges()[2], 0.8f);
    player->XaxisClamp = -90;  // turn left, to face the shooter
    frames(12);
    tb::vec4 e = edges();
    EXPECT_GT(e[0], 0.5f) << "the shooter is ahead now";
    EXPECT_LT(e[2], 0.05f);
    frames(60);
    EXPECT_EQ(edges(), tb::vec4(0));
}

TEST_F(HitCue, AnEnemyBladeFromBehindLightsTheBottomEdge) {
    tb::GameObject* blade = engine.createObject("EnemyBlade");
    blade->transform().setPosition(position() + vec3(0, 0.5f, -1.2f));
    auto* weapon = blade->addComponent<tb::MelleWeapon>();
    weapon->weaponOwner = tb::Owner::Enemy;
    weapon->MelleDamage(player->gameObject().getComponent<tb::Collider>());
    ASSERT_EQ(player->sourcedHits(), 1);
    frames(1);
    const tb::vec4 e = edges();
    EXPECT_GT(e[1], 0.8f);
    EXPECT_LT(e[0] + e[2] + e[3], 0.05f);
}

TEST(HitCueWeights, ADiagonalHitLightsBothItsEdgesAndAStraightOneOnlyItsOwn) {
    const vec3 ahead(0, 0, 1);
    const tb::vec4 diagonal = tb::HitDirectionCue::edgeWeights(ahead, vec3(-1, 0, 1));
    EXPECT_NEAR(diagonal.x, diagonal.z, 1e-5f);
    EXPECT_GT(diagonal.x, 0.5f);
    EXPECT_EQ(diagonal.y + diagonal.w, 0);
    EXPECT_EQ(tb::HitDirectionCue::edgeWeights(ahead, vec3(0, 5, 3)), tb::vec4(1, 0, 0, 0))
        << "height does not matter";
    EXPECT_EQ(tb::HitDirectionCue::edgeWeights(ahead, vec3(0, 2, 0)), tb::vec4(0))
        << "straight above: no side";
}

}  // namespace
}  // namespace tbtest
