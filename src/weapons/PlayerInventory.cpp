#include "weapons/PlayerInventory.h"

#include "platform/data/Registry.h"

namespace tb {

void PlayerInventory::OpenHand() {}
void PlayerInventory::CloseHand() {}

TB_REGISTER(PlayerInventory) {
    t.method("OpenHand", &PlayerInventory::OpenHand);
    t.method("CloseHand", &PlayerInventory::CloseHand);
}

}  // namespace tb
