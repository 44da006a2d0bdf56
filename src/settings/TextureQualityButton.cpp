/*
 * Steps the texture level through the settings service, which stores, applies and saves it, then
 * reads the record back for the label.
 */
#include "settings/TextureQualityButton.h"

#include "platform/data/Registry.h"
#include "platform/ui/Text.h"
#include "records/SettingsPreset.h"
#include "settings/SettingsManager.h"

namespace tb {

void TextureQualityButton::Next() {
    SettingsManager* settings = SettingsManager::settingsManager(engine());
    const int current = settings->settingsPreset ? settings->settingsPreset->textureQuality : 0;
    // Adding kLevels keeps a negative remainder from giving a negative level: 2 gives 3, 3 wraps
    // to 0, and a stored -1 gives 0.
    settings->SetTextureQuality(((current % kLevels) + kLevels + 1) % kLevels);
    ShowLevel();
}

void TextureQualityButton::ShowLevel() {
    Text* text = label.get();
    // Unlike Next, showing the label does not create a settings service.
    const SettingsManager* settings = SettingsManager::instance(engine()).get();
    if (!text || !settings || !settings->settingsPreset) return;
    const int level = settings->settingsPreset->textureQuality;
    // A level without a name appears as its number, such as "7".
    text->text =
        level >= 0 && level < int(levelNames.size()) ? levelNames[size_t(level)] : std::to_string(level);
}

void TextureQualityButton::onEnable() { ShowLevel(); }

TB_REGISTER(TextureQualityButton) {
    t.field("label", &TextureQualityButton::label);
    t.field("levelNames", &TextureQualityButton::levelNames);
    t.method("Next", &TextureQualityButton::Next);
    t.method("ShowLevel", &TextureQualityButton::ShowLevel);
}

}  // namespace tb
