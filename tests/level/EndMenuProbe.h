#pragma once
// Counts the result panels the end menu opens. The menu an accessor makes has no panels, so the
// probe gives it two plain ones; each look counts the panels open since the last look and closes
// them again, so a second report is counted as a second opening.
#include <string>

#include "level/EndMenuManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace tbtest {

class EndMenuProbe {
  public:
    int completed = 0, failed = 0;

    void look(tb::Engine& engine) {
        tb::EndMenuManager* menu = tb::EndMenuManager::endMenuManager(engine);
        count(engine, menu->levelCompletePanel, completed, "ProbeCompletePanel");
        count(engine, menu->levelFailedPanel, failed, "ProbeFailedPanel");
    }

  private:
    static void count(tb::Engine& engine, tb::Ref<tb::GameObject>& panel, int& opened, const char* name) {
        if (!panel) {
            tb::GameObject* made = engine.createObject(name);
            made->keepAcrossLoads();
            made->setActive(false);
            panel = made;
            return;
        }
        if (!panel->activeSelf()) return;
        ++opened;
        panel->setActive(false);
    }
};

}  // namespace tbtest
