#include "progress/SaveManager.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"
#include "platform/io/PersistentData.h"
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
constexpr double kNoticeSeconds = 3;            // real seconds a failed save's message stays up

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

// The stored balance as the game reads it back: a debt left by a price taken off is no coins.
int storedCoins(const Preferences& store) { return std::max(store.getInt(kCoinKey), 0); }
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
    // What was stored is held to what the game can show: no debt, no level past the last one.
    currentCoinamount = storedCoins(store);
    // A manager without a last level (one made by its accessor) has no top to hold to.
    const int64_t top = maxLevel >= 1 ? maxLevel : std::numeric_limits<int>::max();
    currentLevel = int(std::clamp<int64_t>(int64_t(store.getInt(kLevelKey)) + 1, 1, top));

    if (store.startedAfresh()) {
        // The store was lost to damage, not a first start: save files that still read are kept.
        if (load()) store.setFloat(kVersionKey, version);
    } else if (store.getFloat(kVersionKey) != version) {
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
    // Only the lists in memory are emptied. No save follows, so the files keep the owned items.
    if (deprecatedSaveSystem) deprecatedSaveSystem->boughtitems.clear();
    if (updatedSaveSystem) updatedSaveSystem->boughtitems.clear();
}

void SaveManager::UpdateSaveChange(const Scene&, const Scene&) { bindTexts(); }

void SaveManager::bindTexts() {
    GameObject* coin = engine().findByName(pricetextname);
    // Both text references keep their earlier values on this path, and the level text is not
    // looked up.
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
    // The mark needs an exact match: with maxLevel 10, level 10 shows "10(MAX)", while a larger
    // level from the store shows its bare number.
    if (Text* text = leveltext.get())
        text->text = std::to_string(currentLevel) + (currentLevel == maxLevel ? "(MAX)" : "");
}

// A coroutine spread over many frames: the canvas is held fully visible, faded, then deactivated.
// It ends quietly if the canvas is gone at any step.
Sequence SaveManager::ShowStartUpScreen() {
    CanvasGroup* group = startUpCanvas.get();
    if (!group) co_return;
    group->gameObject().setActive(true);
    group->alpha = 1;
    co_await WaitSeconds{kStartUpHold};
    float t = kStartUpFadeStart;
    do {
        // The canvas can be destroyed during a wait, so the reference is resolved again after each
        // one instead of keeping the old pointer.
        if (!(group = startUpCanvas.get())) co_return;
        // Alpha falls in a straight line with t: at t = 0.4 it is 1 - 0.4 / 0.8 = 0.5.
        group->alpha = glm::mix(1.0f, 0.0f, std::clamp(t / kStartUpFade, 0.0f, 1.0f));
        co_await NextFrame{};
        t += engine().time.deltaTime;
    } while (t < kStartUpFade);
    // The loop ends once t reaches the fade time, without drawing a last step at alpha 0;
    // deactivating the object is what removes the remaining trace.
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
// What one save or load found damaged: the file, and whether its last good copy was put back in
// its place (tried once per file).
struct Damage {
    std::string file;
    bool restored = false;
    std::vector<std::string>* tried = nullptr;  // files whose last good copy was put back already
};

// Sets a damaged file aside and puts its last good copy in its place, once per file. The line to
// log; `damage.file` stays empty when the file could not be set aside.
std::string setAsideDamaged(const SaveFileError& e, Damage& damage) {
    std::string why;
    const std::optional<std::string> aside = setAside(e.file, &why);
    if (!aside) return std::string(e.what()) + "; it could not be set aside (" + why + ") and is left as it is";
    damage.file = e.file;
    const bool triedBefore = std::find(damage.tried->begin(), damage.tried->end(), e.file) != damage.tried->end();
    if (!triedBefore) {
        damage.tried->push_back(e.file);
        std::optional<std::string> last = readFile(lastGoodPathOf(e.file));
        if (last && writeFileAtomic(e.file, *last)) {
            damage.restored = true;
            return std::string(e.what()) + "; set aside as " + *aside + " and its last good copy put in its place";
        }
    }
    return std::string(e.what()) + "; set aside as " + *aside + " and started afresh";
}

// Runs one save or load of both records in the platform's persistent folder (made first when it
// is not there yet: a load without a file writes one). A failure ends it and is returned, naming
// the file; the game goes on with what is in memory. With `damage`, a file that holds no usable
// save is set aside as NAME.bad.N instead (logged here), and its last good copy, when it reads,
// takes its place.
template <class Op>
std::string guarded(Engine& engine, const char* what, const std::string& progress, Op&& op,
                    Damage* damage = nullptr) {
    const std::string failed = std::string("progress not ") + what + ": ";
    std::string why;
    if (!persistentData(engine).createFolder(&why)) return failed + progress + ": " + why;
    try {
        op();
        return {};
    } catch (const SaveFileError& e) {
        if (!e.damaged || !damage) return failed + e.what();
        const std::string line = setAsideDamaged(e, *damage);
        if (damage->file.empty()) return failed + line;
        logLine(engine, (damage->restored ? std::string() : failed) + line);
        return failed + e.what();
    } catch (const std::exception& e) {
        return failed + progress + ": " + e.what();
    }
}
}  // namespace

void SaveManager::reportFailure(const std::string& what) {
    lastFailure_ = what;
    logLine(engine(), what);
    if (!saveNotice || noticeShowing_) return;
    noticeShowing_ = true;
    startSequence(ShowSaveNotice());
}

Sequence SaveManager::ShowSaveNotice() {
    if (CanvasGroup* group = saveNotice.get()) group->gameObject().setActive(true);
    // Real time: a save that fails while the game is paused must not hold the message up.
    for (double until = engine().time.unscaledTime + kNoticeSeconds; engine().time.unscaledTime < until;)
        co_await NextFrame{};
    if (CanvasGroup* group = saveNotice.get()) group->gameObject().setActive(false);
    noticeShowing_ = false;
}

bool SaveManager::save() {
    const std::string progress = progressPath(), settings = settingsPath();
    const std::string failure = guarded(engine(), "saved", progress, [&] {
        if (deprecatedSaveSystem) deprecatedSaveSystem->Save(progress, settings);
        if (updatedSaveSystem) updatedSaveSystem->Save(progress, settings);
    });
    if (!failure.empty()) reportFailure(failure);
    return failure.empty();
}

bool SaveManager::load() {
    const std::string progress = progressPath(), settings = settingsPath();
    // A damaged file is set aside and the load runs again: once with its last good copy in its
    // place, and once more afresh when that copy was damaged too.
    std::vector<std::string> tried;
    for (int pass = 0;; ++pass) {
        Damage damage;
        damage.tried = &tried;
        const std::string failure = guarded(
            engine(), "loaded", progress,
            [&] {
                if (deprecatedSaveSystem) deprecatedSaveSystem->Load(progress, settings);
                if (updatedSaveSystem) updatedSaveSystem->Load(progress, settings);
            },
            pass < 4 ? &damage : nullptr);  // two tries for each file
        if (failure.empty()) return true;
        if (damage.file.empty()) {
            reportFailure(failure);
            return false;
        }
        // The owned items start as at a first start; the settings file, when it was the damaged
        // one, is written from the record on the next pass, which then reads the progress file.
        if (damage.file == progress && !damage.restored) return updateChanges();
    }
}

bool SaveManager::updateChanges() {
    // The lists are emptied first because AddBoughtItem adds a use to a stackable item already
    // owned, which would raise its count instead of restoring the default.
    if (deprecatedSaveSystem) deprecatedSaveSystem->boughtitems.clear();
    if (updatedSaveSystem) updatedSaveSystem->boughtitems.clear();
    for (const StoreItem& entry : defaultitems) {
        if (deprecatedSaveSystem) deprecatedSaveSystem->AddBoughtItem(entry);
        if (updatedSaveSystem) updatedSaveSystem->AddBoughtItem(entry);
    }
    return save();
}

// These void forms are the ones registered as methods; they drop the result, so a failure shows
// only in the log.
void SaveManager::Save() { save(); }
void SaveManager::Load() { load(); }
void SaveManager::UpdateChanges() { updateChanges(); }

// ---------------------------------------------------------------- coins and levels

bool SaveManager::stored(bool written, const char* what) {
    if (!written) reportFailure(std::string(what) + " not saved: " + preferences(engine()).lastError());
    return written;
}

void SaveManager::SaveCoins(int extraCoin) {
    Preferences& store = preferences(engine());
    stored(store.setInt(kCoinKey, saturate(int64_t(storedCoins(store)) + extraCoin)), "coins");
    currentCoinamount = storedCoins(store);
    showCoins();
}

void SaveManager::DecreaseCoins(int coinAmount) {
    Preferences& store = preferences(engine());
    stored(store.setInt(kCoinKey, saturate(int64_t(storedCoins(store)) - coinAmount)), "coins");
    currentCoinamount = storedCoins(store);
    showCoins();
}

void SaveManager::IncreaseLevel() {
    currentLevel = int(std::clamp<int64_t>(int64_t(currentLevel) + 1, 0, std::max(maxLevel, 0)));
    stored(preferences(engine()).setInt(kLevelKey, currentLevel - 1), "level");
    showLevel();
}

void SaveManager::GetCoins() { SaveCoins(5); }

void SaveManager::Reset() { stored(preferences(engine()).deleteAll(), "reset"); }

void SaveManager::ShowRewardedAd(bool& adShown) {
    adShown = false;
    // Set before the readiness test, so the time scale returns to 1 even when no advert is shown.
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
    t.field("saveNotice", &SaveManager::saveNotice);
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
