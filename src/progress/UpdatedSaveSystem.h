#pragma once
// The player's owned weapons, a shared record: the inventory builds its hands from this list.
#include <vector>

#include "platform/data/Record.h"
#include "weapons/StoreItem.h"

namespace tb {

class UpdatedSaveSystem : public Record {
  public:
    std::vector<StoreItem> boughtitems;  // owned items, in the order they were first added
};

}  // namespace tb
