#include "records/SaveRecordFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "records/Item.h"
#include "records/SaveFileError.h"
#include "records/SaveJsonReader.h"
#include "records/SettingsPreset.h"
#include "records/TextContainer.h"

namespace tb {

std::string progressJsonText(const SaveRecordFields& r, const std::string& file) {
    json j = json::object();
    j["settingsPreset"] = recordReference(r.settingsPreset.get(), file);
    json items = json::array();
    for (const StoreItem& e : r.boughtitems) {
        json o = json::object();
        o["item"] = recordReference(e.item.get(), file);
        o["stackableAmount"] = e.stackableAmount;
        o["price"] = e.price;
        o["requiredLevel"] = e.requiredLevel;
        o["bought"] = e.bought;
        items.push_back(std::move(o));
    }
    j["boughtitems"] = std::move(items);
    return saveJsonText(j, file);
}

void readProgressJsonText(const SaveRecordFields& r, const std::string& text, const std::string& file) {
    SaveJsonReader in(file);
    const json j = in.parse(text);
    in.expectObject(j);
    Engine* engine = r.record.engine;

    std::shared_ptr<SettingsPreset> settings = r.settingsPreset;
    if (auto it = j.find("settingsPreset"); it != j.end()) {
        SaveJsonReader::Scope s(in, "settingsPreset");
        settings = in.record<SettingsPreset>(*it, engine, "SettingsPreset");
    }
    std::optional<std::vector<StoreItem>> items;
    if (auto it = j.find("boughtitems"); it != j.end()) {
        SaveJsonReader::Scope s(in, "boughtitems");
        if (!it->is_array()) in.fail("expected an array of owned items");
        items.emplace();
        items->reserve(it->size());
        for (size_t i = 0; i < it->size(); ++i) {
            SaveJsonReader::Scope si(in, i);
            const json& o = (*it)[i];
            in.expectObject(o);
            StoreItem& e = items->emplace_back();
            for (auto& [key, value] : o.items()) {
                SaveJsonReader::Scope sk(in, key);
                if (key == "item")
                    e.item = in.record<Item>(value, engine, "Item");
                else if (key == "stackableAmount")
                    e.stackableAmount = in.integer(value);
                else if (key == "price")
                    e.price = in.integer(value);
                else if (key == "requiredLevel")
                    e.requiredLevel = in.integer(value);
                else if (key == "bought")
                    e.bought = in.boolean(value);
                // Other keys name no field and are passed over.
            }
        }
    }

    r.settingsPreset = std::move(settings);
    if (items) r.boughtitems = std::move(*items);
}

void saveRecord(const SaveRecordFields& r, const std::string& savedatapath,
                const std::string& savesettingpath) {
    // A record without settings still saves its owned items.
    if (r.settingsPreset) r.settingsPreset->Save(savesettingpath);
    writeTextContainerFile(savedatapath, progressJsonText(r, savedatapath));
}

void loadRecord(const SaveRecordFields& r, const std::string& savedatapath,
                const std::string& savesettingpath) {
    std::error_code ec;
    if (!std::filesystem::exists(savedatapath, ec)) {
        saveRecord(r, savedatapath, savesettingpath);
        return;
    }
    if (r.settingsPreset) r.settingsPreset->Load(savesettingpath);
    readProgressJsonText(r, readTextContainerFile(savedatapath), savedatapath);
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
    owned->stackableAmount = int(std::clamp<int64_t>(more, 0, std::max(item->maxAmount, 0)));
}

void updateItems(const std::vector<StoreItem>& boughtitems) {
    for (const StoreItem& e : boughtitems)
        if (e.item && e.item->stackableType == StackableType::Stackable)
            e.item->totalAmount = e.stackableAmount;
}

}  // namespace tb
