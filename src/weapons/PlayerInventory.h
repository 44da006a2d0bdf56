#pragma once
// The player's weapon hands: at scene start builds the usable hands from the owned weapons and
// opens the first, then every frame switches hands on the swipe inputs and forwards the fire
// input to the open one; keeps the weapon indicator up to date and spends a stored use of a
// stackable weapon after each throw.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class DeprecatedSaveSystem;
class GameObject;
class Image;
class Item;
class PlayerController;
class PlayerInputs;
class Text;
class UpdatedSaveSystem;
class WeaponHand;

class PlayerInventory : public Component {
  public:
    int handindex = 0;                         // position of the open hand in weaponHands
    std::vector<Ref<WeaponHand>> weaponHands;  // usable this scene, in switching order; only shrinks
    Ref<WeaponHand> currenthand;               // the open hand, or none
    Ref<PlayerInputs> playerInputs;
    std::vector<Ref<WeaponHand>> hands;  // every hand on the rig, in the designer's order
    Ref<GameObject> ThrowTemplatePos;    // spawn point and aiming frame of throws
    Ref<PlayerController> playerController;
    std::shared_ptr<UpdatedSaveSystem> updatedSave;  // whose owned list builds the hands
    std::shared_ptr<DeprecatedSaveSystem> deprecatedSave;
    Ref<Image> weaponIcon;       // takes the open weapon's icon and tint
    Ref<Text> weaponAmountText;  // the open weapon's live count, shown for stackable weapons

    // Appends, for each owned entry in order, every rig hand holding that weapon, a stackable
    // one only while it has stored uses.
    void AddSpecificHands();
    // Opens the first usable hand with the counter hidden.
    void OpenDeafaultWeapon();
    void ChangeWeaponLeft();
    void ChangeWeaponRight();
    // Fire input to the open hand: NormalAttack while held, HoldAttack with its state every frame.
    void CurrentWeaponHandler();
    // One stored use of the open weapon spent, in the first record that owns it.
    void DecreaseItemAmount();
    // The open hand comes back (the end of a grapple).
    void OpenHand();
    // The open hand is put away (a grapple caught an enemy).
    void CloseHand();
    // The indicator shows `item`'s picture in its tint.
    void showIcon(const Item& item);
    // The counter's text: a count as a plain decimal integer.
    void setAmountText(int amount);

    void onSceneStart() override;
    void onFrame() override;

  private:
    void switchBy(int step);
};

}  // namespace tb
