#pragma once
// The settings panel's texture detail control: each press steps the texture detail limit to the
// next of its four levels (full, half, quarter, eighth, then full again) through the settings
// service, and the label names the level in use.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class Text;

class TextureQualityButton : public Component {
  public:
    static constexpr int kLevels = 4;  // 0 full resolution, each step halves it
    Ref<Text> label;
    std::vector<std::string> levelNames{"FULL", "HALF", "QUARTER", "EIGHTH"};  // by level

    // Bound to the button's click.
    void Next();
    // Shows the record's level on the label.
    void ShowLevel();

    void onEnable() override;
};

}  // namespace tb
