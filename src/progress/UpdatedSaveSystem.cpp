/*
 * Ties the owned-item list and its settings record to free functions that do the saving, loading
 * and list changes. The class adds no logic of its own: Save and Load each pass the record, the
 * settings pointer and the list together, followed by the two paths.
 */
#include "progress/UpdatedSaveSystem.h"

#include "platform/data/Registry.h"
#include "progress/SaveRecordFile.h"
#include "settings/SettingsPreset.h"
#include "weapons/Item.h"

namespace tb {

void UpdatedSaveSystem::Save(const std::string& savedatapath, const std::string& savesettingpath) {
    saveRecord({*this, settingsPreset, boughtitems}, savedatapath, savesettingpath);
}

void UpdatedSaveSystem::Load(const std::string& savedatapath, const std::string& savesettingpath) {
    loadRecord({*this, settingsPreset, boughtitems}, savedatapath, savesettingpath);
}

void UpdatedSaveSystem::AddBoughtItem(const StoreItem& storeItem) { addBoughtItem(boughtitems, storeItem); }

void UpdatedSaveSystem::UpdateItems() { updateItems(boughtitems); }

TB_REGISTER(UpdatedSaveSystem) {
    t.field("settingsPreset", &UpdatedSaveSystem::settingsPreset);
    t.field("boughtitems", &UpdatedSaveSystem::boughtitems);
}

}  // namespace tb
