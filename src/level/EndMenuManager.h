#pragma once
// The end-of-level menu for the whole run. For now it only counts what it was asked to show; the
// panels come later. One instance, kept across scene loads; a later duplicate destroys itself.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class EndMenuManager : public Component {
  public:
    static Ref<EndMenuManager> instance;
    // Get-or-create: makes an "EndMenuManager" object when no live instance is registered.
    static EndMenuManager* endMenuManager();

    int levelCompletedShown = 0;  // LevelCompleted calls so far
    int levelFailedShown = 0;     // LevelFailed calls so far

    void LevelCompleted();
    void LevelFailed();

    void onCreate() override;
};

}  // namespace tb
