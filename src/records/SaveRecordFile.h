#pragma once
// What the two save records share. They are separate classes with the same fields and the same
// four operations; each forwards to these with its own fields.
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Record.h"
#include "records/StoreItem.h"

namespace tb {

class SettingsPreset;

struct SaveRecordFields {
    Record& record;  // the save record itself: its persisted fields make the progress file
    std::shared_ptr<SettingsPreset>& settingsPreset;
    std::vector<StoreItem>& boughtitems;
};

void saveRecord(const SaveRecordFields& r, const std::string& savedatapath,
                const std::string& savesettingpath);
void loadRecord(const SaveRecordFields& r, const std::string& savedatapath,
                const std::string& savesettingpath);
void addBoughtItem(std::vector<StoreItem>& boughtitems, const StoreItem& storeItem);
void updateItems(const std::vector<StoreItem>& boughtitems);

}  // namespace tb
