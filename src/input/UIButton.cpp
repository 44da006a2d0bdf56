/*
 * Translates pointer events into polled flags, listener calls and visual feedback. A NonToggle
 * button raises a flag on down, up and click, and starts a sequence that lowers it at the end of
 * the frame; ispressed alone lasts from down to up. A Toggle button changes its state on the
 * click, and on down and up changes only its opacity. The look goes through three small setters
 * that do nothing when their component is missing.
 */
#include "input/UIButton.h"

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace tb {

// Touches are blocked through the canvas group, as the pointer handlers do not test
// isinteractable. Without a group the value is stored and nothing else changes.
void UIButton::setInteractable(bool value) {
    isinteractable = value;
    if (CanvasGroup* g = canvasGroup.get()) {
        g->blocksRaycasts = value;
        g->alpha = value ? UnClickAlpha : ClickAlpha;
    }
}

// Started by onPointerClick; the flag stays up until the frame ends, so code polling later in that
// frame still sees the click.
Sequence UIButton::Click() {
    co_await EndOfFrame{};
    Clicked = false;
}

Sequence UIButton::Press() {
    co_await EndOfFrame{};
    onpressed = false;
}

Sequence UIButton::Release() {
    co_await EndOfFrame{};
    Released = false;
}

void UIButton::onCreate() {
    canvasGroup = gameObject().getComponent<CanvasGroup>();
    Uiimage = gameObject().getComponent<Image>();
    // Needs the image and group taken above, since the setters skip an empty reference; the scale
    // likewise waits for rect.
    setColor(UnClickColor);
    setAlpha(UnClickAlpha);
    rect = gameObject().getComponent<RectTransform>();
    if (Animate) setScale(IdleScale);
}

// Hidden while held, the button never hears its touch end: let go now so a pause cannot leave it held.
void UIButton::onDisable() {
    // A Toggle button leaves here, as it never sets ispressed. For a held one this is a silent
    // release: Released is not raised and OnReleased is not invoked.
    if (!ispressed) return;
    ispressed = false;
    setColor(UnClickColor);
    setAlpha(UnClickAlpha);
}

void UIButton::onPointerDown(const PointerEventData&) {
    if (buttonType == ButtonType::NonToggle) {
        ispressed = true;
        // Listeners run between the two flags: they find isPressed() true while OnPressed() still
        // gives its earlier value.
        OnPress.invoke();
        onpressed = true;
        // Tested after the listeners, because one of them may have hidden the button.
        if (gameObject().activeInHierarchy()) startSequence(Press());
        setColor(ClickColor);
    }
    setAlpha(ClickAlpha);
}

void UIButton::onPointerUp(const PointerEventData&) {
    if (buttonType == ButtonType::NonToggle) {
        Released = true;
        if (gameObject().activeInHierarchy()) startSequence(Release());
        // Lowered before OnReleased, so listeners already see the button as up.
        ispressed = false;
        OnReleased.invoke();
        setColor(UnClickColor);
    }
    setAlpha(UnClickAlpha);
}

void UIButton::onPointerClick(const PointerEventData&) {
    if (buttonType == ButtonType::NonToggle) {
        Clicked = true;
        OnClick.invoke();
        // A listener may have hidden the button: then nothing lowers the flag until a later click.
        if (gameObject().activeInHierarchy()) startSequence(Click());
        return;
    }
    // The state flips before the events, so a listener that asks OnToggle() gets the new value: a
    // click on an off button sets Toggle, invokes OnToggledTrue and shows ClickColor.
    bool wasOn = Toggle;
    Toggle = !Toggle;
    if (wasOn)
        OnToggledFalse.invoke();
    else
        OnToggledTrue.invoke();
    setColor(Toggle ? ClickColor : UnClickColor);
}

void UIButton::onPointerEnter(const PointerEventData&) {
    if (Animate) setScale(PopUpScale);
    // A toggle that is on keeps ClickColor under the pointer, so hovering does not hide its state.
    setColor(buttonType == ButtonType::Toggle && Toggle ? ClickColor : EnterColor);
}

// Changes the look only: a button held while the pointer leaves stays ispressed until the pointer
// goes up.
void UIButton::onPointerExit(const PointerEventData&) {
    if (Animate) setScale(IdleScale);
    setColor(buttonType == ButtonType::Toggle && Toggle ? ClickColor : UnClickColor);
}

void UIButton::setColor(const Color& c) {
    if (Image* img = Uiimage.get()) img->color = c;
}

void UIButton::setAlpha(float a) {
    if (CanvasGroup* g = canvasGroup.get()) g->alpha = a;
}

void UIButton::setScale(vec3 s) {
    if (RectTransform* r = rect.get()) r->gameObject().transform().setLocalScale(s);
}

TB_REGISTER(UIButton) {
    t.field("buttonType", &UIButton::buttonType);
    t.field("EnterColor", &UIButton::EnterColor);
    t.field("ClickColor", &UIButton::ClickColor);
    t.field("ClickAlpha", &UIButton::ClickAlpha);
    t.field("UnClickColor", &UIButton::UnClickColor);
    t.field("UnClickAlpha", &UIButton::UnClickAlpha);
    t.field("rect", &UIButton::rect);
    t.field("canvasGroup", &UIButton::canvasGroup);
    t.field("Uiimage", &UIButton::Uiimage);
    t.field("ispressed", &UIButton::ispressed);
    t.field("Clicked", &UIButton::Clicked);
    t.field("Toggle", &UIButton::Toggle);
    t.field("Released", &UIButton::Released);
    t.field("onpressed", &UIButton::onpressed);
    t.field("isinteractable", &UIButton::isinteractable);
    t.field("OnClick", &UIButton::OnClick);
    t.field("OnPress", &UIButton::OnPress);
    t.field("OnReleased", &UIButton::OnReleased);
    t.field("OnToggledTrue", &UIButton::OnToggledTrue);
    t.field("OnToggledFalse", &UIButton::OnToggledFalse);
    t.field("Animate", &UIButton::Animate);
    t.field("PopUpScale", &UIButton::PopUpScale);
    t.field("IdleScale", &UIButton::IdleScale);
    // Writes through the setter, so the canvas group follows; the plain isinteractable field above
    // sets just the flag.
    t.property<bool>(
        "Interactable", [](const UIButton& b) { return b.Interactable(); },
        [](UIButton& b, bool v) { b.setInteractable(v); });
    t.method("Click", &UIButton::Click);
    t.method("Press", &UIButton::Press);
    t.method("Release", &UIButton::Release);
}

}  // namespace tb
