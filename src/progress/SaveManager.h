#pragma once
// The player's progress for the whole run: the coin balance and the highest unlocked level in the
// preferences store ("Coin", "Level", and "Version", the data version that last set up the owned
// items), the owned items and settings through the two save records and their files, the coin
// and level texts of the scene showing, the start-up screen and the rewarded advert. Placed in
// the first scene with its editor values; one instance, kept across scene loads, and a later
// duplicate destroys itself.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Ref.h"
#include "platform/data/Record.h"
#include "records/StoreItem.h"

namespace tb {

class Engine;
class CanvasGroup;
class DeprecatedSaveSystem;
class Text;
class UpdatedSaveSystem;
struct Scene;

class SaveManager : public Component {
  public:
    static Ref<SaveManager>& instance(Engine& engine);  // the engine's registered one
    // Get-or-create: makes a "SaveManager" object when no live instance is registered. One made
    // so has only the defaults: no records, no default items, no start-up screen.
    static SaveManager* saveManager(Engine& engine);

    Ref<Text> pricetext;                                        // coin text of the current scene
    Ref<Text> leveltext;                                        // level text of the current scene
    int currentCoinamount = 0;                                  // stored balance as last read (a debt reads as 0)
    int currentLevel = 0;                                       // highest unlocked level, counted from 1
    float version = 0.1f;                                       // data version of this build
    int maxLevel = 0;                                           // number of the last level
    std::string savedatapath = "G:/player.data";                // progress file, under the persistent folder
    std::string savesettingsdatapath = "G:/playerConfig.data";  // settings file, under the persistent folder
    std::string pricetextname = "CurrentCoinText";              // object carrying the coin text
    std::string leveltextname = "LevelText";                    // object carrying the level text
    RecordRef<DeprecatedSaveSystem> deprecatedSaveSystem;
    RecordRef<UpdatedSaveSystem> updatedSaveSystem;
    std::vector<StoreItem> defaultitems;          // owned at the first start of a version
    TemplateRef playerTemplate;                   // a continued level creates the player from it
    std::string playStoreID;                      // game identifier for the advertising service
    std::string rewardvideoID = "rewardedVideo";  // placement of the rewarded video advert
    bool adTestMode = true;
    Ref<CanvasGroup> startUpCanvas;  // covers the first seconds after launch
    Ref<CanvasGroup> saveNotice;     // shown a few seconds when something could not be saved

    // Adds a signed amount to the stored balance and shows it.
    void SaveCoins(int extraCoin);
    // Takes a price off the stored balance; the stored value may go below 0, the shown one does not.
    void DecreaseCoins(int coinAmount);
    // Unlocks the next level, up to maxLevel, stores it and shows it.
    void IncreaseLevel();
    // Both records write the progress and settings files.
    void Save();
    // Both records read the progress and settings files.
    void Load();
    // Owned items back to defaultitems, then saved.
    void UpdateChanges();
    // Sets the time scale to 1 and shows the rewarded advert when its placement is ready;
    // adShown tells whether it was. Returns at once.
    void ShowRewardedAd(bool& adShown);
    // Developer commands.
    void GetCoins();
    void Reset();
    // Active-scene-changed handler: re-binds the coin and level texts. Both scenes are ignored.
    void UpdateSaveChange(const Scene& current, const Scene& next);

    // The last thing that could not be stored (logged and shown), empty when none since the
    // last clearFailure().
    const std::string& lastFailure() const { return lastFailure_; }
    void clearFailure() { lastFailure_.clear(); }

    void onCreate() override;
    void onSceneStart() override;
    void onApplicationQuit() override;
    void onDestroy() override;

  private:
    std::string progressPath() const;
    std::string settingsPath() const;
    bool save();
    bool load();
    bool updateChanges();
    // The coin text, then the level text, of the active scene; an absent coin text ends it.
    void bindTexts();
    void showCoins();
    void showLevel();
    Sequence ShowStartUpScreen();
    Sequence ShowSaveNotice();
    // Logs what could not be stored, keeps it as lastFailure() and shows the notice once.
    void reportFailure(const std::string& what);
    // `written`, after reporting the store's error for `what` when it is false.
    bool stored(bool written, const char* what);

    Subscription sceneChanged_;
    std::string lastFailure_;
    bool noticeShowing_ = false;
};

}  // namespace tb
