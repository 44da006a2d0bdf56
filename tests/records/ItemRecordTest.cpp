/*
 * Checks weapon and store-entry rules on values built in the tests, then the same kinds of record
 * as the data library loads them. The counting and damage tests make fresh objects for each table
 * row, so no row depends on an earlier one. A StoreItem shares its Item by pointer, which is why
 * changing an entry's stack can also move the item's live count. The last two tests go through
 * data: shipped weapons must come back as shared records, and bad ones must be refused with a
 * message naming file and field.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "data/BadDataFolder.h"
#include "platform/audio/AudioClip.h"
#include "platform/data/DataLibrary.h"
#include "platform/render/Material.h"
#include "records/Item.h"
#include "records/RegionDamage.h"
#include "records/StoreItem.h"

namespace tb {
namespace {

// One more than this overflows a signed int, which is undefined in C++, so an increase has to test
// the limit before it adds.
constexpr int kIntMax = std::numeric_limits<int>::max();

// The results fit taking one off and then clamping: 12 goes to 11 and then to the maximum 10,
// while -3 is lifted to 0.
TEST(ItemRecord, DecreaseAmountStaysWithinZeroAndMax) {
    struct Case {
        int total, max, after;
    } cases[] = {{5, 10, 4}, {1, 10, 0}, {0, 10, 0}, {-3, 10, 0}, {12, 10, 10}, {kIntMax, 10, 10}};
    for (const Case& c : cases) {
        Item item;
        item.totalAmount = c.total;
        item.maxAmount = c.max;
        item.DecreaseAmount();
        EXPECT_EQ(item.totalAmount, c.after) << c.total;
    }
}

// The live count follows the entry's new stored count, clamped. At a stored 10 an increase gives
// 11 in the entry but 10 in the item. The maximum of 10 is Item's own default, as no row sets it.
TEST(ItemRecord, StackAmountsMoveTheEntryWithoutBoundAndTheLiveCountWithinZeroAndMax) {
    struct Case {
        const char* what;
        int stored;
        bool increase;
        int storedAfter, liveAfter;
    } cases[] = {
        {"decrease from 3", 3, false, 2, 2},
        {"decrease from 0", 0, false, -1, 0},
        {"increase at max", 10, true, 11, 10},
        {"increase below max", 4, true, 5, 5},
        // The ends of int hold instead of wrapping round.
        {"increase at the int limit", kIntMax, true, kIntMax, 10},
        {"decrease at the int limit", std::numeric_limits<int>::min(), false, std::numeric_limits<int>::min(),
         0},
    };
    for (const Case& c : cases) {
        auto knives = std::make_shared<Item>();
        knives->stackableType = StackableType::Stackable;
        // 6 is no row's expected live count, so a call that left the item alone, or stepped it
        // from its own count, would fail.
        knives->totalAmount = 6;
        StoreItem entry;
        entry.item = knives;
        entry.stackableAmount = c.stored;
        c.increase ? entry.IncreaseStackAmount() : entry.DecreaseStackAmount();
        EXPECT_EQ(entry.stackableAmount, c.storedAfter) << c.what;
        EXPECT_EQ(knives->totalAmount, c.liveAfter) << c.what;
    }
}

TEST(ItemRecord, TheOwnedCopyTakesTheLiveCountWhileAPlainCopyKeepsTheStoredOne) {
    auto knives = std::make_shared<Item>();
    knives->totalAmount = 5;
    StoreItem catalogue{knives, 3, 400, 2, true};
    // The catalogue entry stores 3 while the shared item counts 5, so the 5 below can only come
    // from the item.
    StoreItem owned = StoreItem::OwnedCopy(catalogue);
    EXPECT_EQ(owned.item, knives);
    EXPECT_EQ(owned.stackableAmount, 5);
    EXPECT_EQ(owned.price, 400);
    EXPECT_EQ(owned.requiredLevel, 2);
    EXPECT_TRUE(owned.bought);
    // Copying a vector copies its entries in the ordinary way, and that must not pull in the live
    // count.
    std::vector<StoreItem> list{catalogue};
    std::vector<StoreItem> copied = list;
    EXPECT_EQ(copied[0].stackableAmount, 3);
}

TEST(ItemRecord, EveryMatchingRowDealsItsDamageInTableOrderAndOthersNone) {
    using R = BodyPartDamageType;
    // The two head rows must arrive as separate calls of 40 and 60, not as one sum of 100.
    const std::vector<BodyPartDamage> twoHeadRows{
        {R::HeadRegion, 40}, {R::ChestRegion, 50}, {R::HeadRegion, 60}};
    struct Case {
        const char* what;
        std::vector<BodyPartDamage> table;
        R region;
        std::vector<int> calls;
    } cases[] = {
        {"two head rows", twoHeadRows, R::HeadRegion, {40, 60}},
        {"one chest row", twoHeadRows, R::ChestRegion, {50}},
        {"a region without a row", twoHeadRows, R::LegRegion, {}},
        {"an empty table", {}, R::HeadRegion, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> calls;
        ApplyRegionDamage(c.table, c.region, [&](int damage) { calls.push_back(damage); });
        EXPECT_EQ(calls, c.calls) << c.what;
    }
}

TEST(ItemRecord, ShippedWeaponsLoadSharedByReference) {
    Engine engine;
    installData(engine, defaultDataRoot());
    auto& data = dataLibrary(engine);
    auto gun = data.record<Item>(engine, "records/items/gun.json");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->weaponType, WeaponType::Gun);
    EXPECT_EQ(gun->bulletclipsize, 6);
    ASSERT_NE(gun->glowMat, nullptr);
    // Pointer equality: the gun's material reference leads to the same record as a direct lookup
    // by key.
    EXPECT_EQ(gun->glowMat, data.record<Material>(engine, "records/materials/gun_glow.json"));
    EXPECT_EQ(gun->bodyPartDamages.size(), 4u);
    EXPECT_NE(gun->shootSound, nullptr);
    auto knives = data.record<Item>(engine, "records/items/knives.json");
    EXPECT_EQ(knives->stackableType, StackableType::Stackable);
    EXPECT_EQ(knives->ThrowTemplate.key, "templates/knife.json");
    EXPECT_EQ(knives, data.record<Item>(engine, "records/items/knives.json"));
}

TEST(ItemRecord, BadWeaponDataNamesTheFileAndTheField) {
    tbtest::BadDataFolder data(
        "tb_items",
        {{"build.json", R"({"scenes": ["scenes/hand.json"]})"},
         {"records/gun.json", R"({"type": "Item", "weaponType": "Gun", "bulletclipsize": 0})"},
         {"records/sword.json", R"({"type": "Item", "maxAmount": -1})"},
         {"records/row.json", R"({"type": "Item", "bodyPartDamages": [{"bodyPartDamageType": "Tail"}]})"},
         {"scenes/hand.json", R"({"objects": [{"name": "Hand", "components": [{"type": "WeaponHand"}]}]})"}});
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"records/gun.json", "records/gun.json: /bulletclipsize: a gun's bulletclipsize is 1 or more"},
        {"records/sword.json", "records/sword.json: /maxAmount: a weapon's maxAmount is 0 or more"},
        {"records/row.json",
         "records/row.json: /bodyPartDamages/0/bodyPartDamageType: unknown value \"Tail\""},
    };
    for (const Case& c : cases) {
        std::string e = data.recordError(c.key);
        EXPECT_NE(e.find(c.expected), std::string::npos) << e;
    }
    // This error belongs to the scene, not a record: the WeaponHand component is given no item.
    // Index 0 is the only scene in build.json.
    std::string e = data.sceneError(0);
    EXPECT_NE(e.find("scenes/hand.json: /objects/0/components/0"), std::string::npos) << e;
    EXPECT_NE(e.find("a weapon hand needs its item"), std::string::npos) << e;
}

}  // namespace
}  // namespace tb
