/*
 * Binds the shared save operations to this record: each method forwards its own fields to the
 * matching function. The owned items are persisted with the record, while the settings' values go
 * to their separate file.
 */
#include "records/UpdatedSaveSystem.h"

#include "platform/data/SaveIO.h"
#include "records/Item.h"
#include "records/SaveRecordFile.h"
#include "records/SettingsPreset.h"

namespace tb {

void UpdatedSaveSystem::Save(const std::string& savedatapath, const std::string& savesettingpath) {
    saveRecord({*this, settingsPreset, boughtitems}, savedatapath, savesettingpath);
}

void UpdatedSaveSystem::Load(const std::string& savedatapath, const std::string& savesettingpath) {
    // The braces build a struct of references, so loading changes this record's members directly.
    loadRecord({*this, settingsPreset, boughtitems}, savedatapath, savesettingpath);
}

void UpdatedSaveSystem::AddBoughtItem(const StoreItem& storeItem) { addBoughtItem(boughtitems, storeItem); }

void UpdatedSaveSystem::UpdateItems() { updateItems(boughtitems); }

TB_REGISTER(UpdatedSaveSystem) {
    t.field("settingsPreset", &UpdatedSaveSystem::settingsPreset).persisted();
    t.field("boughtitems", &UpdatedSaveSystem::boughtitems).persisted();
}

}  // namespace tb
