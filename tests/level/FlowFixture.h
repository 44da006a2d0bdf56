#pragma once
// The game from its first scene, with the services placed there, in a persistent folder of the
// test's own; levels are entered the game's way, through the loading manager.
#include "core/FramesUntil.h"
#include "level/EndMenuManager.h"
#include "level/GameManager.h"
#include "level/LoadingManager.h"
#include "platform/core/GameObject.h"
#include "platform/services/LocalAdverts.h"
#include "progress/SaveFixture.h"

namespace tbtest {

class FlowFixture : public SaveFixture {
  protected:
    static constexpr float kFrame = 1 / 60.0f;

    tb::EndMenuManager* menu = nullptr;
    tb::LoadingManager* loading = nullptr;

    void startGame() {
        start();
        menu = tb::EndMenuManager::instance(*engine).get();
        loading = tb::LoadingManager::instance(*engine).get();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(loading, nullptr);
    }
    // Asks the loading manager for a scene and runs frames until it is switched in.
    void enter(int buildIndex) {
        loading->LoadScene(buildIndex);
        ASSERT_TRUE(waitForLoad());
        ASSERT_EQ(activeScene(), buildIndex);
    }
    bool waitForLoad() {
        return framesUntil(*engine, [&] { return loading->loadScene && loading->loadScene->isDone; });
    }
    int activeScene() const { return engine->scenes.activeScene().buildIndex; }
    void seconds(float s) {
        for (int i = 0; i < int(s / kFrame + 0.5f); ++i) engine->frame(kFrame);
    }
    tb::GameManager& game() { return *tb::GameManager::instance(*engine).get(); }
    // Advertisements never ready: the service is not initialised.
    void noAdverts() { tb::setAdverts(*engine, std::make_unique<tb::LocalAdverts>(*engine)); }

    bool shown(const tb::Ref<tb::GameObject>& o) const { return o && o->activeInHierarchy(); }
    bool completeShown() const { return shown(menu->levelCompletePanel); }
    bool failedShown() const { return shown(menu->levelFailedPanel); }
    // The late buttons of both panels, by their own switch: each shown or each hidden.
    int lateShown() const {
        int n = 0;
        for (auto& b : menu->lateactivebuttons) n += b && b->activeSelf();
        return n;
    }
};

}  // namespace tbtest
