#include "settings/SettingsManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"
#include "platform/render/Camera.h"
#include "settings/SettingsPreset.h"

namespace tb {

Ref<SettingsManager> SettingsManager::instance;

SettingsManager* SettingsManager::settingsManager() { return serviceInstance(instance, "SettingsManager"); }

void SettingsManager::onCreate() {
    if (registerLongLivedService(instance, *this)) takeCameras();
}

void SettingsManager::takeCameras() {
    cameras.clear();
    for (Camera* cam : engine().findComponents<Camera>()) cameras.emplace_back(cam);
}

void SettingsManager::UpdateCameraPostProcessing() {
    takeCameras();
    // Without a record there is no setting to apply.
    if (!settingsPreset) return;
    for (auto& cam : cameras)
        if (Camera* c = cam.get()) c->renderPostProcessing = settingsPreset->usePostProcessing;
}

TB_REGISTER(SettingsManager) {
    t.property<Ref<SettingsManager>>(
        "instance", [](const SettingsManager&) { return SettingsManager::instance; }, nullptr);
    t.field("settingsPreset", &SettingsManager::settingsPreset);
    t.field("cameras", &SettingsManager::cameras);
    t.method("UpdateCameraPostProcessing", &SettingsManager::UpdateCameraPostProcessing);
}

}  // namespace tb
