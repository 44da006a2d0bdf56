#pragma once
// Applies the settings record to the platform for the whole run. For now it applies the
// post-processing switch to every camera. One instance, kept across scene loads; a later
// duplicate destroys itself.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class Camera;
class SettingsPreset;

class SettingsManager : public Component {
  public:
    static Ref<SettingsManager> instance;
    // Get-or-create: makes a "SettingsManager" object when no live instance is registered.
    static SettingsManager* settingsManager();

    std::shared_ptr<SettingsPreset> settingsPreset;  // the settings record
    std::vector<Ref<Camera>> cameras;                // every camera of the loaded scenes

    // Takes every camera now loaded and gives each the record's post-processing switch.
    void UpdateCameraPostProcessing();

    void onCreate() override;

  private:
    void takeCameras();
};

}  // namespace tb
