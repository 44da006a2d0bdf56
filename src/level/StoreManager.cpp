/*
 * Runs the store around one index, currentItem, which selects both the catalogue entry and its
 * display object. At scene start the saved purchases are merged into the catalogue, then
 * UpdateCurrentItem draws the entry; each step to a neighbour moves the index and draws again.
 * Buying changes the entry in place, charges the coins, hands the entry to both save records and
 * saves. Between presses, onFrame glides the camera towards changecameraPos and turns the shown
 * object by the accumulated ChangeRotation.
 */
#include "level/StoreManager.h"

#include <algorithm>
#include <string>

#include "camera/StaticCameraController.h"
#include "input/UIButton.h"
#include "level/LoadingManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/ui/Image.h"
#include "platform/ui/LookPad.h"
#include "platform/ui/Text.h"
#include "progress/SaveManager.h"
#include "records/DeprecatedSaveSystem.h"
#include "records/Item.h"
#include "records/SettingsPreset.h"
#include "records/UpdatedSaveSystem.h"
#include "settings/SoundManager.h"

namespace tb {

namespace {

bool isStackable(const StoreItem& entry) {
    return entry.item && entry.item->stackableType == StackableType::Stackable;
}

void setActive(const Ref<GameObject>& go, bool active) {
    if (GameObject* g = go.get()) g->setActive(active);
}

void setButtonActive(const Ref<UIButton>& button, bool active) {
    if (UIButton* b = button.get()) b->gameObject().setActive(active);
}

void setText(const Ref<Text>& text, std::string value) {
    if (Text* t = text.get()) t->text = std::move(value);
}

}  // namespace

// The pointer goes straight into storeItems, so it must not be kept across a change of the
// vector's size. An index out of range gives null.
const StoreItem* StoreManager::currentstoreitem() const {
    if (currentItem < 0 || currentItem >= int(storeItems.size())) return nullptr;
    return &storeItems[currentItem];
}

// Checked against storeobjs itself, because that list is filled separately and may be shorter than
// the catalogue.
GameObject* StoreManager::shownObject() const {
    if (currentItem < 0 || currentItem >= int(storeobjs.size())) return nullptr;
    return storeobjs[currentItem].get();
}

// Without a save manager the balance reads 0, so an entry with a price above 0 is coloured as too
// expensive.
int StoreManager::balance() const {
    SaveManager* save = saveManager.get();
    return save ? save->currentCoinamount : 0;
}

void StoreManager::onCreate() {
    // The glide target starts at the camera's own place, so the camera stands still until the
    // first step. This replaces a changecameraPos set in data.
    if (GameObject* cam = mainCamera.get()) changecameraPos = cam->transform().localPosition();
    // A button that is not wired yields an empty Subscription, so a store scene may leave out a
    // button without failing here.
    auto bind = [this](const Ref<UIButton>& button, void (StoreManager::*action)()) {
        UIButton* b = button.get();
        return b ? b->OnClick.subscribe(*this, [this, action] { (this->*action)(); }) : Subscription{};
    };
    goLeftClick_ = bind(goleftButton, &StoreManager::GoLeft);
    goRightClick_ = bind(gorightButton, &StoreManager::GoRight);
    buyClick_ = bind(buybutton, &StoreManager::BuyItem);
    // The first entry is shown first, so there is nothing to the left.
    setButtonActive(goleftButton, false);
}

void StoreManager::onSceneStart() {
    soundManager = SoundManager::soundManager(engine());
    saveManager = SaveManager::saveManager(engine());
    loadingManager = LoadingManager::loadingManager(engine());
    // The merge comes before the first display, which reads the bought flag and required level it
    // may change.
    UpdateSaveItems();
    UpdateCurrentItem();
}

void StoreManager::UpdateSaveItems() {
    SaveManager* save = saveManager.get();
    UpdatedSaveSystem* owned = save ? save->updatedSaveSystem.get() : nullptr;
    // With nothing bought yet, the catalogue keeps its authored flags and levels.
    if (!owned || owned->boughtitems.empty()) return;
    for (StoreItem& entry : storeItems) {
        // Entries are matched by their item, not by position, so the owned list may have its own
        // order. An entry without a match stays as authored.
        auto it = std::find_if(owned->boughtitems.begin(), owned->boughtitems.end(),
                               [&](const StoreItem& o) { return o.item == entry.item; });
        if (it == owned->boughtitems.end()) continue;
        // The store keeps its own count of uses sold, so stackableAmount is not copied.
        entry.requiredLevel = it->requiredLevel;
        entry.bought = it->bought;
    }
}

void StoreManager::UpdateCurrentItem() {
    if (storeItems.empty()) return;
    // currentItem can be set from data, so it is brought into range before it is used. The empty
    // catalogue was turned away above, as the clamp needs an upper bound of at least 0.
    currentItem = std::clamp(currentItem, 0, int(storeItems.size()) - 1);
    StoreItem& entry = storeItems[currentItem];
    SaveManager* save = saveManager.get();
    // Reaching the level unlocks the entry for as long as the store scene lasts.
    if (save && save->currentLevel >= entry.requiredLevel && entry.requiredLevel > 0) entry.requiredLevel = 0;
    // With a required level of 5, a player at level 4 sees the marker with "5" and no buy button;
    // at level 5 the step above has written 0 and the entry is open. The marker, the buy button
    // and the claim button exclude one another.
    const bool locked = entry.requiredLevel != 0;
    if (locked) setText(requiredleveltext, std::to_string(entry.requiredLevel));
    setActive(requiredlevelbutton, locked);
    setButtonActive(buybutton, !locked && !entry.bought);
    setActive(claimbutton, !locked && entry.bought);
    setText(cuurentitemnametext, entry.item ? entry.item->Name : std::string());
    if (Image* icon = currentitemicon.get()) icon->sprite = entry.item ? entry.item->itemIcon : SpriteRef{};
    setText(priceText, std::to_string(entry.price));
    if (Text* t = itemAmounttext.get()) t->setEnabled(isStackable(entry));
    // The amount is written even while its text is disabled. An entry without an item leaves the
    // old text in place, which the line above has just hidden.
    showAmount(entry);
    colourBuyButtonByBalance(entry);
}

// The count comes from the item, not from the entry: a totalAmount of 3 and a maxAmount of 10 read
// "3/10".
void StoreManager::showAmount(const StoreItem& entry) {
    if (!entry.item) return;
    setText(itemAmounttext,
            std::to_string(entry.item->totalAmount) + "/" + std::to_string(entry.item->maxAmount));
}

// A balance equal to the price counts as enough, which matches the test in BuyItem.
void StoreManager::colourBuyButtonByBalance(const StoreItem& entry) {
    ChangeBuyButtonColor(balance() < entry.price ? cantbuyColor : buyColor);
}

void StoreManager::ChangeBuyButtonColor(Color color) {
    UIButton* button = buybutton.get();
    if (!button) return;
    GameObject& go = button->gameObject();
    // The button may be hidden (an owned entry) and still be recoloured for the next one.
    if (Text* label = go.getComponentInChildren<Text>(true)) label->color = color;
    if (Image* image = go.getComponent<Image>()) image->color = color;
    // The button's own state colours follow the image, so that pressing or hovering keeps the same
    // tint.
    button->ClickColor = color;
    button->EnterColor = color;
    button->UnClickColor = color;
}

void StoreManager::BuyItem() {
    if (SoundManager* sound = soundManager.get()) sound->PlayBuySound();  // refused presses too
    SaveManager* save = saveManager.get();
    // Without a save manager there are no coins to charge and nowhere to record the purchase, so
    // nothing is sold.
    if (!save || storeItems.empty()) return;
    StoreItem& entry = storeItems[std::clamp(currentItem, 0, int(storeItems.size()) - 1)];
    // The price is checked before anything changes, so a refused purchase leaves the entry, the
    // coins and the records as they were.
    if (save->currentCoinamount < entry.price) return;
    if (isStackable(entry)) {
        // At or past the weapon's maximum another use could not be held: nothing is sold.
        if (entry.stackableAmount >= entry.item->maxAmount) return;
        entry.IncreaseStackAmount();
        save->DecreaseCoins(entry.price);
    } else {
        entry.bought = true;
        save->DecreaseCoins(entry.price);
    }
    showAmount(entry);
    // Both records receive the entry after its count or flag has changed, and Save comes after
    // both, so the saved state includes this purchase and its charge.
    if (DeprecatedSaveSystem* old = save->deprecatedSaveSystem.get()) old->AddBoughtItem(entry);
    if (UpdatedSaveSystem* current = save->updatedSaveSystem.get()) current->AddBoughtItem(entry);
    save->Save();
    // The charge may have taken the balance below the price of the same entry, so the colour is
    // worked out again.
    colourBuyButtonByBalance(entry);
}

void StoreManager::step(int direction) {
    if (SoundManager* sound = soundManager.get()) sound->PlayButtonSound();
    // The object being left is straightened while currentItem still points at it. Zeroing
    // ChangeRotation next keeps HandleInspectWeapon from giving the old angles to the new object.
    if (GameObject* shown = shownObject()) shown->transform().setLocalEulerAngles(vec3(0));
    ChangeRotation = vec3(0);
    // The camera moves before the index is clamped.
    changecameraPos.x += float(direction) * cameraIncrement;
    // The empty case is handled apart because a clamp from 0 to -1 is undefined.
    currentItem = storeItems.empty() ? 0 : std::clamp(currentItem + direction, 0, int(storeItems.size()) - 1);
    UpdateCurrentItem();
}

void StoreManager::GoLeft() {
    step(-1);
    if (currentItem != 0)
        setButtonActive(gorightButton, true);
    else
        setButtonActive(goleftButton, false);
    StaticCameraController::staticCameraController(engine())->InduceStress(1, leftshake);
}

void StoreManager::GoRight() {
    step(+1);
    if (currentItem == int(storeItems.size()) - 1)
        setButtonActive(gorightButton, false);
    else
        setButtonActive(goleftButton, true);
    StaticCameraController::staticCameraController(engine())->InduceStress(1, rightshake);
}

void StoreManager::LoadScene(int index) {
    if (SoundManager* sound = soundManager.get()) sound->PlayButtonSound();
    if (LoadingManager* loader = loadingManager.get()) loader->LoadScene(index);
}

void StoreManager::onFrame() {
    if (GameObject* cam = mainCamera.get()) {
        Transform& t = cam->transform();
        // Moves by a share of the remaining gap, so the glide slows as it nears the target. At a
        // rate of 1 and 60 frames a second, a 4.5 step begins with 0.075 in the first frame, then
        // a little less.
        t.setLocalPosition(
            lerp(t.localPosition(), changecameraPos, smoothIncrement * engine().time.deltaTime));
    }
    HandleInspectWeapon();
}

void StoreManager::HandleInspectWeapon() {
    LookPad* pad = lookpad.get();
    SaveManager* save = saveManager.get();
    // The settings record is shared: the one the save records carry is the one the panel edits.
    UpdatedSaveSystem* records = save ? save->updatedSaveSystem.get() : nullptr;
    SettingsPreset* settings = records ? records->settingsPreset.get() : nullptr;
    // The sensitivity comes from the settings record, so without one the drag is ignored.
    if (!pad || !settings) return;
    const vec2 look = pad->lookInput();
    const float dt = engine().time.deltaTime;
    // Vertical drag turns about x and horizontal drag about y, the latter reversed. With speed 1,
    // sensitivity 2, a look of 10 across and a frame of 0.02 s, y changes by -0.4 degrees. The sum
    // is kept here, not read back from the transform.
    ChangeRotation.x += rotateSpeed * look.y * settings->senstivity * dt;
    ChangeRotation.y -= rotateSpeed * look.x * settings->senstivity * dt;
    if (GameObject* shown = shownObject()) shown->transform().setLocalEulerAngles(ChangeRotation);
}

void StoreManager::onApplicationQuit() {
    // The live counts of stackable weapons are the store's to reset; nothing is saved here.
    for (StoreItem& entry : storeItems)
        if (isStackable(entry)) entry.item->totalAmount = 0;
}

TB_REGISTER(StoreManager) {
    t.field("soundManager", &StoreManager::soundManager);
    t.field("loadingManager", &StoreManager::loadingManager);
    t.field("ChangeRotation", &StoreManager::ChangeRotation);
    t.property<StoreItem>(
        "currentstoreitem",
        [](const StoreManager& s) {
            // Readers get a copy, and a default StoreItem when no entry is in range.
            const StoreItem* e = s.currentstoreitem();
            return e ? *e : StoreItem{};
        },
        nullptr);
    t.field("currentItem", &StoreManager::currentItem);
    t.field("saveManager", &StoreManager::saveManager);
    t.field("changecameraPos", &StoreManager::changecameraPos);
    t.field("storeItems", &StoreManager::storeItems);
    t.field("mainCamera", &StoreManager::mainCamera).required();
    t.field("leftshake", &StoreManager::leftshake);
    t.field("rightshake", &StoreManager::rightshake);
    t.field("cameraIncrement", &StoreManager::cameraIncrement);
    t.field("smoothIncrement", &StoreManager::smoothIncrement);
    t.field("lookpad", &StoreManager::lookpad);
    t.field("storeobjs", &StoreManager::storeobjs);
    t.field("rotateSpeed", &StoreManager::rotateSpeed);
    t.field("goleftButton", &StoreManager::goleftButton);
    t.field("gorightButton", &StoreManager::gorightButton);
    t.field("buybutton", &StoreManager::buybutton);
    t.field("requiredlevelbutton", &StoreManager::requiredlevelbutton);
    t.field("claimbutton", &StoreManager::claimbutton);
    t.field("requiredleveltext", &StoreManager::requiredleveltext);
    t.field("cuurentitemnametext", &StoreManager::cuurentitemnametext);
    t.field("currentitemicon", &StoreManager::currentitemicon);
    t.field("priceText", &StoreManager::priceText);
    t.field("itemAmounttext", &StoreManager::itemAmounttext);
    t.field("cantbuyColor", &StoreManager::cantbuyColor);
    t.field("buyColor", &StoreManager::buyColor);
    t.method("BuyItem", &StoreManager::BuyItem);
    t.method("GoLeft", &StoreManager::GoLeft);
    t.method("GoRight", &StoreManager::GoRight);
    t.method("LoadScene", &StoreManager::LoadScene);
    t.method("UpdateSaveItems", &StoreManager::UpdateSaveItems);
    t.method("UpdateCurrentItem", &StoreManager::UpdateCurrentItem);
    t.method("HandleInspectWeapon", &StoreManager::HandleInspectWeapon);
    t.method("ChangeBuyButtonColor", &StoreManager::ChangeBuyButtonColor);
}

}  // namespace tb
