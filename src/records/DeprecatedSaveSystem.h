#pragma once
// The older twin of the owned-weapons record, a shared record: the inventory spends a stored
// use here only for a weapon the other record has no entry for. Saving or loading it saves or
// loads the settings file first. Failed file operations throw SaveFileError.
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Record.h"
#include "records/StoreItem.h"

namespace tb {

class SettingsPreset;

class DeprecatedSaveSystem : public Record {
  public:
    std::shared_ptr<SettingsPreset> settingsPreset;  // saved and loaded alongside the progress file
    std::vector<StoreItem> boughtitems;              // owned items, in the order they were first added

    // Writes the settings file, then the progress file (full paths).
    void Save(const std::string& savedatapath, const std::string& savesettingpath);
    // Reads both files and restores the stack counts; with no progress file, saves instead.
    void Load(const std::string& savedatapath, const std::string& savesettingpath);
    // Adds an owned copy of a first-bought item, or one more use of a stackable one.
    void AddBoughtItem(const StoreItem& storeItem);
    // Copies each stackable entry's stored count into its weapon's live count.
    void UpdateItems();
};

}  // namespace tb
