/*
 * Works the interface from the keyboard by producing touches: step turns the state of the bound
 * keys into down, move and up events of one touch id owned by the component. touching_ tells
 * whether that touch is down and position_ where it last was, and each path that ends the touch
 * clears the flag. Inside step the events go straight to TouchInput; on disabling or cancelling,
 * the end goes through KeyboardInput.
 */
#include "platform/ui/KeyTouch.h"

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/ui/KeyboardInput.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchInput.h"

TB_ENUM(tb::KeyTouchMode, {"Button", tb::KeyTouchMode::Button}, {"Stick", tb::KeyTouchMode::Stick})

namespace tb {

KeyName::KeyName(const char* name) : index(KeyboardInput::keyIndex(name)) {}

std::string KeyName::name() const { return std::string(KeyboardInput::keyName(index)); }

template <>
struct FieldIO<KeyName> {
    // null unbinds the key, stored as index -1, and write turns a negative index back into null.
    // An unknown name fails with a list of the valid ones.
    static void read(KeyName& out, const json& v, ReadContext& ctx) {
        if (v.is_null()) {
            out.index = -1;
            return;
        }
        if (!v.is_string()) ctx.fail("expected a key name");
        std::string n = v.get<std::string>();
        int i = KeyboardInput::keyIndex(n);
        if (i < 0) {
            std::string known;
            for (int k = 0; k < KeyboardInput::keyCount(); ++k)
                (known += k ? ", " : "") += KeyboardInput::keyName(k);
            ctx.fail("unknown key \"" + n + "\" (" + known + ")");
        }
        out.index = i;
    }
    static json write(const KeyName& k) { return k.index < 0 ? json(nullptr) : json(k.name()); }
};

TB_REGISTER(KeyTouch) {
    t.field("mode", &KeyTouch::mode);
    t.field("key", &KeyTouch::key);
    t.field("altKey", &KeyTouch::altKey);
    t.field("up", &KeyTouch::up);
    t.field("down", &KeyTouch::down);
    t.field("left", &KeyTouch::left);
    t.field("right", &KeyTouch::right);
    t.field("altUp", &KeyTouch::altUp);
    t.field("altDown", &KeyTouch::altDown);
    t.field("altLeft", &KeyTouch::altLeft);
    t.field("altRight", &KeyTouch::altRight);
    t.field("reach", &KeyTouch::reach);
}

void KeyTouch::onEnable() {
    KeyboardInput& keys = engine().system<KeyboardInput>();
    // Allocated on the first enable and kept, so enabling again reuses the same id.
    if (touchId_ < 0) touchId_ = keys.allocateTouchId();
    keys.add(*this);
}

void KeyTouch::onDisable() {
    KeyboardInput* keys = engine().findSystem<KeyboardInput>();
    if (!keys) return;
    keys->remove(*this);
    // Sent at the next frame start: queued touches left at the end of a frame are dropped.
    if (touching_) keys->queueEnd(touchId_, position_, TouchPhase::Up);
    touching_ = false;
}

// With the flag cleared, a key that is still held starts a new touch at the next step.
void KeyTouch::cancelTouch(KeyboardInput& keys) {
    if (touching_) keys.queueEnd(touchId_, position_, TouchPhase::Cancel);
    touching_ = false;
}

// Counts a key that went down since the last frame even if it is up again, which heldNow misses.
// That difference lets a quick tap give both a down and an up in one step.
bool KeyTouch::active(const KeyboardInput& keys, KeyName a, KeyName b) const {
    return heldNow(keys, a, b) || keys.wentDown(a.index) || keys.wentDown(b.index);
}

bool KeyTouch::heldNow(const KeyboardInput& keys, KeyName a, KeyName b) const {
    return keys.held(a.index) || keys.held(b.index);
}

void KeyTouch::step(KeyboardInput& keys, TouchInput& touches) {
    if (mode == KeyTouchMode::Stick)
        stepStick(keys, touches);
    else
        stepButton(keys, touches);
}

void KeyTouch::stepButton(KeyboardInput& keys, TouchInput& touches) {
    bool pressedAgain = keys.wentDown(key.index) || keys.wentDown(altKey.index);
    // Released and pressed again since the last frame: that was a whole click.
    if (touching_ && pressedAgain) {
        touches.up(touchId_, position_);
        touching_ = false;
    }
    // Without a RectTransform there is no point to touch, so no touch starts.
    if (!touching_ && active(keys, key, altKey))
        if (auto* rt = gameObject().getComponent<RectTransform>()) {
            position_ = rt->centre();
            touches.down(touchId_, position_);
            touching_ = true;
        }
    // Checked after the down, so a key already released ends its touch in the same step.
    if (touching_ && !heldNow(keys, key, altKey)) {
        touches.up(touchId_, position_);
        touching_ = false;
    }
}

void KeyTouch::stepStick(KeyboardInput& keys, TouchInput& touches) {
    bool u = active(keys, up, altUp), d = active(keys, down, altDown);
    bool l = active(keys, left, altLeft), r = active(keys, right, altRight);
    auto* rt = u || d || l || r ? gameObject().getComponent<RectTransform>() : nullptr;
    if (rt) {
        Rect rect = rt->screenRect();
        // With no reach set, half the shorter side is used: 50 for a 200 x 100 rectangle. Up and
        // right together are normalized, which puts the touch about 35 pixels from the centre on
        // each axis instead of 50.
        float radius = reach > 0 ? reach : std::min(rect.size().x, rect.size().y) * 0.5f;
        // Opposite keys cancel out: left and right together aim at the centre, but the touch stays
        // down.
        vec2 dir{float(r) - float(l), float(u) - float(d)};
        if (dir != vec2(0)) dir = glm::normalize(dir);
        vec2 target = rect.centre() + dir * radius;
        if (!touching_) {
            // Down inside the element, so it is the one pressed, then out to the held direction.
            position_ = rect.centre();
            touches.down(touchId_, position_);
            touching_ = true;
        }
        // Holding the same direction on an unmoved element sends nothing more.
        if (target != position_) {
            position_ = target;
            touches.move(touchId_, position_);
        }
    }
    // Uses held keys only, so a direction tapped between two frames goes down, moves out and lifts
    // within this step.
    bool anyHeld = heldNow(keys, up, altUp) || heldNow(keys, down, altDown) || heldNow(keys, left, altLeft) ||
                   heldNow(keys, right, altRight);
    if (touching_ && !anyHeld) {
        touches.up(touchId_, position_);
        touching_ = false;
    }
}

}  // namespace tb
