#pragma once
// The older twin of the owned-weapons record, a shared record: the inventory spends a stored
// use here only for a weapon the other record has no entry for.
#include <vector>

#include "platform/data/Record.h"
#include "weapons/StoreItem.h"

namespace tb {

class DeprecatedSaveSystem : public Record {
  public:
    std::vector<StoreItem> boughtitems;  // owned items, in the order they were first added
};

}  // namespace tb
