#pragma once
// A value between minValue and maxValue, set by touching or dragging along the slider's rectangle.
// Changing the value through setValue or by touch fires onValueChanged (only when it changes).
#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerHandler.h"

namespace tb {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Component, public PointerHandler {
  public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;    // optional: stretched from the start to the value
    Ref<RectTransform> handleRect;  // optional: anchored at the value
    EventList<float> onValueChanged;

    float value() const { return clampValue(value_); }
    // Stores the value as given, unclamped until the slider is used (data loading: ranges may follow).
    void setRawValue(float v) { value_ = v; }
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);
    // What the slider would hold for `v`: within its range, rounded when it takes whole numbers.
    float clampValue(float v) const;

    void onCreate() override;
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

  private:
    void setFromPointer(vec2 position);
    void updateVisuals();
    float value_ = 0;
};

}  // namespace tb
