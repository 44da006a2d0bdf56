#pragma once
// A teaching volume: the first time the player enters it in a save, it shows a short text on a
// shared hint display (and, where set, a marker over the button it speaks of) for a few seconds.
// Which hints were seen is kept in the preferences store, so a reset of the save shows them
// again. Nothing shows while the hints setting is off. The display takes no touches.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class Collider;
class GameObject;
class Text;

class Hint : public Component {
  public:
    std::string hintId;       // key under which "seen" is stored; unique in the game
    std::string message;      // the text shown
    Ref<Text> hintText;       // the shared display, inactive while no hint shows
    Ref<GameObject> pointer;  // optional marker over the button the hint speaks of
    float duration = 4;       // seconds of game time the hint stays

    // True once this hint has been shown in the current save.
    bool seen() const;
    // Shows the hint unless it was seen or hints are off; true when it showed.
    bool Show();

    void onSceneStart() override;
    void onTriggerEnter(Collider& other) override;
    // Switched off or removed while showing: its timed hide would never come, so it hides now.
    void onDisable() override;

  private:
    std::string storeKey() const { return "Hint." + hintId; }
    Sequence hideAfter(float seconds);
    void hide();
    bool showing_ = false;
};

}  // namespace tb
