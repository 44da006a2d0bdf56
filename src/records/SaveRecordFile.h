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
    const Record& record;  // whose engine resolves the references of a loaded file
    std::shared_ptr<SettingsPreset>& settingsPreset;
    std::vector<StoreItem>& boughtitems;
};

// The progress file's JSON text of a record.
std::string progressJsonText(const SaveRecordFields& r, const std::string& file);
// Reads the progress file's JSON text into the record: every value is read and checked before
// any field changes, so a damaged text throws SaveFileError and leaves the record as it was.
void readProgressJsonText(const SaveRecordFields& r, const std::string& text, const std::string& file);

void saveRecord(const SaveRecordFields& r, const std::string& savedatapath,
                const std::string& savesettingpath);
void loadRecord(const SaveRecordFields& r, const std::string& savedatapath,
                const std::string& savesettingpath);
void addBoughtItem(std::vector<StoreItem>& boughtitems, const StoreItem& storeItem);
void updateItems(const std::vector<StoreItem>& boughtitems);

}  // namespace tb
