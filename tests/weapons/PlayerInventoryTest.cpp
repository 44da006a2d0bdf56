/*
 * Checks which weapon hands the player may use, which one is open, and how the icon, the counter
 * and the stored uses follow it. Tests fill the records of owned items before the level loads,
 * then act through taps, swipes or direct calls on the inventory. There are two such records,
 * updated() and deprecated(), and several tests make them disagree to show which one decides.
 */
#include <gtest/gtest.h>

#include "weapons/WeaponFixture.h"

namespace tbtest {
namespace {

class Inventory : public WeaponFixture {
  protected:
    // The indicator shows the open weapon's own picture in its tint.
    void expectIconOf(const std::string& name) {
        const tb::Item& open = item(name);
        // Without this, two null bitmaps would compare equal and the icon check would pass with no
        // picture at all.
        ASSERT_NE(open.itemIcon.bitmap, nullptr);
        EXPECT_EQ(inventory->weaponIcon->sprite.bitmap, open.itemIcon.bitmap);
        EXPECT_EQ(inventory->weaponIcon->color, open.iconTint);
    }
};

// Lists the hands as gun, blade, knives, which differs from the owned order used with it, so a
// test can tell which of the two orders won.
constexpr const char* kRigGunSwordKnives =
    R"({".": {"PlayerInventory": {"hands": ["Camera/Hands/GunHand", "Camera/Hands/BladeHand", "Camera/Hands/KnifeHand"]}}})";

TEST_F(Inventory, UsableOrderFollowsTheOwnedListThenTheRigAndTheFirstOpensWithTheCounterHidden) {
    start({{"blade", 0}, {"knives", 3}, {"gun", 0}}, "[]", kRigGunSwordKnives);
    tb::WeaponHand* blade = &hand("BladeHand");
    tb::WeaponHand* knives = &hand("KnifeHand");
    tb::WeaponHand* gun = &hand("GunHand");
    // This is the owned order. Following the rig alone would have given gun, blade, knives.
    EXPECT_EQ(usable(), (std::vector<tb::WeaponHand*>{blade, knives, gun}));
    EXPECT_EQ(open(), blade);
    EXPECT_EQ(inventory->handindex, 0);
    EXPECT_FALSE(counterShown());
    expectIconOf("blade");
    // Only the open hand is shown, and only its animator runs.
    EXPECT_TRUE(blade->gameObject().activeSelf());
    EXPECT_TRUE(blade->ani->enabled());
    for (tb::WeaponHand* h : {knives, gun}) {
        EXPECT_FALSE(h->gameObject().activeSelf());
        EXPECT_FALSE(h->ani->enabled());
    }
}

TEST_F(Inventory, KnivesWithoutStoredUsesAndWeaponsOwnedOnlyInTheOlderRecordAreNotUsable) {
    own({{"knives", 0}, {"gun", 0}});
    // Set between own() and load(), so the blade is on record only here when the level starts.
    // With the knives at zero uses, just the gun is left.
    deprecated().boughtitems = {entry("blade")};
    load();
    frames(1);
    EXPECT_EQ(usable(), (std::vector<tb::WeaponHand*>{&hand("GunHand")}));
    EXPECT_EQ(open(), &hand("GunHand"));
}

TEST_F(Inventory, TwoHandsForOneWeaponAreBothUsable) {
    start({{"gun", 0}, {"blade", 0}}, "[]",
          R"({".": {"PlayerInventory": {"hands": ["Camera/Hands/BladeHand", "Camera/Hands/GunHand",
                                                          "Camera/Hands/BladeHand"]}}})");
    // One owned entry brings in every rig hand that holds its weapon, and a repeated hand is kept.
    // The gun comes first because it is owned first, although the rig lists it second.
    EXPECT_EQ(usable(),
              (std::vector<tb::WeaponHand*>{&hand("GunHand"), &hand("BladeHand"), &hand("BladeHand")}));
}

TEST_F(Inventory, SwitchingWrapsAroundBothWaysAndOneHandClosesAndReopensItself) {
    // With blade, knives, gun at indices 0, 1, 2 and the blade open, right visits 1, 2, 0 and left
    // visits 2, 1, 0. With one hand both directions land on index 0 again.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> owned;
        bool right;
        std::vector<const char*> opened;  // the open hand after each switch
    } cases[] = {
        {"right", {{"blade", 0}, {"knives", 3}, {"gun", 0}}, true, {"KnifeHand", "GunHand", "BladeHand"}},
        {"left", {{"blade", 0}, {"knives", 3}, {"gun", 0}}, false, {"GunHand", "KnifeHand", "BladeHand"}},
        {"one hand, right", {{"gun", 0}}, true, {"GunHand", "GunHand"}},
        {"one hand, left", {{"gun", 0}}, false, {"GunHand"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case loads afresh, so it starts from the first owned hand whatever the case before
        // left open.
        own(c.owned);
        load();
        frames(1);
        for (const char* name : c.opened) {
            tb::WeaponHand* before = open();
            before->ani->setEnabled(false);  // a close-and-open switches it back on
            c.right ? tapNext() : swipeLeft();
            EXPECT_EQ(open(), &hand(name));
            EXPECT_TRUE(open()->gameObject().activeSelf());
            EXPECT_TRUE(open()->ani->enabled());
            // With a single hand the closed and the reopened hand are the same object, which must
            // be visible, so the hidden check applies only when the hand changed.
            if (before != open()) {
                EXPECT_FALSE(before->gameObject().activeSelf());
            }
        }
    }
}

TEST_F(Inventory, ASwitchWhileTheOpenHandAttacksIsIgnoredForThatFrame) {
    start({{"blade", 0}, {"gun", 0}});
    open()->NormalAttack();
    ASSERT_TRUE(open()->isAttacking);
    tapNext();
    EXPECT_EQ(open(), &hand("BladeHand"));
    open()->ResetAttack();
    // The earlier tap is dropped and not kept for later: had it been remembered, two switches
    // between two hands would lead back to the blade.
    tapNext();
    EXPECT_EQ(open(), &hand("GunHand"));
}

TEST_F(Inventory, TheCounterShowsTheLiveCountOfStackableWeaponsOnly) {
    own({{"blade", 0}, {"knives", 3}});
    // Stored uses are 3 and the live amount is 7, so the text shows which number the counter
    // reads.
    item("knives").totalAmount = 7;  // the live count, not the stored one
    load();
    frames(1);
    tapNext();
    EXPECT_EQ(open(), &hand("KnifeHand"));
    EXPECT_TRUE(counterShown());
    EXPECT_EQ(counter().text, "7");
    expectIconOf("knives");
    tapNext();
    EXPECT_EQ(open(), &hand("BladeHand"));
    EXPECT_FALSE(counterShown());
    expectIconOf("blade");
}

TEST_F(Inventory, WithNoUsableHandNothingOpensAndFireAndSwitchesDoNothing) {
    start({{"knives", 0}});
    EXPECT_TRUE(usable().empty());
    EXPECT_EQ(open(), nullptr);
    holdFire();
    tapNext();
    swipeLeft();
    // Called directly because input may never reach these methods when no hand is open; each has
    // to cope with an empty current hand.
    inventory->OpenHand();
    inventory->CloseHand();
    inventory->DecreaseItemAmount();
    frames(5);
    EXPECT_EQ(open(), nullptr);
    for (const char* name : {"BladeHand", "KnifeHand", "GunHand"})
        EXPECT_FALSE(hand(name).gameObject().activeSelf()) << name;
    // The count stays at 0 and does not slip to -1.
    EXPECT_EQ(updated().boughtitems[0].stackableAmount, 0);
}

TEST_F(Inventory, ASpentUseComesOffTheNewerRecordFirstAndOffTheOlderOnlyWithoutAnEntry) {
    // Both records start with 5 knives where they have an entry. If both do, the newer drops to 4
    // and the older keeps 5; the older pays only when the newer has none. An expected -1 means
    // there is no entry.
    struct Case {
        const char* what;
        bool inUpdated, inDeprecated;
        int updatedAfter, deprecatedAfter;  // stored uses of the knives' entries
    } cases[] = {
        {"both own it", true, true, 4, 5},
        {"only the older", false, true, -1, 4},
        {"neither", false, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own({{"blade", 0}});
        if (c.inUpdated) updated().boughtitems.push_back(entry("knives", 5));
        deprecated().boughtitems = {entry("blade")};
        if (c.inDeprecated) deprecated().boughtitems.push_back(entry("knives", 5));
        load();
        frames(1);
        // Set by hand because the knives are not always among the usable hands here, so switching
        // could not be relied on to open them.
        inventory->currenthand = &hand("KnifeHand");
        inventory->DecreaseItemAmount();
        auto stored = [](const auto& list) {
            for (auto& e : list)
                if (e.item && e.item->Name == "Throwing Knives") return e.stackableAmount;
            return -1;
        };
        EXPECT_EQ(stored(updated().boughtitems), c.updatedAfter);
        EXPECT_EQ(stored(deprecated().boughtitems), c.deprecatedAfter);
        EXPECT_EQ(deprecated().boughtitems[0].stackableAmount, 0);  // the blade's entry is untouched
    }
}

TEST_F(Inventory, AGrappleThatCatchesAnEnemyPutsTheHandAwayAndItsEndBringsItBackReloadingAnEmptyGun) {
    start({{"gun", 0}});
    tb::WeaponHand& gun = hand("GunHand");
    gun.NormalAttack();
    // Unlike a switch, which an attack blocks, closing goes through in the middle of an attack and
    // clears it.
    inventory->CloseHand();
    EXPECT_FALSE(gun.isAttacking);
    EXPECT_FALSE(gun.gameObject().activeSelf());
    EXPECT_FALSE(gun.ani->enabled());
    // Emptied while the hand is away, so the reload can only be started by OpenHand.
    gun.currentClipSize = 0;
    // Other sequences may be running already, so the reload is counted as the difference from this
    // number.
    const int others = engine.runningSequences();  // the long-lived services' own
    inventory->OpenHand();
    EXPECT_TRUE(gun.gameObject().activeSelf());
    EXPECT_TRUE(gun.ani->enabled());
    EXPECT_EQ(engine.runningSequences() - others, 1);  // the reload
    // Runs the cooldown as whole frames, rounded down, plus three to spare, after which the clip
    // must be full.
    frames(int(item("gun").shootCooldown / kDt) + 3);
    EXPECT_EQ(gun.currentClipSize, gun.totalClipSize);
}

}  // namespace
}  // namespace tbtest
