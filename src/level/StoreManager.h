#pragma once
// The weapon store scene: one catalogue entry shown at a time, each with its display object
// standing cameraIncrement further along the camera's local x axis than the one before. Step
// buttons glide the camera to the neighbour with a small shake, dragging on the look-pad turns
// the shown weapon, and the buy button spends coins on it and saves.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "records/CameraShakePreset.h"
#include "records/StoreItem.h"

namespace tb {

class GameObject;
class Image;
class LoadingManager;
class LookPad;
class SaveManager;
class SoundManager;
class Text;
class UIButton;

class StoreManager : public Component {
  public:
    Ref<SoundManager> soundManager;      // taken when the scene starts
    Ref<LoadingManager> loadingManager;  // taken when the scene starts
    vec3 ChangeRotation{0};              // inspect rotation of the shown display object, Euler degrees
    int currentItem = 0;                 // index into storeItems and storeobjs
    Ref<SaveManager> saveManager;        // taken when the scene starts
    vec3 changecameraPos{0};             // camera-local position the camera glides to

    // Store Settings
    std::vector<StoreItem> storeItems;  // the catalogue in display order, changed in place
    // Camera Settings
    Ref<GameObject> mainCamera;  // moved in its parent's space
    std::shared_ptr<CameraShakePreset> leftshake;
    std::shared_ptr<CameraShakePreset> rightshake;
    float cameraIncrement = 4.5f;  // world units of camera travel per step, along its local x
    float smoothIncrement = 1;     // glide rate, per second
    // Inspect Settings
    Ref<LookPad> lookpad;
    std::vector<Ref<GameObject>> storeobjs;  // one display object per entry, same order
    float rotateSpeed = 1;                   // degrees per (pixel * second * sensitivity)
    // UI
    Ref<UIButton> goleftButton;
    Ref<UIButton> gorightButton;
    Ref<UIButton> buybutton;
    Ref<GameObject> requiredlevelbutton;  // shown while the entry is locked by level
    Ref<GameObject> claimbutton;          // shown when the entry is owned
    Ref<Text> requiredleveltext;
    Ref<Text> cuurentitemnametext;
    Ref<Image> currentitemicon;  // shows the entry's item picture, optional
    Ref<Text> priceText;
    Ref<Text> itemAmounttext;                    // uses left over maximum, shown for stackable weapons
    Color cantbuyColor{0.55f, 0.25f, 0.25f, 1};  // buy button while the balance is below the price
    Color buyColor{0.3f, 0.75f, 0.4f, 1};        // buy button while the balance covers it

    // The entry being shown: always storeItems[currentItem] (an empty catalogue has none).
    const StoreItem* currentstoreitem() const;

    void BuyItem();
    void GoLeft();
    void GoRight();
    // Leaves the store for the scene with this build index, with the button sound.
    void LoadScene(int index);

    // Copies the owned flag and unlock level of each entry's owned copy into the catalogue.
    void UpdateSaveItems();
    // Shows the entry at currentItem: markers, texts and the buy button's colour.
    void UpdateCurrentItem();
    // Turns the shown display object by this frame's drag on the look-pad.
    void HandleInspectWeapon();
    // The buy button's label, image and its press, hover and rest colours.
    void ChangeBuyButtonColor(Color color);

    void onCreate() override;
    void onSceneStart() override;
    void onFrame() override;
    void onApplicationQuit() override;

  private:
    void step(int direction);
    void showAmount(const StoreItem& entry);
    void colourBuyButtonByBalance(const StoreItem& entry);
    int balance() const;
    GameObject* shownObject() const;  // the display object of the shown entry, if any

    Subscription goLeftClick_, goRightClick_, buyClick_;
};

}  // namespace tb
