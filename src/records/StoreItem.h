#pragma once
// One entry of the weapon catalogue and of the player's owned list: which weapon, its stored
// uses, price, unlock level and whether it is owned. Stored by value; `item` is shared.
#include <memory>

namespace tb {

class Item;

struct StoreItem {
    static constexpr bool tbPlain = true;
    std::shared_ptr<Item> item;  // the identity of the entry
    int stackableAmount = 0;     // stored uses of a stackable weapon; the count that is saved
    int price = 1000;            // coins
    int requiredLevel = 1;       // level reached before the store sells it
    bool bought = false;

    // The owned copy a save record adds on a first purchase: item, price, level and owned flag
    // of `_item`, and the weapon's live count (not the entry's stored one) as stackableAmount.
    // Plain copies of an entry, as lists make them, keep every field as it is.
    static StoreItem OwnedCopy(const StoreItem& _item);

    // One stored use more or less, without a bound on the entry's own count; the weapon's live
    // count follows it, clamped to 0..maxAmount.
    void IncreaseStackAmount();
    void DecreaseStackAmount();

  private:
    void syncItemAmount();
};

}  // namespace tb
