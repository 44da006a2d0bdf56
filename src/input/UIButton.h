#pragma once
// The game's one touch button: frame-exact flags that per-frame code polls (held, pressed,
// released, clicked this frame, toggled), event lists other components subscribe to, and
// feedback by image colour, group opacity and scale.
#include "input/ButtonType.h"
#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerHandler.h"

namespace tb {

class RectTransform;
class CanvasGroup;
class Image;

class UIButton : public Component, public PointerHandler {
  public:
    // Button Settings
    ButtonType buttonType = ButtonType::NonToggle;
    Color EnterColor{1, 1, 1, 1};    // image colour while a pointer hovers
    Color ClickColor{1, 1, 1, 1};    // while pressed, and of a toggle that is on
    float ClickAlpha = 0.5f;         // group opacity while pressed, and when not interactable
    Color UnClickColor{1, 1, 1, 1};  // at rest
    float UnClickAlpha = 1;          // group opacity at rest, and when interactable

    // Taken from the own object when created.
    Ref<RectTransform> rect;
    Ref<CanvasGroup> canvasGroup;
    Ref<Image> Uiimage;

    bool ispressed = false;  // held: down until up
    bool Clicked = false;    // clicked in this frame
    bool Toggle = false;     // toggle state (Toggle type only)
    bool Released = false;   // released in this frame
    bool onpressed = false;  // pressed in this frame
    bool isinteractable = false;

    EventList<> OnClick;
    EventList<> OnPress;
    EventList<> OnReleased;
    EventList<> OnToggledTrue;
    EventList<> OnToggledFalse;

    // Animation
    bool Animate = false;  // scale up while hovered
    vec3 PopUpScale{1.2f, 1.2f, 1.2f};
    vec3 IdleScale{1, 1, 1};

    bool Interactable() const { return isinteractable; }
    // Touches reach the button exactly when true; opacity UnClickAlpha when true, ClickAlpha when false.
    void setInteractable(bool value);

    bool OnClicked() const { return Clicked; }
    bool isPressed() const { return ispressed; }
    bool OnPressed() const { return onpressed; }
    bool OnToggle() const { return Toggle; }
    bool OnRelease() const { return Released; }

    // Each lowers its one-frame flag at the end of the frame it was started in.
    Sequence Click();
    Sequence Press();
    Sequence Release();

    void onCreate() override;
    void onDisable() override;
    void onPointerDown(const PointerEventData& e) override;
    void onPointerClick(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onPointerEnter(const PointerEventData& e) override;
    void onPointerExit(const PointerEventData& e) override;

  private:
    void setColor(const Color& c);
    void setAlpha(float a);
    void setScale(vec3 s);
};

}  // namespace tb
