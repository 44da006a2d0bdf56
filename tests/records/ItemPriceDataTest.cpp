#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"

namespace tb {
namespace {

// The first component of `type` among a file's objects and their children.
const json* findComponent(const json& objects, const std::string& type) {
    for (const json& object : objects) {
        if (object.contains("components"))
            for (const json& component : object.at("components"))
                if (component.value("type", "") == type) return &component;
        if (object.contains("children"))
            if (const json* inChild = findComponent(object.at("children"), type)) return inChild;
    }
    return nullptr;
}

// Every weapon a first start or a shipped save owns is sold in the store, and at the store's price:
// an owned entry is the store entry it was bought as.
TEST(ItemPriceData, EveryOwnedOrDefaultItemCarriesTheStorePriceOfItsWeapon) {
    Engine engine;
    installData(engine, defaultDataRoot());
    DataLibrary& data = dataLibrary(engine);
    const json* store = findComponent(data.file("scenes/store.json").at("objects"), "StoreManager");
    ASSERT_NE(store, nullptr);
    std::map<std::string, int> storePrice;
    for (const json& entry : store->at("storeItems"))
        storePrice[entry.at("item").get<std::string>()] = entry.at("price").get<int>();
    ASSERT_FALSE(storePrice.empty());

    const json saveManagerTemplate = json::array({data.file("templates/services/save_manager.json")});
    const json* saveManager = findComponent(saveManagerTemplate, "SaveManager");
    ASSERT_NE(saveManager, nullptr);
    const std::pair<const char*, const json*> lists[] = {
        {"SaveManager defaultitems", &saveManager->at("defaultitems")},
        {"records/saves/updated.json", &data.file("records/saves/updated.json").at("boughtitems")},
        {"records/saves/deprecated.json", &data.file("records/saves/deprecated.json").at("boughtitems")},
    };
    for (const auto& [name, list] : lists) {
        ASSERT_FALSE(list->empty()) << name;
        for (const json& entry : *list) {
            const std::string item = entry.at("item").get<std::string>();
            SCOPED_TRACE(std::string(name) + ": " + item);
            auto sold = storePrice.find(item);
            ASSERT_NE(sold, storePrice.end()) << "not sold in the store";
            EXPECT_EQ(entry.at("price").get<int>(), sold->second);
        }
    }
}

}  // namespace
}  // namespace tb
