/*
 * Passes saving, loading and item changes on to shared free functions, giving them this record's
 * own settings and item list. The class adds no file or stacking logic itself, so a change to that
 * behaviour belongs in those functions.
 */
#include "records/DeprecatedSaveSystem.h"

#include "platform/data/SaveIO.h"
#include "records/Item.h"
#include "records/SaveRecordFile.h"
#include "records/SettingsPreset.h"

namespace tb {

void DeprecatedSaveSystem::Save(const std::string& savedatapath, const std::string& savesettingpath) {
    saveRecord({*this, settingsPreset, boughtitems}, savedatapath, savesettingpath);
}

void DeprecatedSaveSystem::Load(const std::string& savedatapath, const std::string& savesettingpath) {
    loadRecord({*this, settingsPreset, boughtitems}, savedatapath, savesettingpath);
}

void DeprecatedSaveSystem::AddBoughtItem(const StoreItem& storeItem) {
    addBoughtItem(boughtitems, storeItem);
}

void DeprecatedSaveSystem::UpdateItems() { updateItems(boughtitems); }

// Both fields are marked persisted, which the fields of Item are not.
TB_REGISTER(DeprecatedSaveSystem) {
    t.field("settingsPreset", &DeprecatedSaveSystem::settingsPreset).persisted();
    t.field("boughtitems", &DeprecatedSaveSystem::boughtitems).persisted();
}

}  // namespace tb
