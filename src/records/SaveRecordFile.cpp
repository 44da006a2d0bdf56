/*
 * Holds the save, load, purchase and count-refresh steps behind a save record. Settings have their
 * own file and are handled before the progress file in both directions. An entry's stackableAmount
 * is the saved count; updateItems copies it to the shared item's totalAmount, which loading does
 * last so live counts follow the file.
 */
#include "records/SaveRecordFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "records/Item.h"
#include "records/SaveFileText.h"
#include "records/SettingsPreset.h"
#include "records/TextContainer.h"

namespace tb {

void saveRecord(const SaveRecordFields& r, const std::string& savedatapath,
                const std::string& savesettingpath) {
    // A record without settings still saves its owned items.
    if (r.settingsPreset) r.settingsPreset->Save(savesettingpath);
    writeTextContainerFile(savedatapath, saveFileText(r.record, savedatapath));
}

void loadRecord(const SaveRecordFields& r, const std::string& savedatapath,
                const std::string& savesettingpath) {
    std::error_code ec;
    // With no progress file, the current values are written to both files and nothing is read, so
    // an existing settings file is replaced too.
    if (!std::filesystem::exists(savedatapath, ec)) {
        saveRecord(r, savedatapath, savesettingpath);
        return;
    }
    if (r.settingsPreset) r.settingsPreset->Load(savesettingpath);
    readSaveFileText(r.record, readTextContainerFile(savedatapath), savedatapath);
    updateItems(r.boughtitems);
}

void addBoughtItem(std::vector<StoreItem>& boughtitems, const StoreItem& storeItem) {
    auto owned = std::find_if(boughtitems.begin(), boughtitems.end(),
                              [&](const StoreItem& e) { return e.item == storeItem.item; });
    if (owned == boughtitems.end()) {
        boughtitems.push_back(StoreItem::OwnedCopy(storeItem));
        return;
    }
    const Item* item = owned->item.get();
    if (!item || item->stackableType != StackableType::Stackable) return;
    // One more use, held within 0..maxAmount; counted wide so a count at the top of int cannot wrap.
    const int64_t more = int64_t(owned->stackableAmount) + 1;
    // The inner max keeps the upper bound from dropping below 0, since std::clamp needs ordered
    // bounds. With maxAmount 5, a count of 4 becomes 5 and 5 stays 5. The item's totalAmount is
    // left to updateItems.
    owned->stackableAmount = int(std::clamp<int64_t>(more, 0, std::max(item->maxAmount, 0)));
}

void updateItems(const std::vector<StoreItem>& boughtitems) {
    for (const StoreItem& e : boughtitems)
        if (e.item && e.item->stackableType == StackableType::Stackable)
            e.item->totalAmount = e.stackableAmount;
}

}  // namespace tb
