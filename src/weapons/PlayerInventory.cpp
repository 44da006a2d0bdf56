/*
 * Builds the list of usable hands at scene start and then routes the frame's input to the open
 * one. Switching runs before firing in onFrame, so a shot on the frame of a switch goes to the new
 * hand. The handindex and currenthand fields move together: switchBy and OpenDeafaultWeapon set
 * both, while CloseHand and OpenHand leave them alone, so the same hand returns. A throwing hand
 * also calls back in here to spend its use and to open the first remaining hand.
 */
#include "weapons/PlayerInventory.h"

#include <charconv>

#include "input/PlayerInputs.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"
#include "records/DeprecatedSaveSystem.h"
#include "records/Item.h"
#include "records/UpdatedSaveSystem.h"
#include "weapons/WeaponHand.h"

namespace tb {

namespace {

// Puts an open hand away: no attack left running, animator and reload stopped, model hidden.
void putAway(WeaponHand& hand) {
    // For a hand without holdFire, a flag left true would make switchBy refuse to switch and
    // NormalAttack return early when the hand is next open.
    hand.isAttacking = false;
    hand.CloseHand();
    hand.gameObject().setActive(false);
}

// Works on both save records, which share the boughtitems list. Items match by address, not by
// content, and the result points into the record, so use it before that list changes.
template <class SaveRecord>
StoreItem* firstEntryOf(SaveRecord* record, const Item* item) {
    if (!record) return nullptr;
    for (StoreItem& entry : record->boughtitems)
        if (entry.item.get() == item) return &entry;
    return nullptr;
}

}  // namespace

void PlayerInventory::onSceneStart() {
    playerController = gameObject().getComponent<PlayerController>();
    playerInputs = gameObject().getComponent<PlayerInputs>();
    // TakeReferences hides its hand and switches its animator off, so it must run on the whole rig
    // before OpenDeafaultWeapon shows one.
    for (auto& hand : hands)
        if (WeaponHand* h = hand.get()) h->TakeReferences();
    AddSpecificHands();
    OpenDeafaultWeapon();
}

void PlayerInventory::onFrame() {
    ChangeWeaponLeft();
    ChangeWeaponRight();
    CurrentWeaponHandler();
}

void PlayerInventory::AddSpecificHands() {
    if (!updatedSave) return;
    // Nothing is cleared first, so a second call would append the same hands again. The outer loop
    // runs over the owned entries, which makes purchase records, not the rig, set the switching
    // order.
    for (const StoreItem& entry : updatedSave->boughtitems) {
        const Item* owned = entry.item.get();
        if (!owned) continue;
        // A stackable entry with 0 uses is left out, while a non-stackable one counts whatever its
        // amount says.
        const bool usable = owned->stackableType == StackableType::NonStackable || entry.stackableAmount > 0;
        if (!usable) continue;
        for (auto& hand : hands)
            if (WeaponHand* h = hand.get(); h && h->item.get() == owned) weaponHands.push_back(hand);
    }
}

void PlayerInventory::OpenDeafaultWeapon() {
    // The index goes back to 0 because a spent throwing hand may just have been erased from the
    // list, which shifts the positions after it. With no hands left currenthand becomes empty.
    handindex = 0;
    if (Text* counter = weaponAmountText.get()) counter->gameObject().setActive(false);
    currenthand = weaponHands.empty() ? nullptr : weaponHands[0];
    WeaponHand* hand = currenthand.get();
    if (!hand) return;
    hand->gameObject().setActive(true);
    hand->OpenHand();
    if (hand->item) showIcon(*hand->item);
}

void PlayerInventory::ChangeWeaponLeft() {
    if (playerInputs && playerInputs->changeWeaponleft) switchBy(-1);
}

void PlayerInventory::ChangeWeaponRight() {
    if (playerInputs && playerInputs->changeWeaponright) switchBy(+1);
}

// Refuses while an attack runs, so the hand isn't hidden halfway through it. With one usable hand
// the same hand is put away and opened again, which restarts an unfinished reload.
void PlayerInventory::switchBy(int step) {
    WeaponHand* open = currenthand.get();
    if ((open && open->isAttacking) || weaponHands.empty()) return;
    if (open) putAway(*open);
    const int count = int(weaponHands.size());
    handindex += step;
    // The index wraps at both ends: with 3 hands, 0 - 1 = -1 becomes 2, and 2 + 1 = 3 becomes 0.
    if (handindex < 0) handindex = count - 1;
    if (handindex >= count) handindex = 0;
    currenthand = weaponHands[handindex];
    WeaponHand* hand = currenthand.get();
    if (!hand) return;
    hand->gameObject().setActive(true);
    if (const Item* item = hand->item.get()) {
        showIcon(*item);
        if (Text* counter = weaponAmountText.get())
            counter->gameObject().setActive(item->stackableType == StackableType::Stackable);
        setAmountText(item->totalAmount);
    }
    hand->OpenHand();
}

void PlayerInventory::showIcon(const Item& item) {
    Image* icon = weaponIcon.get();
    if (!icon) return;
    icon->sprite = item.itemIcon;
    icon->color = item.iconTint;
}

void PlayerInventory::setAmountText(int amount) {
    Text* counter = weaponAmountText.get();
    if (!counter) return;
    char digits[12];  // a 32-bit integer with its sign; written in place, so nothing allocates
    // The longest value, -2147483648, takes 11 characters. No terminating zero is written, so the
    // text is assigned from the range up to the returned end.
    auto end = std::to_chars(digits, digits + sizeof digits, amount).ptr;
    counter->text.assign(digits, end);
}

void PlayerInventory::CurrentWeaponHandler() {
    WeaponHand* hand = currenthand.get();
    if (!hand || !playerInputs) return;
    const bool shoot = playerInputs->Shoot;
    // Both calls are made because the hand picks its own mode: NormalAttack does nothing on a
    // holdFire hand and HoldAttack nothing on the others. HoldAttack also needs the released state
    // to stop firing.
    if (shoot) hand->NormalAttack();
    hand->HoldAttack(shoot);
}

void PlayerInventory::DecreaseItemAmount() {
    WeaponHand* hand = currenthand.get();
    if (!hand) return;
    // The hand is found through currenthand, so a throw must be charged before another hand is
    // opened. The deprecated record is searched only when the updated one has no entry for the
    // item.
    StoreItem* entry = firstEntryOf(updatedSave.get(), hand->item.get());
    if (!entry) entry = firstEntryOf(deprecatedSave.get(), hand->item.get());
    if (entry) entry->DecreaseStackAmount();
}

void PlayerInventory::OpenHand() {
    if (WeaponHand* hand = currenthand.get()) {
        hand->gameObject().setActive(true);
        hand->OpenHand();
    }
}

void PlayerInventory::CloseHand() {
    if (WeaponHand* hand = currenthand.get()) putAway(*hand);
}

TB_REGISTER(PlayerInventory) {
    t.field("handindex", &PlayerInventory::handindex);
    // Registered with a getter and no setter, since the list is built at run time from the save.
    t.property<std::vector<Ref<WeaponHand>>>(
        "weaponHands", [](const PlayerInventory& p) { return p.weaponHands; }, nullptr);
    t.field("currenthand", &PlayerInventory::currenthand);
    t.field("playerInputs", &PlayerInventory::playerInputs);
    t.field("hands", &PlayerInventory::hands);
    t.field("ThrowTemplatePos", &PlayerInventory::ThrowTemplatePos);
    t.field("playerController", &PlayerInventory::playerController);
    t.field("updatedSave", &PlayerInventory::updatedSave);
    t.field("deprecatedSave", &PlayerInventory::deprecatedSave);
    t.field("weaponIcon", &PlayerInventory::weaponIcon);
    t.field("weaponAmountText", &PlayerInventory::weaponAmountText);
    t.method("AddSpecificHands", &PlayerInventory::AddSpecificHands);
    t.method("OpenDeafaultWeapon", &PlayerInventory::OpenDeafaultWeapon);
    t.method("ChangeWeaponLeft", &PlayerInventory::ChangeWeaponLeft);
    t.method("ChangeWeaponRight", &PlayerInventory::ChangeWeaponRight);
    t.method("CurrentWeaponHandler", &PlayerInventory::CurrentWeaponHandler);
    t.method("DecreaseItemAmount", &PlayerInventory::DecreaseItemAmount);
    t.method("OpenHand", &PlayerInventory::OpenHand);
    t.method("CloseHand", &PlayerInventory::CloseHand);
}

}  // namespace tb
