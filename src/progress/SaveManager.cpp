#include "progress/SaveManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"
#include "platform/io/Storage.h"

namespace tb {

namespace {
constexpr const char* kCoinKey = "Coin";
constexpr const char* kLevelKey = "Level";  // holds currentLevel - 1, so a missing key unlocks level 1
}  // namespace

Ref<SaveManager> SaveManager::instance;

SaveManager* SaveManager::saveManager() { return serviceInstance(instance, "SaveManager"); }

void SaveManager::onCreate() {
    if (!registerLongLivedService(instance, *this)) return;
    Preferences& store = preferences(engine());
    currentCoinamount = store.getInt(kCoinKey);
    // A stored level at the top of the integer range cannot count one further.
    currentLevel =
        int(std::min<int64_t>(int64_t(store.getInt(kLevelKey)) + 1, std::numeric_limits<int>::max()));
}

void SaveManager::SaveCoins(int extraCoin) {
    Preferences& store = preferences(engine());
    // Held within 32 bits: a balance at the edge of the range stays there instead of wrapping.
    const int64_t sum = int64_t(store.getInt(kCoinKey)) + extraCoin;
    store.setInt(kCoinKey, int(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max())));
    currentCoinamount = store.getInt(kCoinKey);
}

void SaveManager::IncreaseLevel() {
    currentLevel = int(std::clamp<int64_t>(int64_t(currentLevel) + 1, 0, std::max(maxLevel, 0)));
    preferences(engine()).setInt(kLevelKey, currentLevel - 1);
}

TB_REGISTER(SaveManager) {
    t.property<Ref<SaveManager>>(
        "instance", [](const SaveManager&) { return SaveManager::instance; }, nullptr);
    t.field("currentCoinamount", &SaveManager::currentCoinamount);
    t.field("currentLevel", &SaveManager::currentLevel);
    t.field("maxLevel", &SaveManager::maxLevel);
    t.field("playerTemplate", &SaveManager::playerTemplate);
    t.method("SaveCoins", &SaveManager::SaveCoins);
    t.method("IncreaseLevel", &SaveManager::IncreaseLevel);
}

}  // namespace tb
