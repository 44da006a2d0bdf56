#pragma once
// The game launched on a scene of its build list from the shipped data, with the saves in a
// folder of the test's own, its interface driven by taps at the centre of named elements.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchInput.h"

namespace tbtest {

class LaunchedGame : public ::testing::Test {
  protected:
    static constexpr float kDt = 1 / 60.0f;

    std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                   ("tb_launch_" + std::to_string(::getpid()) + "_" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<tb::Engine> engine;

    void SetUp() override { std::filesystem::remove_all(folder); }
    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(folder);
    }
    // A fresh run up to its first frame; `storedLevel` >= 0 is put under "Level" first, as an
    // earlier run would have left it.
    void launch(int buildIndex, int storedLevel = -1) {
        engine.reset();
        engine = std::make_unique<tb::Engine>();
        tb::installData(*engine, tb::defaultDataRoot());
        tb::setPersistentFolder(*engine, folder.string());
        if (storedLevel >= 0) tb::preferences(*engine).setInt("Level", storedLevel);
        engine->scenes.loadScene(buildIndex);
        engine->frame(kDt);
    }
    tb::GameObject* at(const std::string& path) {
        tb::GameObject* go = engine->findByPath(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }
    bool shown(const std::string& path) { return at(path)->activeInHierarchy(); }
    // Down and up on an element, and the frame they are delivered in.
    void tap(const std::string& path) {
        tb::GameObject* go = at(path);
        ASSERT_NE(go, nullptr);
        tb::vec2 p = go->getComponent<tb::RectTransform>()->centre();
        auto& touches = engine->system<tb::TouchInput>();
        touches.down(7, p);
        touches.up(7, p);
        engine->frame(kDt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(kDt);
    }
    void seconds(float s) { frames(int(s / kDt + 0.5f)); }
};

}  // namespace tbtest
