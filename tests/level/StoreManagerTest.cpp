/*
 * Plays the store scene as a shopper would, tapping the step, buy and back buttons and dragging
 * the shown weapon, and checks the panel, the camera, the coins and the owned weapons. Nearly all
 * tests go through a StoreRun made from a save folder, a number of coins and a reached level, some
 * with a function that changes its records. The folder on disk is the state that can pass from one
 * run to another: loops that open several runs empty it first, while the saving test reuses it on
 * purpose.
 */
#include <gtest/gtest.h>

#include "core/FramesUntil.h"
#include "input/AllocationCounter.h"
#include "level/LoadingManager.h"
#include "platform/ui/LookPad.h"
#include "progress/StoreFixture.h"
#include "records/SettingsPreset.h"

namespace {

using namespace tbtest;
using tb::Color;
using tb::vec3;

// The store scene's catalogue, in display order.
enum Entry { kBlade, kKnives, kGun, kRapidGun };
// Also serves as the start of the label's path in buyButtonLabel.
constexpr const char* kBuy = "InfoPanel/BuyButton";

Color buyButtonImage(StoreRun& run) { return run.ui(kBuy)->getComponent<tb::Image>()->color; }
Color buyButtonLabel(StoreRun& run) {
    return run.ui(kBuy + std::string("/Plate/Label"))->getComponent<tb::Text>()->color;
}

// The buy button shows one colour on its label and image, pressed, hovered and at rest.
void expectBuyButtonColour(StoreRun& run, const Color& c) {
    // The colours kept in the button are checked along with the visible ones, because the next
    // press or hover would otherwise bring an outdated colour back.
    tb::UIButton& b = run.button(kBuy);
    EXPECT_EQ(buyButtonImage(run), c);
    EXPECT_EQ(buyButtonLabel(run), c);
    EXPECT_EQ(b.ClickColor, c);
    EXPECT_EQ(b.EnterColor, c);
    EXPECT_EQ(b.UnClickColor, c);
}

// Walks one tap at a time, so each entry on the way is shown too. At most one of the two loops
// runs. The index has to be one the buttons can reach, as the loops have no limit of their own. A
// failed assertion returns from this helper but not from the test that called it.
void stepTo(StoreRun& run, int index) {
    while (run.store->currentItem < index) run.tap("GoRightButton");
    while (run.store->currentItem > index) run.tap("GoLeftButton");
    ASSERT_EQ(run.store->currentItem, index);
}

class StoreManagerTest : public StoreFixture {};

TEST_F(StoreManagerTest, EachEntryShowsItsMarkersTextsAndBuyColourWhenBrowsedTo) {
    // Level 2 reached, 200 coins; the blade is owned, and the owned copy of the rapid pistol
    // says it unlocks at level 2 instead of the catalogue's 3.
    StoreRun run(folder, 200, 2, [](StoreRun& r) {
        r.updated().boughtitems = {r.owned("blade", 0, true), r.owned("rapid_gun", 0, false)};
        r.updated().boughtitems[0].requiredLevel = 0;
        r.updated().boughtitems[1].requiredLevel = 2;
        // This count is what the knives' row expects as "3/10".
        r.item("knives").totalAmount = 3;
    });
    // What the panel has to show for one entry. Claim, buy and locked exclude each other, and no
    // row here is locked; the next test covers that marker. The run's 200 coins cover the prices 0
    // and 150 but not 1500 or 3000, which decides the affordable column.
    struct Row {
        Entry entry;
        bool claim, buy, locked;
        const char* name;
        const char* price;
        bool amountShown;
        const char* amount;
        bool affordable;
    } rows[] = {
        {kBlade, true, false, false, "Tether Blade", "0", false, "0/10", true},
        {kKnives, false, true, false, "Throwing Knives", "150", true, "3/10", true},
        {kGun, false, true, false, "Pulse Pistol", "1500", false, "0/10", false},  // level 2 of 2: unlocked
        {kRapidGun, false, true, false, "Rapid Pistol", "3000", false, "0/10", false},
    };
    const tb::StoreManager& store = *run.store;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        stepTo(run, r.entry);
        ASSERT_NE(store.currentstoreitem(), nullptr);
        // Compared by address: the current item has to be the store's own entry, not an equal copy
        // such as the one in the owned list.
        EXPECT_EQ(store.currentstoreitem(), &store.storeItems[r.entry]);
        EXPECT_EQ(run.shown("InfoPanel/ClaimMarker"), r.claim);
        EXPECT_EQ(run.shown(kBuy), r.buy);
        EXPECT_EQ(run.shown("InfoPanel/RequiredLevelMarker"), r.locked);
        EXPECT_EQ(run.text("InfoPanel/ItemName"), r.name);
        const tb::SpriteRef& icon = run.ui("InfoPanel/ItemIcon")->getComponent<tb::Image>()->sprite;
        EXPECT_EQ(icon.bitmap, store.storeItems[r.entry].item->itemIcon.bitmap);
        // Without this, the comparison above would also pass for two missing icons.
        EXPECT_NE(icon.bitmap, nullptr);
        EXPECT_EQ(run.text("InfoPanel/PriceText"), r.price);
        // The amount is hidden by disabling its text component, so the component is asked here and
        // not whether the object is shown.
        EXPECT_EQ(run.ui("InfoPanel/ItemAmountText")->getComponent<tb::Text>()->enabled(), r.amountShown);
        if (r.amountShown) {
            EXPECT_EQ(run.text("InfoPanel/ItemAmountText"), r.amount);
        }
        expectBuyButtonColour(run, r.affordable ? store.buyColor : store.cantbuyColor);
    }
    EXPECT_EQ(store.storeItems[kGun].requiredLevel, 0) << "reaching the level unlocks it for the visit";
    // If both colours were equal, the checks in the loop could not tell an affordable entry from
    // one that is too dear.
    EXPECT_NE(store.buyColor, store.cantbuyColor);
}

TEST_F(StoreManagerTest, AnEntryAboveTheReachedLevelShowsTheRequiredLevelMarker) {
    // With 5000 coins both pistols are affordable, so the level is the one thing that can hold
    // back the sale.
    StoreRun run(folder, 5000, 1);
    stepTo(run, kGun);
    EXPECT_TRUE(run.shown("InfoPanel/RequiredLevelMarker"));
    EXPECT_EQ(run.text("InfoPanel/RequiredLevelMarker/RequiredLevelText"), "2");
    EXPECT_FALSE(run.shown(kBuy));
    EXPECT_FALSE(run.shown("InfoPanel/ClaimMarker"));
    stepTo(run, kRapidGun);
    EXPECT_EQ(run.text("InfoPanel/RequiredLevelMarker/RequiredLevelText"), "3");
    // Level 1 of 1 is reached: the knives are for sale.
    stepTo(run, kKnives);
    EXPECT_FALSE(run.shown("InfoPanel/RequiredLevelMarker"));
    EXPECT_TRUE(run.shown(kBuy));
    EXPECT_EQ(run.store->storeItems[kKnives].requiredLevel, 0);
}

TEST_F(StoreManagerTest, StepButtonsHideAtTheEnds) {
    StoreRun run(folder, 0, 1);
    // Left first, then right, so pair(false, true) is the state at the first entry.
    auto buttons = [&] { return std::pair(run.shown("GoLeftButton"), run.shown("GoRightButton")); };
    EXPECT_EQ(buttons(), std::pair(false, true));
    run.tap("GoRightButton");
    EXPECT_EQ(buttons(), std::pair(true, true));
    EXPECT_EQ(run.clickSoundsPlaying(), 1);
    // Together with the tap above this makes three steps, from entry 0 to entry 3, the last one.
    run.tap("GoRightButton");
    run.tap("GoRightButton");
    EXPECT_EQ(run.store->currentItem, kRapidGun);
    EXPECT_EQ(buttons(), std::pair(true, false));
    run.tap("GoLeftButton");
    EXPECT_EQ(buttons(), std::pair(true, true));
    run.tap("GoLeftButton");
    run.tap("GoLeftButton");
    EXPECT_EQ(run.store->currentItem, kBlade);
    EXPECT_EQ(buttons(), std::pair(false, true));
}

TEST_F(StoreManagerTest, WithTwoEntriesAStepRightHidesRightWithoutShowingLeft) {
    StoreRun run(folder, 0, 1);
    // Entries and stands are matched by index, so both lists are cut to the same length. With two
    // entries, the first step already lands on the last one.
    run.store->storeItems.resize(2);
    run.store->storeobjs.resize(2);
    run.tap("GoRightButton");
    EXPECT_EQ(run.store->currentItem, 1);
    EXPECT_FALSE(run.shown("GoRightButton"));
    EXPECT_FALSE(run.shown("GoLeftButton"));
}

TEST_F(StoreManagerTest, AStepGlidesTheCameraToTheNextStandAndShakesIt) {
    StoreRun run(folder, 0, 1);
    tb::StoreManager& store = *run.store;
    tb::GameObject& camera = *store.mainCamera;
    auto& shake = *tb::StaticCameraController::staticCameraController(run.engine);
    ASSERT_EQ(&shake.gameObject(), &camera) << "the store camera carries the menu shake";
    const vec3 start = camera.transform().localPosition();
    // Goes through a normalised conversion from the stored angles, so the camera's rotation can be
    // compared with it exactly and not within a tolerance.
    const tb::quat rest = glm::normalize(tb::eulerToQuat(shake.InitRot));
    // Thirty frames without a tap: the camera must neither drift nor shake before the first step.
    run.frames(30);
    EXPECT_EQ(camera.transform().localPosition(), start);
    EXPECT_EQ(camera.transform().localRotation(), rest);

    run.tap("GoRightButton");
    // The tap sets the target at once, and the camera follows it over the next frames, so target
    // and position are checked separately.
    EXPECT_EQ(store.changecameraPos, start + vec3(store.cameraIncrement, 0, 0));
    EXPECT_EQ(shake.maxAngularShake, store.rightshake->maximumAngularShake);
    // The tap raises the trauma to 1, and the frame that belongs to the tap has already taken off
    // one frame's recovery.
    EXPECT_NEAR(shake.trauma, 1 - store.rightshake->recoverySpeed * kStoreDt, 1e-5f);
    // The tap's frame moved the camera one glide step already.
    EXPECT_NEAR(camera.transform().localPosition().x,
                start.x + store.cameraIncrement * store.smoothIncrement * kStoreDt, 1e-4f);
    run.frames(5);
    EXPECT_NE(camera.transform().localRotation(), rest);
    // Long enough for the glide to come within a millimetre of its target and for the shake to die
    // out completely.
    run.frames(240);
    // Display i stands cameraIncrement further along the camera's x than display i - 1.
    const vec3 display = store.storeobjs[kKnives]->transform().position();
    EXPECT_NEAR(camera.transform().position().x, display.x, 1e-3f);
    // The trauma ends at exactly 0 instead of fading towards it, which is why the rotation below
    // can equal the resting one exactly.
    EXPECT_EQ(shake.trauma, 0.0f);
    EXPECT_EQ(camera.transform().localRotation(), rest);

    run.tap("GoLeftButton");
    // The step left takes off what the step right added, so the target is exactly the start again,
    // while the camera itself just comes close to it.
    EXPECT_EQ(store.changecameraPos, start);
    EXPECT_EQ(shake.maxAngularShake, store.leftshake->maximumAngularShake);
    run.frames(240);
    EXPECT_NEAR(camera.transform().localPosition().x, start.x, 1e-3f);
}

TEST_F(StoreManagerTest, DraggingOnTheLookPadTurnsTheShownWeaponByTheSensitivity) {
    // Two sensitivities, so that a turn which ignores the setting cannot pass both rounds.
    for (float sensitivity : {10.0f, 25.0f}) {
        SCOPED_TRACE(sensitivity);
        // Each round starts with an empty folder, so nothing that the first run saved reaches the
        // second.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        StoreRun run(folder, 0, 1);
        // Changed after the run is built, so the store has to use the record's present value and
        // not one read at the start.
        run.updated().settingsPreset->senstivity = sensitivity;
        tb::StoreManager& store = *run.store;
        run.tap("GoRightButton");
        tb::GameObject& shown = *store.storeobjs[kKnives];
        auto& touches = run.engine.system<tb::TouchInput>();
        tb::vec2 at = run.ui("LookPad")->getComponent<tb::RectTransform>()->centre();
        touches.down(3, at);
        // The finger rests for one frame before it moves, so the first movement is measured from a
        // known point.
        run.frames(1);
        // The two parts differ in size and sign, so swapped axes or a lost sign change the result.
        const tb::vec2 perFrame{12, -5};  // pixels
        for (int i = 1; i <= 10; ++i) {
            // Positions are counted from the starting point: frame 3 is at (36, -15), which is
            // again (12, -5) further than frame 2.
            touches.move(3, at + perFrame * float(i));
            run.frames(1);
        }
        touches.up(3, at + perFrame * 10.0f);
        run.frames(1);
        // The factor covers all ten frames. The finger travels (120, -50) pixels in total, so the
        // horizontal part turns the weapon about y by rotateSpeed * sensitivity * kStoreDt * -120,
        // and the vertical part turns it about x by the same product with -50.
        const float k = store.rotateSpeed * sensitivity * kStoreDt * 10;
        EXPECT_NEAR(store.ChangeRotation.x, k * perFrame.y, 1e-3f);
        EXPECT_NEAR(store.ChangeRotation.y, -k * perFrame.x, 1e-3f);
        EXPECT_EQ(store.ChangeRotation.z, 0.0f);
        EXPECT_EQ(shown.transform().localRotation(), glm::normalize(tb::eulerToQuat(store.ChangeRotation)));
        // The quaternion (1, 0, 0, 0), with w first, is no rotation: the drag must not reach the
        // weapons that are not on show.
        EXPECT_EQ(store.storeobjs[kBlade]->transform().localRotation(), tb::quat(1, 0, 0, 0));

        // Leaving the entry puts its weapon back and starts the next one unturned.
        run.tap("GoRightButton");
        EXPECT_EQ(store.ChangeRotation, vec3(0));
        EXPECT_EQ(shown.transform().localRotation(), tb::quat(1, 0, 0, 0));
        EXPECT_EQ(store.storeobjs[kGun]->transform().localRotation(), tb::quat(1, 0, 0, 0));
    }
}

TEST_F(StoreManagerTest, AFrameOfGlidingAndTurningAllocatesNothing) {
    StoreRun run(folder, 0, 1);
    run.tap("GoRightButton");  // the camera glides from here on
    auto& touches = run.engine.system<tb::TouchInput>();
    tb::vec2 at = run.ui("LookPad")->getComponent<tb::RectTransform>()->centre();
    touches.down(3, at);
    // Two frames run before the counting starts, so work done once at the first touch is not
    // measured.
    run.frames(2);
    int64_t allocations = 0;
    for (int i = 1; i <= 30; ++i) {
        // The finger moves in each frame, which keeps the turning code busy along with the glide.
        touches.move(3, at + tb::vec2(3.0f * float(i), 1));
        // The whole frame runs outside the count. The store's own step is then called once more
        // inside it, so allocations made by other parts of the engine are left out.
        run.engine.frame(kStoreDt);
        AllocationCount count;
        run.store->onFrame();
        count.stop();
        allocations += count.allocations();
    }
    EXPECT_EQ(allocations, 0);
    // Proves that the weapon really turned; a store that did nothing would also allocate nothing.
    EXPECT_NE(run.store->ChangeRotation, vec3(0));
}

TEST_F(StoreManagerTest, BuyingWithExactlyThePriceLeavesNothingAndTheCantBuyColour) {
    // The coins match the gun's price of 1500 exactly, and level 2 is what the gun requires.
    StoreRun run(folder, 1500, 2);
    stepTo(run, kGun);
    expectBuyButtonColour(run, run.store->buyColor);
    run.tap(kBuy);
    EXPECT_EQ(run.save().currentCoinamount, 0);
    // The live amount and the stored one are checked separately, as either could be left behind.
    EXPECT_EQ(run.storedCoins(), 0);
    EXPECT_EQ(run.text("TopBar/CurrentCoinText"), "0");
    EXPECT_TRUE(run.store->storeItems[kGun].bought);
    EXPECT_EQ(run.ownedCount("gun"), 1);
    EXPECT_TRUE(run.ownedEntry("gun")->bought);
    // With 0 coins left the same entry is now too dear, so the colour has to change without
    // leaving it.
    expectBuyButtonColour(run, run.store->cantbuyColor);
    // The shown buttons stay as they were until an entry is shown again.
    EXPECT_TRUE(run.shown(kBuy));
    EXPECT_FALSE(run.shown("InfoPanel/ClaimMarker"));

    // A further press with enough coins takes the price again; the weapon is still owned once.
    run.tap(kBuy);
    // This press comes with 0 coins, so it is refused and the amount does not go below zero.
    EXPECT_EQ(run.storedCoins(), 0);
    run.save().SaveCoins(1500);
    run.tap(kBuy);
    EXPECT_EQ(run.storedCoins(), 0);
    EXPECT_EQ(run.ownedCount("gun"), 1);

    // Stepping away and back makes the store show the entry anew, and now the claim marker
    // replaces the button.
    run.tap("GoLeftButton");
    run.tap("GoRightButton");
    EXPECT_TRUE(run.shown("InfoPanel/ClaimMarker"));
    EXPECT_FALSE(run.shown(kBuy));
}

TEST_F(StoreManagerTest, BuyingAStackableWeaponAddsOneUseToTheStoreTheWeaponAndTheOwnedEntry) {
    struct Case {
        int ownedBefore;  // -1: not owned yet
        int ownedAfter;
    };
    // A first purchase creates an owned entry with the store's new count, 8 + 1 = 9. An existing
    // entry counts on from its own number instead, 7 + 1 = 8, and one at the maximum stays at 10.
    for (Case c : {Case{-1, 9}, Case{7, 8}, Case{10, 10}}) {
        SCOPED_TRACE(c.ownedBefore);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        StoreRun run(folder, 1000, 1, [&](StoreRun& r) {
            r.updated().boughtitems = {r.owned("blade")};
            if (c.ownedBefore >= 0)
                r.updated().boughtitems.push_back(r.owned("knives", c.ownedBefore, false));
        });
        // Set after the run is built, so the store's count differs from the owned entry's and the
        // checks show which of the two was used.
        run.store->storeItems[kKnives].stackableAmount = 8;  // 2 below the maximum of 10
        stepTo(run, kKnives);
        run.tap(kBuy);
        EXPECT_EQ(run.store->storeItems[kKnives].stackableAmount, 9);
        // The shared item record takes the store's new count, whatever the owned entry holds.
        EXPECT_EQ(run.item("knives").totalAmount, 9);
        EXPECT_EQ(run.text("InfoPanel/ItemAmountText"), "9/10");
        EXPECT_EQ(run.storedCoins(), 1000 - 150);
        ASSERT_EQ(run.ownedCount("knives"), 1);
        EXPECT_EQ(run.ownedEntry("knives")->stackableAmount, c.ownedAfter);
        EXPECT_FALSE(run.store->storeItems[kKnives].bought) << "a stackable weapon is never marked owned";
        // Both records hold the purchase.
        bool inDeprecated = false;
        // Compared by address, because an owned entry has to refer to the shared item record
        // itself.
        for (auto& e : run.deprecated().boughtitems) inDeprecated |= e.item.get() == &run.item("knives");
        EXPECT_TRUE(inDeprecated);
    }
}

TEST_F(StoreManagerTest, RefusedPurchasesTakeNothingYetStillPlayTheBuySound) {
    // Each case sits at or just past a limit: 149 coins against a price of 150, 1499 against 1500,
    // and counts of 10 and 12 against a maximum of 10. The gun's case has level 2, so that its buy
    // button is there to press.
    struct Case {
        const char* what;
        int coins, level;
        Entry entry;
        int storeCount;  // of the knives
    } cases[] = {
        {"one coin short", 149, 1, kKnives, 3},
        {"knives at their maximum", 5000, 1, kKnives, 10},
        {"knives past their maximum", 5000, 1, kKnives, 12},
        {"non-stackable one coin short", 1499, 2, kGun, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        StoreRun run(folder, c.coins, c.level);
        run.store->storeItems[kKnives].stackableAmount = c.storeCount;
        stepTo(run, c.entry);
        // These values are read after the walk to the entry and just before the press, so a
        // difference can only come from the press.
        const auto ownedBefore = run.updated().boughtitems.size();
        const int totalBefore = run.item("knives").totalAmount;
        const int sounds = run.buySoundsPlaying();
        run.tap(kBuy);
        // Compared with the number before the tap, so a sound that was already playing does not
        // disturb the check.
        EXPECT_EQ(run.buySoundsPlaying(), sounds + 1);
        EXPECT_EQ(run.storedCoins(), c.coins);
        EXPECT_EQ(run.save().currentCoinamount, c.coins);
        EXPECT_EQ(run.updated().boughtitems.size(), ownedBefore);
        EXPECT_EQ(run.item("knives").totalAmount, totalBefore);
        EXPECT_EQ(run.store->storeItems[kKnives].stackableAmount, c.storeCount);
        EXPECT_FALSE(run.store->storeItems[kGun].bought);
    }

    // Too low a level: no buy button to press, so a tap where it would be buys nothing.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    StoreRun run(folder, 5000, 1);
    stepTo(run, kGun);
    ASSERT_FALSE(run.shown(kBuy));
    // The hidden button still has a place on the canvas, so the touch is sent there directly.
    tb::vec2 at = run.ui(kBuy)->getComponent<tb::RectTransform>()->centre();
    run.engine.system<tb::TouchInput>().down(9, at);
    run.engine.system<tb::TouchInput>().up(9, at);
    run.frames(1);
    EXPECT_EQ(run.storedCoins(), 5000);
    EXPECT_EQ(run.ownedCount("gun"), 0);
}

TEST_F(StoreManagerTest, APurchaseIsSavedAndTheNextRunShowsTheWeaponOwned) {
    {
        // The inner block ends the first run before the second one opens the same folder.
        StoreRun run(folder, 2000, 2);
        stepTo(run, kGun);
        run.tap(kBuy);
        // 2000 - 1500 = 500, the amount that the second run starts with.
        ASSERT_EQ(run.storedCoins(), 500);
    }
    // A new run on the same folder: the save manager loads the files the purchase wrote.
    StoreRun next(folder, 500, 2);
    EXPECT_EQ(next.save().currentCoinamount, 500);
    // The second run gets no function that adds owned weapons, so this entry has to come from the
    // saved files.
    ASSERT_EQ(next.ownedCount("gun"), 1);
    EXPECT_TRUE(next.ownedEntry("gun")->bought);
    EXPECT_TRUE(next.store->storeItems[kGun].bought);
    stepTo(next, kGun);
    EXPECT_TRUE(next.shown("InfoPanel/ClaimMarker"));
    EXPECT_FALSE(next.shown(kBuy));
}

TEST_F(StoreManagerTest, TheBackButtonLeavesForTheMenuThroughTheLoadingManager) {
    StoreRun run(folder, 0, 1);
    run.tap("BackButton");
    EXPECT_EQ(run.clickSoundsPlaying(), 1);
    tb::GameObject* loadingScreen = tb::LoadingManager::loadingManager(run.engine)->loadingCanvas.get();
    ASSERT_NE(loadingScreen, nullptr) << "the placed loading manager of scene 0";
    // The loading screen is up as soon as the tap is handled, while the scene change may need more
    // frames, hence the wait below.
    EXPECT_TRUE(loadingScreen->activeSelf());
    EXPECT_TRUE(framesUntil(run.engine, [&] { return run.engine.scenes.activeScene().buildIndex == 0; }));
}

TEST_F(StoreManagerTest, AStoreStartedOnItsOwnSellsWithTheServicesItsAccessorsMake) {
    tb::Engine engine;
    tb::installData(engine, tb::defaultDataRoot());
    tb::setPersistentFolder(engine, folder);
    // The data, the folder and the coins are all in place before the scene loads, so whatever
    // reads them while starting finds them.
    tb::preferences(engine).setInt("Coin", 500);
    engine.scenes.loadScene(1);
    auto* store = engine.findByPath("StoreManager")->getComponent<tb::StoreManager>();
    auto& touches = engine.system<tb::TouchInput>();
    // Finger down and up go in before one single frame, which has to count as a full tap.
    auto tap = [&](const char* path) {
        tb::vec2 at =
            engine.findByPath(std::string("Canvas/") + path)->getComponent<tb::RectTransform>()->centre();
        touches.down(1, at);
        touches.up(1, at);
        engine.frame(kStoreDt);
    };
    tap("GoRightButton");
    tap("InfoPanel/BuyButton");
    EXPECT_EQ(tb::preferences(engine).getInt("Coin"), 500 - 150);
    // One more than the 3 the entry had before the purchase.
    EXPECT_EQ(store->storeItems[kKnives].stackableAmount, 4);
    tap("BackButton");
    EXPECT_TRUE(framesUntil(engine, [&] { return engine.scenes.activeScene().buildIndex == 0; }));
}

TEST_F(StoreManagerTest, QuittingEmptiesTheLiveCountOfStackableWeaponsOnly) {
    StoreRun run(folder, 0, 1);
    // Both counts start above zero, so the knives' reset can be seen and the blade, which is not
    // stackable, can be seen to keep its number.
    run.item("knives").totalAmount = 6;
    run.item("blade").totalAmount = 4;
    // The counts are read straight after this call with no frame in between, so the reset has to
    // happen during the quit itself.
    run.engine.quit();
    EXPECT_EQ(run.item("knives").totalAmount, 0);
    EXPECT_EQ(run.item("blade").totalAmount, 4);
}

}  // namespace
