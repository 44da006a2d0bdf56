/*
 * Makes the settings record's fields reachable by name through the registry.
 */
#include "settings/SettingsPreset.h"

#include "platform/data/Registry.h"

namespace tb {

TB_REGISTER(SettingsPreset) {
    t.field("senstivity", &SettingsPreset::senstivity);
    // Applied by SettingsManager::SetSettings, but no change handler there writes it.
    t.field("targetFps", &SettingsPreset::targetFps);
    t.field("renderScale", &SettingsPreset::renderScale);
    t.field("shadowDistance", &SettingsPreset::shadowDistance);
    t.field("usePostProcessing", &SettingsPreset::usePostProcessing);
    t.field("textureQuality", &SettingsPreset::textureQuality);
    t.field("music", &SettingsPreset::music);
    t.field("sfx", &SettingsPreset::sfx);
}

}  // namespace tb
