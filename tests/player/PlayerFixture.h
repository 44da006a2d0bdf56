#pragma once
// A player from the real template, on level geometry given as scene objects, run through the
// engine at a fixed 1/60 s frame time with real physics.
#include <gtest/gtest.h>

#include <unistd.h>
#include <string>

#include "camera/CameraController.h"
#include "input/PlayerInputs.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchInput.h"
#include "player/PlayerController.h"

namespace tbtest {

inline constexpr float kDt = 1.0f / 60.0f;

// A flat floor whose top is at y = 0.
inline constexpr const char* kFloor =
    R"({"name": "Floor", "position": [0, -0.5, 0], "scale": [40, 1, 40], "components": [{"type": "BoxCollider"}]})";

class PlayerFixture : public ::testing::Test {
  protected:
    tb::Engine engine;
    tb::PlayerController* player = nullptr;

    void SetUp() override {
        tb::installData(engine, tb::defaultDataRoot());
        // The level's services read the preferences: never the player's own.
        tb::setPersistentFolder(engine, ::testing::TempDir() + "tb_player_" + std::to_string(::getpid()));
        engine.random.setSeed(3);
    }

    // Loads the geometry objects (a JSON list) and a player at `spawn` with field overrides
    // of its PlayerController (a JSON object).
    void load(const std::string& geometry, tb::vec3 spawn, const std::string& overrides = "{}") {
        tb::json objects = tb::json::parse(geometry);
        tb::json p = {{"template", "templates/player.json"},
                      {"name", "Player"},
                      {"position", {spawn.x, spawn.y, spawn.z}}};
        p["overrides"]["."]["PlayerController"] = tb::json::parse(overrides);
        objects.push_back(p);
        engine.replaceScene([&] {
            for (auto& o : objects) tb::instantiateJson(engine, o, "test level");
        });
        player = engine.findByPath("Player")->getComponent<tb::PlayerController>();
        ASSERT_NE(player, nullptr);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kDt);
    }
    tb::vec3 position() const { return player->transform().position(); }
    tb::vec2 centreOf(const char* path) {
        return engine.findByPath(std::string("Player/Canvas/InputPanel/") + path)
            ->getComponent<tb::RectTransform>()
            ->centre();
    }
    // Down and up on an element before the next frame: one click in that frame.
    void tap(const char* path, int id = 5) {
        auto& touches = engine.system<tb::TouchInput>();
        touches.down(id, centreOf(path));
        touches.up(id, centreOf(path));
    }
    tb::CameraController& cameraController() { return *player->cameraController.get(); }
    // A box on the grapple layer (10) at `at`, and a pull towards it under way.
    tb::GameObject* pullTowards(tb::vec3 at) {
        tb::GameObject* target = engine.createObject("PullTarget");
        target->setLayer(kGrappleLayer);
        target->transform().setPosition(at);
        player->grappleCollider = target->addComponent<tb::BoxCollider>();
        player->isGrappling = true;
        return target;
    }
    static constexpr int kGrappleLayer = 10;
};

}  // namespace tbtest
