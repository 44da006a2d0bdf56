#pragma once
// The player's weapon hands: builds the usable hands from the owned weapons, switches them on
// swipes and forwards the fire input to the open one.
#include "platform/core/Component.h"

namespace tb {

class PlayerInventory : public Component {
  public:
    // The open hand comes back (the end of a grapple).
    void OpenHand();
    // The open hand is put away (a grapple caught an enemy).
    void CloseHand();
};

}  // namespace tb
