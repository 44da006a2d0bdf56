#pragma once
// The bot on a small level built in the test: a floor with a navigation mesh, the real player
// template and whatever else a test adds, run through the engine at 1/60 s with real physics
// and Detour, the bot acting before each frame and looking after it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <optional>
#include <string>
#include <vector>

#include "bot/Bot.h"
#include "bot/BotSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/ui/TouchInput.h"

namespace tbtest {

class BotFixture : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 60.0f;
    // A 60 m square floor whose top is at y = 0, and the navigation mesh baked from it.
    static constexpr const char* kFloor =
        R"({"name": "Floor", "position": [0, -0.5, 0], "scale": [60, 1, 60], "components": [{"type": "BoxCollider"}]})";
    static constexpr const char* kNavigation =
        R"({"name": "Navigation", "components": [{"type": "NavMeshSettings", "agentRadius": 0.4, "cellSize": 0.25}]})";

    tb::Engine engine;
    tb::BotSettings settings;  // the shipped record's values
    std::optional<tb::Bot> bot;
    struct Touch {
        int frame;
        tb::TouchEvent event;
    };
    std::vector<Touch> touches;  // every touch queued, with the frame it was queued before
    int frame = 0;               // frames run so far

    void SetUp() override {
        tb::installData(engine, tb::defaultDataRoot());
        tb::setPersistentFolder(engine, ::testing::TempDir() + "tb_bot_" + std::to_string(::getpid()));
        engine.random.setSeed(7);
        settings = *tb::dataLibrary(engine).record<tb::BotSettings>(engine, "records/bot.json");
        engine.system<tb::TouchInput>().setListener([this](const tb::TouchEvent& e) {
            touches.push_back({frame, e});
        });
    }

    // The floor, the navigation mesh, `extra` objects (a JSON list) and the player at `spawn`.
    void load(const std::string& extra = "[]", tb::vec3 spawn = {0, 1.05f, 0}) {
        tb::json objects = tb::json::parse(extra);
        objects.push_back(tb::json::parse(kFloor));
        objects.push_back(tb::json::parse(kNavigation));
        objects.push_back({{"template", "templates/player.json"},
                           {"name", "Player"},
                           {"position", {spawn.x, spawn.y, spawn.z}}});
        engine.replaceScene([&] {
            for (auto& o : objects) tb::instantiateJson(engine, o, "bot test level");
        });
        engine.frame(kDt);  // the scene starts
        ++frame;
        bot.emplace(settings, kDt, 11);
        bot->start(engine);
        bot->observe(engine);
    }

    void run(int frames) {
        for (int i = 0; i < frames; ++i) step();
    }
    void step() {
        bot->act(engine, engine.system<tb::TouchInput>());
        engine.frame(kDt);
        ++frame;
        bot->observe(engine);
    }

    tb::GameObject& player() { return *engine.findByPath("Player"); }
    tb::GameObject& camera() { return *engine.findByPath("Player/Camera"); }
};

}  // namespace tbtest
