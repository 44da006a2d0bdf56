#pragma once
// The player's progress for the whole run: the coin balance and the highest unlocked level,
// kept in the preferences store under "Coin" and "Level", and the player template a continued
// level is given. One instance, kept across scene loads; a later duplicate destroys itself.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/Record.h"

namespace tb {

class SaveManager : public Component {
  public:
    static Ref<SaveManager> instance;
    // Get-or-create: makes a "SaveManager" object when no live instance is registered.
    static SaveManager* saveManager();

    int currentCoinamount = 0;   // the stored balance as last read, unclamped
    int currentLevel = 0;        // highest unlocked level, counted from 1
    int maxLevel = 0;            // number of the last level; currentLevel never rises above it
    TemplateRef playerTemplate;  // a continued level creates the player from it

    // Adds a signed amount to the stored balance.
    void SaveCoins(int extraCoin);
    // Unlocks the next level, up to maxLevel, and stores it.
    void IncreaseLevel();

    void onCreate() override;
};

}  // namespace tb
