#pragma once
// Shows a slider's value as text beside it (a settings row's readout), kept up to date through the
// slider's value-changed event.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Ref.h"

namespace tb {

class Slider;
class Text;

class SliderValueText : public Component {
  public:
    Ref<Slider> slider;
    Ref<Text> text;
    float multiplier = 1;  // 100 shows a 0..1 value as a percentage
    int decimals = 0;      // digits after the point, 0..6
    std::string suffix;    // such as "%" or " m"

    void Show(float value);

    void onCreate() override;
    void onEnable() override;
    void onDestroy() override;

  private:
    Subscription valueChanged_;
};

}  // namespace tb
