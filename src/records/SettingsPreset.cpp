/*
 * Keeps the player's settings in a file of their own, passing them through the JSON text and then
 * the binary container. The registration at the end decides which fields are stored.
 */
#include "records/SettingsPreset.h"

#include <filesystem>

#include "platform/data/SaveIO.h"
#include "records/SaveFileText.h"
#include "records/TextContainer.h"

namespace tb {

void SettingsPreset::Save(const std::string& datapath) {
    writeTextContainerFile(datapath, saveFileText(*this, datapath));
}

void SettingsPreset::Load(const std::string& datapath) {
    std::error_code ec;
    if (!std::filesystem::exists(datapath, ec)) {
        // Creates the missing file from the values the record holds now, which stay unchanged.
        Save(datapath);
        return;
    }
    readSaveFileText(*this, readTextContainerFile(datapath), datapath);
}

// The quoted names are also the keys in saved files, so changing one, even its spelling, stops
// existing files from supplying that setting.
TB_REGISTER(SettingsPreset) {
    t.field("senstivity", &SettingsPreset::senstivity).persisted();
    t.field("targetFps", &SettingsPreset::targetFps).persisted();
    t.field("renderScale", &SettingsPreset::renderScale).persisted();
    t.field("shadowDistance", &SettingsPreset::shadowDistance).persisted();
    t.field("usePostProcessing", &SettingsPreset::usePostProcessing).persisted();
    t.field("textureQuality", &SettingsPreset::textureQuality).persisted();
    t.field("music", &SettingsPreset::music).persisted();
    t.field("sfx", &SettingsPreset::sfx).persisted();
    t.field("hints", &SettingsPreset::hints).persisted();
}

}  // namespace tb
