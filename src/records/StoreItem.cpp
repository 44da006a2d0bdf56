#include "records/StoreItem.h"

#include <limits>

#include "platform/data/SaveIO.h"
#include "records/Item.h"

namespace tb {

StoreItem StoreItem::OwnedCopy(const StoreItem& _item) {
    StoreItem copy = _item;
    copy.stackableAmount = _item.item ? _item.item->totalAmount : _item.stackableAmount;
    return copy;
}

// The entry's count has no bound of its own, but stops at the ends of int rather than wrap.
void StoreItem::IncreaseStackAmount() {
    if (stackableAmount < std::numeric_limits<int>::max()) ++stackableAmount;
    syncItemAmount();
}

void StoreItem::DecreaseStackAmount() {
    if (stackableAmount > std::numeric_limits<int>::min()) --stackableAmount;
    syncItemAmount();
}

void StoreItem::syncItemAmount() {
    if (item) item->totalAmount = item->clampAmount(stackableAmount);
}

TB_REGISTER(StoreItem) {
    t.field("item", &StoreItem::item).persisted();
    t.field("stackableAmount", &StoreItem::stackableAmount).persisted();
    t.field("price", &StoreItem::price).persisted();
    t.field("requiredLevel", &StoreItem::requiredLevel).persisted();
    t.field("bought", &StoreItem::bought).persisted();
}

}  // namespace tb
