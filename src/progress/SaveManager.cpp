#include "progress/SaveManager.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"
#include "platform/io/FileOps.h"
#include "platform/io/Storage.h"
#include "platform/services/AdvertService.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "records/DeprecatedSaveSystem.h"
#include "records/SaveFileError.h"
#include "records/UpdatedSaveSystem.h"

namespace tb {

namespace {
constexpr const char* kCoinKey = "Coin";
constexpr const char* kLevelKey = "Level";      // holds currentLevel - 1, so a missing key unlocks level 1
constexpr const char* kVersionKey = "Version";  // the data version that last set up the owned items
constexpr float kStartUpHold = 2;               // seconds of game time the start-up screen stays fully up
constexpr float kStartUpFade = 0.8f;            // seconds of game time it takes to fade
constexpr float kStartUpFadeStart = 0.01f;

// A save file name from data names a file directly inside the persistent folder, so no name can
// reach a file elsewhere.
std::string saveFileNameProblem(const std::string& name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return "\"" + name +
               "\" is not a file name inside the persistent folder (no folder, separator or \"..\")";
    return "";
}

// A sum or difference of 32-bit balances, held at the ends of the range instead of wrapping.
int saturate(int64_t v) {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

Ref<SaveManager>& SaveManager::instance(Engine& engine) { return serviceSlot<SaveManager>(engine); }

SaveManager* SaveManager::saveManager(Engine& engine) {
    return serviceInstance<SaveManager>(engine, "SaveManager");
}

void SaveManager::onCreate() {
    if (!registerLongLivedService(*this)) return;
    if (startUpCanvas) startSequence(ShowStartUpScreen());
    adverts(engine()).initialize(playStoreID, adTestMode);

    Preferences& store = preferences(engine());
    currentCoinamount = store.getInt(kCoinKey);
    // A stored level at the top of the integer range cannot count one further.
    currentLevel = saturate(int64_t(store.getInt(kLevelKey)) + 1);

    if (store.getFloat(kVersionKey) != version) {
        // Stored only once the defaults are on disk, so a start that could not write them tries again.
        if (updateChanges()) store.setFloat(kVersionKey, version);
    } else if (!load()) {
        return;
    }
    bindTexts();
}

void SaveManager::onSceneStart() {
    if (instance(engine()).get() != this || sceneChanged_.active()) return;
    sceneChanged_ = engine().scenes.activeSceneChanged.subscribe(
        *this,
        [this](const std::pair<Scene, Scene>& change) { UpdateSaveChange(change.first, change.second); });
}

void SaveManager::onDestroy() { sceneChanged_.reset(); }

void SaveManager::onApplicationQuit() {
    if (deprecatedSaveSystem) deprecatedSaveSystem->boughtitems.clear();
    if (updatedSaveSystem) updatedSaveSystem->boughtitems.clear();
}

void SaveManager::UpdateSaveChange(const Scene&, const Scene&) { bindTexts(); }

void SaveManager::bindTexts() {
    GameObject* coin = engine().findByName(pricetextname);
    if (!coin) return;
    pricetext = coin->getComponent<Text>();
    showCoins();
    GameObject* level = engine().findByName(leveltextname);
    if (!level) return;
    leveltext = level->getComponent<Text>();
    showLevel();
}

void SaveManager::showCoins() {
    if (Text* text = pricetext.get()) text->text = std::to_string(currentCoinamount);
}

void SaveManager::showLevel() {
    if (Text* text = leveltext.get())
        text->text = std::to_string(currentLevel) + (currentLevel == maxLevel ? "(MAX)" : "");
}

Sequence SaveManager::ShowStartUpScreen() {
    CanvasGroup* group = startUpCanvas.get();
    if (!group) co_return;
    group->gameObject().setActive(true);
    group->alpha = 1;
    co_await WaitSeconds{kStartUpHold};
    float t = kStartUpFadeStart;
    do {
        if (!(group = startUpCanvas.get())) co_return;
        group->alpha = glm::mix(1.0f, 0.0f, std::clamp(t / kStartUpFade, 0.0f, 1.0f));
        co_await NextFrame{};
        t += engine().time.deltaTime;
    } while (t < kStartUpFade);
    if ((group = startUpCanvas.get())) group->gameObject().setActive(false);
}

// ---------------------------------------------------------------- files

std::string SaveManager::progressPath() const {
    return persistentData(engine()).folder() + "/" + savedatapath;
}

std::string SaveManager::settingsPath() const {
    return persistentData(engine()).folder() + "/" + savesettingsdatapath;
}

namespace {
// Runs one save or load of both records in the platform's persistent folder (made first when it
// is not there yet: a load without a file writes one). A failure ends it, is logged once naming
// the file, and the game goes on with what is in memory. With `damaged`, a file that holds no
// usable save is set aside as NAME.bad instead, and its path is given there.
template <class Op>
bool guarded(Engine& engine, const char* what, const std::string& progress, Op&& op,
             std::string* damaged = nullptr) {
    const std::string failed = std::string("progress not ") + what + ": ";
    std::string why;
    if (!persistentData(engine).createFolder(&why)) {
        logLine(engine, failed + progress + ": " + why);
        return false;
    }
    try {
        op();
        return true;
    } catch (const SaveFileError& e) {
        const std::string aside = e.file + ".bad";
        if (e.damaged && damaged && fileOps().rename(e.file.c_str(), aside.c_str()) == 0) {
            logLine(engine, failed + e.what() + "; set aside as " + aside + " and started afresh");
            *damaged = e.file;
        } else {
            logLine(engine, failed + e.what());
        }
    } catch (const std::exception& e) {
        logLine(engine, failed + progress + ": " + e.what());
    }
    return false;
}
}  // namespace

bool SaveManager::save() {
    const std::string progress = progressPath(), settings = settingsPath();
    return guarded(engine(), "saved", progress, [&] {
        if (deprecatedSaveSystem) deprecatedSaveSystem->Save(progress, settings);
        if (updatedSaveSystem) updatedSaveSystem->Save(progress, settings);
    });
}

bool SaveManager::load() {
    const std::string progress = progressPath(), settings = settingsPath();
    // A damaged file is set aside and the load runs again, so each file is set aside at most once.
    for (int pass = 0;; ++pass) {
        std::string damaged;
        const bool loaded = guarded(
            engine(), "loaded", progress,
            [&] {
                if (deprecatedSaveSystem) deprecatedSaveSystem->Load(progress, settings);
                if (updatedSaveSystem) updatedSaveSystem->Load(progress, settings);
            },
            pass < 2 ? &damaged : nullptr);
        if (loaded || damaged.empty()) return loaded;
        // The owned items start as at a first start; the settings file, when it was the damaged
        // one, is written from the record on the next pass, which then reads the progress file.
        if (damaged == progress) return updateChanges();
    }
}

bool SaveManager::updateChanges() {
    if (deprecatedSaveSystem) deprecatedSaveSystem->boughtitems.clear();
    if (updatedSaveSystem) updatedSaveSystem->boughtitems.clear();
    for (const StoreItem& entry : defaultitems) {
        if (deprecatedSaveSystem) deprecatedSaveSystem->AddBoughtItem(entry);
        if (updatedSaveSystem) updatedSaveSystem->AddBoughtItem(entry);
    }
    return save();
}

void SaveManager::Save() { save(); }
void SaveManager::Load() { load(); }
void SaveManager::UpdateChanges() { updateChanges(); }

// ---------------------------------------------------------------- coins and levels

void SaveManager::SaveCoins(int extraCoin) {
    Preferences& store = preferences(engine());
    store.setInt(kCoinKey, saturate(int64_t(store.getInt(kCoinKey)) + extraCoin));
    currentCoinamount = store.getInt(kCoinKey);
    showCoins();
}

void SaveManager::DecreaseCoins(int coinAmount) {
    Preferences& store = preferences(engine());
    store.setInt(kCoinKey, saturate(int64_t(store.getInt(kCoinKey)) - coinAmount));
    currentCoinamount = std::max(store.getInt(kCoinKey), 0);
    showCoins();
}

void SaveManager::IncreaseLevel() {
    currentLevel = int(std::clamp<int64_t>(int64_t(currentLevel) + 1, 0, std::max(maxLevel, 0)));
    preferences(engine()).setInt(kLevelKey, currentLevel - 1);
    showLevel();
}

void SaveManager::GetCoins() { SaveCoins(5); }

void SaveManager::Reset() { preferences(engine()).deleteAll(); }

void SaveManager::ShowRewardedAd(bool& adShown) {
    adShown = false;
    engine().time.timeScale = 1;
    AdvertService& ads = adverts(engine());
    if (!ads.isReady(rewardvideoID)) return;
    ads.show(rewardvideoID);
    adShown = true;
}

TB_REGISTER(SaveManager) {
    t.property<Ref<SaveManager>>(
        "instance", [](const SaveManager& self) { return SaveManager::instance(self.engine()); }, nullptr);
    t.field("pricetext", &SaveManager::pricetext);
    t.field("leveltext", &SaveManager::leveltext);
    t.field("currentCoinamount", &SaveManager::currentCoinamount);
    t.field("currentLevel", &SaveManager::currentLevel);
    t.field("version", &SaveManager::version);
    t.field("maxLevel", &SaveManager::maxLevel);
    t.field("savedatapath", &SaveManager::savedatapath).validated(saveFileNameProblem);
    t.field("savesettingsdatapath", &SaveManager::savesettingsdatapath).validated(saveFileNameProblem);
    t.field("pricetextname", &SaveManager::pricetextname);
    t.field("leveltextname", &SaveManager::leveltextname);
    t.field("deprecatedSaveSystem", &SaveManager::deprecatedSaveSystem);
    t.field("updatedSaveSystem", &SaveManager::updatedSaveSystem);
    t.field("defaultitems", &SaveManager::defaultitems);
    t.field("playerTemplate", &SaveManager::playerTemplate);
    t.field("playStoreID", &SaveManager::playStoreID);
    t.field("rewardvideoID", &SaveManager::rewardvideoID);
    t.field("adTestMode", &SaveManager::adTestMode);
    t.field("startUpCanvas", &SaveManager::startUpCanvas);
    t.method("SaveCoins", &SaveManager::SaveCoins);
    t.method("DecreaseCoins", &SaveManager::DecreaseCoins);
    t.method("IncreaseLevel", &SaveManager::IncreaseLevel);
    t.method("Save", &SaveManager::Save);
    t.method("Load", &SaveManager::Load);
    t.method("UpdateChanges", &SaveManager::UpdateChanges);
    t.method("GetCoins", &SaveManager::GetCoins);
    t.method("Reset", &SaveManager::Reset);
}

}  // namespace tb
