/*
 * Plays the game in short runs over one persistent folder and checks what the save manager leaves
 * in memory, in the preferences, in the two save files, on screen and in the log. A second start()
 * in a test stands for the next launch, so what it sees must have come from disk. Each start
 * replaces the engine, so managers and records are fetched again after it. Failures are made
 * either with real files and folders in the way or by swapping single file operations for the
 * length of a scope. Log lines pile up across runs until a test clears them, which is how silence
 * over several starts is checked.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <tuple>

#include "level/GameManager.h"
#include "platform/io/FileOps.h"
#include "platform/services/AdvertService.h"
#include "platform/services/LocalAdverts.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "progress/SaveFixture.h"
#include "records/TextContainer.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// Scene 0 as far as the save manager is concerned: the placed manager and a coin and a level text.
constexpr const char* kMenuWithTexts = R"([
  {"template": "templates/services/save_manager.json", "name": "SaveManager"},
  {"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}], "children": [
    {"name": "CurrentCoinText", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "-"}]},
    {"name": "LevelText", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "-"}]}]}
])";

// A file that cannot be opened reads as an empty string, so two missing files compare equal; tests
// that depend on a file being there check that separately.
std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SaveManagerTest : public tbtest::SaveFixture {
  protected:
    // Swaps the objects without going through a numbered scene load. Errors in the objects are
    // reported under the name "test scene".
    void scene(const char* objects) {
        engine->replaceScene([&] {
            for (auto& o : json::parse(objects)) instantiateJson(*engine, o, "test scene");
        });
    }
    // Begins with a new engine, so preferences set just before the call are seen only because they
    // reached the folder. The one frame lets the manager fill in the texts before a test reads
    // them.
    SaveManager& startWithTexts() {
        newRun();
        scene(kMenuWithTexts);
        engine->frame(1 / 60.0f);
        return manager();
    }
    // The path must lead to an object with a Text, as neither lookup is checked.
    std::string shown(const char* path) { return engine->findByPath(path)->getComponent<Text>()->text; }
    std::string coinText() { return shown("Canvas/CurrentCoinText"); }
    // Replaces the preferences file with `text`, as another program might write it.
    bool writeStore(const std::string& text) {
        // The running engine goes first, so it cannot write its own values over the new text.
        // Afterwards there is no engine: a test has to start a run before it touches prefs(),
        // records or the manager.
        engine.reset();
        std::ofstream out(folder / "preferences.json", std::ios::trunc);
        out << text;
        return bool(out);
    }
    std::string levelText() { return shown("Canvas/LevelText"); }
    // A run that leaves the gun bought and the effects volume at 0.25 on disk, with a balance of 42,
    // level 3 unlocked and the given data version stored.
    void playedBefore(float storedVersion) {
        // The version is set after start(), because a first start stores 0.1 itself. Coins and
        // level go straight to the preferences, so this run's manager does not show them; the next
        // start does. The stored level counts from 0, hence 2 for level 3.
        SaveManager& save = start();
        deprecated().AddBoughtItem(entry("gun", 1500));
        updated().AddBoughtItem(entry("gun", 1500));
        settings().sfx = 0.25f;
        save.Save();
        prefs().setInt("Coin", 42);
        prefs().setInt("Level", 2);
        prefs().setFloat("Version", storedVersion);
        ASSERT_TRUE(logged.empty()) << logged[0];
    }
};

TEST_F(SaveManagerTest, AFirstStartOwnsTheDefaultsAtLevelOneWithNoCoinsAndWritesBothFiles) {
    // Makes sure the folder is the manager's own doing and not left over from the fixture.
    ASSERT_FALSE(fs::exists(folder));
    SaveManager& save = start();
    EXPECT_EQ(save.currentCoinamount, 0);
    EXPECT_EQ(save.currentLevel, 1);
    EXPECT_EQ(owned(updated().boughtitems), defaults());
    EXPECT_EQ(owned(deprecated().boughtitems), defaults());
    EXPECT_TRUE(fs::is_regular_file(progressFile()));
    EXPECT_TRUE(fs::is_regular_file(settingsFile()));
    // The fallback of -1 tells a missing key apart from a stored version.
    EXPECT_EQ(prefs().getFloat("Version", -1), 0.1f);
    EXPECT_TRUE(logged.empty()) << logged[0];

    // A level reached from here continues with the placed manager's player template.
    engine->scenes.loadScene(2);
    engine->frame(1 / 60.0f);
    ASSERT_EQ(GameManager::gameManager(*engine)->saveManager.get(), &save);
    EXPECT_EQ(save.playerTemplate, TemplateRef{"templates/player.json"});
}

TEST_F(SaveManagerTest,
       OnlyTheExactStoredVersionLoadsTheFilesAndAnyOtherResetsTheItemsButKeepsCoinsAndLevel) {
    // Floats near 0.1 lie about 7.5e-9 apart, so this literal is the very next value above 0.1f.
    // The assertion guards against it rounding to 0.1f, which would turn the case into a second
    // exact match.
    const float justAbove = 0.10000001f;
    ASSERT_NE(justAbove, 0.1f);
    struct Case {
        float stored;
        bool loads;
    };
    for (Case c : {Case{0.1f, true}, Case{justAbove, false}, Case{0.09999999f, false}, Case{1, false}}) {
        SCOPED_TRACE(c.stored);
        // With the folder gone, the start inside playedBefore is a first start again and nothing
        // carries over from the previous case.
        fs::remove_all(folder);
        playedBefore(c.stored);

        SaveManager& save = start();
        EXPECT_EQ(save.currentCoinamount, 42);
        EXPECT_EQ(save.currentLevel, 3);
        // Whatever version was found, the start leaves the current one behind, so the second start
        // below takes the loading path in all four cases.
        EXPECT_EQ(prefs().getFloat("Version"), 0.1f);
        Owned withGun = defaults();
        withGun.emplace_back("records/items/gun.json", item("gun").totalAmount);
        EXPECT_EQ(owned(updated().boughtitems), c.loads ? withGun : defaults());
        EXPECT_EQ(owned(deprecated().boughtitems), c.loads ? withGun : defaults());
        // A reset start does not read the settings file: the record's own values overwrite it.
        EXPECT_EQ(settings().sfx, c.loads ? 0.25f : 1.0f);
        // Shows that the first start also wrote its result: after a reset the gun must not come
        // back from the old progress file, nor the volume of 0.25 from the old settings file.
        start();
        EXPECT_EQ(settings().sfx, c.loads ? 0.25f : 1.0f) << "what the next start reads";
        EXPECT_EQ(owned(updated().boughtitems), c.loads ? withGun : defaults());
        EXPECT_TRUE(logged.empty()) << logged[0];
    }
}

TEST_F(SaveManagerTest,
       CoinAndLevelTextsFollowEveryChangeAndTheStoreKeepsTheUnclampedBalanceThatReadsBackAsNoCoins) {
    // This run only serves to store the two values. No version is stored with them, so the run
    // that follows resets the items yet must keep 10 coins and stored level 4, shown as 5.
    newRun();
    prefs().setInt("Coin", 10);
    prefs().setInt("Level", 4);
    SaveManager& save = startWithTexts();
    EXPECT_EQ(coinText(), "10");
    EXPECT_EQ(levelText(), "5");

    struct Step {
        const char* what;
        std::function<void()> run;
        const char* coinText;
        int stored, current;
    };
    // The steps build on each other: 10 + 5 = 15, then 15 - 20 stores -5 but shows 0, then 0 + 3 =
    // 3, then GetCoins adds 5 for 8, then 8 - 8 = 0. Reordering them changes the expected numbers.
    const Step steps[] = {
        {"SaveCoins(5)", [&] { save.SaveCoins(5); }, "15", 15, 15},
        {"DecreaseCoins past the balance", [&] { save.DecreaseCoins(20); }, "0", -5, 0},
        // A debt reads back as no coins: what is added counts from 0.
        {"SaveCoins onto a negative balance", [&] { save.SaveCoins(3); }, "3", 3, 3},
        {"GetCoins", [&] { save.GetCoins(); }, "8", 8, 8},
        {"DecreaseCoins of a price", [&] { save.DecreaseCoins(8); }, "0", 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_EQ(coinText(), s.coinText);
        // The fallback 99 matches no step, so a key that was never written cannot pass as a stored
        // 0.
        EXPECT_EQ(prefs().getInt("Coin", 99), s.stored);
        EXPECT_EQ(save.currentCoinamount, s.current);
    }

    // The level is 5 here, so one increase reaches the top and stores 5, the index of level 6. The
    // second increase must change neither the text nor the store.
    ASSERT_EQ(save.maxLevel, 6);
    save.IncreaseLevel();
    EXPECT_EQ(levelText(), "6(MAX)");
    EXPECT_EQ(prefs().getInt("Level", 99), 5);
    save.IncreaseLevel();  // at the top already
    EXPECT_EQ(save.currentLevel, 6);
    EXPECT_EQ(levelText(), "6(MAX)");
    EXPECT_EQ(prefs().getInt("Level", 99), 5);
}

TEST_F(SaveManagerTest, EachActiveSceneChangeRebindsTheTextsAndAMissingCoinTextSkipsTheLevelText) {
    SaveManager& save = startWithTexts();
    save.SaveCoins(7);
    // Raised by hand because scene() only swaps objects; the manager looks its texts up again when
    // this event arrives. The two empty scenes are mere arguments.
    auto sceneChanged = [&] { engine->scenes.activeSceneChanged.invoke({Scene{}, Scene{}}); };

    // Only a level text: it is not looked up, and the old coin text went with its scene.
    scene(
        R"([{"name": "LevelText", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "-"}]}])");
    sceneChanged();
    EXPECT_EQ(shown("LevelText"), "-");
    EXPECT_FALSE(save.pricetext);
    save.SaveCoins(1);  // with no text to show it on
    EXPECT_EQ(save.currentCoinamount, 8);

    scene(kMenuWithTexts);  // the placed manager it brings is a duplicate and goes
    sceneChanged();
    // 7 + 1: the coin added while there was no text was counted all the same, and the new text
    // catches up on rebinding.
    EXPECT_EQ(coinText(), "8");
    EXPECT_EQ(levelText(), "1");
    EXPECT_EQ(save.pricetext.get(), engine->findByPath("Canvas/CurrentCoinText")->getComponent<Text>());
}

TEST_F(SaveManagerTest, ResetForgetsTheStoredValuesOnlyAndTheNextStartIsAFirstStart) {
    SaveManager& save = start();
    save.SaveCoins(30);
    save.IncreaseLevel();
    deprecated().AddBoughtItem(entry("gun"));
    updated().AddBoughtItem(entry("gun"));
    save.Save();
    // Taken after the save with the gun in it. The same bytes serve twice: Reset must leave them
    // alone, and the next start must replace them.
    const std::string progress = bytesOf(progressFile());

    save.Reset();
    // The running game keeps its values; only the three stored keys go. The three items are the
    // blade, the knives and the gun.
    EXPECT_EQ(save.currentCoinamount, 30);
    EXPECT_EQ(save.currentLevel, 2);
    EXPECT_EQ(updated().boughtitems.size(), 3u);
    for (const char* key : {"Coin", "Level", "Version"}) EXPECT_FALSE(prefs().hasKey(key)) << key;
    EXPECT_EQ(bytesOf(progressFile()), progress) << "the files stay as they were";
    EXPECT_TRUE(fs::is_regular_file(settingsFile()));

    SaveManager& next = start();
    EXPECT_EQ(next.currentCoinamount, 0);
    EXPECT_EQ(next.currentLevel, 1);
    EXPECT_EQ(owned(updated().boughtitems), defaults());
    EXPECT_NE(bytesOf(progressFile()), progress) << "the first start overwrote the progress file";
    // The start before this one stored the version again, so this one reads the files, and the
    // defaults it finds prove that the gun is gone from disk too.
    start();
    EXPECT_EQ(owned(updated().boughtitems), defaults()) << "what the start after reads";
}

TEST_F(SaveManagerTest, TheRewardedAdvertRestoresTheTimeScaleAndIsShownOnlyWhenItsPlacementIsReady) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool shown;
    };
    const Case cases[] = {
        {"test mode, initialised at creation", [] {}, true},
        {"service never initialised", [&] { setAdverts(*engine, std::make_unique<LocalAdverts>(*engine)); },
         false},
        {"live mode, which has nothing to show offline",
         [&] { adverts(*engine).initialize("tetherblade", false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveManager& save = start();
        // Has to come after start(), since it changes the advert service of the engine that
        // start() has just made.
        c.prepare();
        engine->time.timeScale = 0;
        // Starts as the opposite of the expected answer, so a call that never sets its argument
        // fails the case.
        bool adShown = !c.shown;
        save.ShowRewardedAd(adShown);
        EXPECT_EQ(adShown, c.shown);
        // The scale goes from 0 back to 1 even in the cases where no advert appears; otherwise a
        // refused advert would leave the game frozen.
        EXPECT_EQ(float(engine->time.timeScale), 1.0f);
        EXPECT_EQ(engine->findByName(LocalAdverts::kOverlayName) != nullptr, c.shown);
    }
    // While the advert runs the placement is not ready again; the call reports so.
    SaveManager& save = start();
    // Both flags again begin with the wrong answer, so each call has to write its own.
    bool first = false, second = true;
    save.ShowRewardedAd(first);
    save.ShowRewardedAd(second);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

TEST_F(SaveManagerTest, ADuplicateFromALaterSceneDestroysItselfWithoutTouchingTheProgress) {
    SaveManager& first = start();
    updated().AddBoughtItem(entry("gun"));  // bought, not saved yet: a second load would drop it
    prefs().setInt("Coin", 9);
    engine->scenes.loadScene(0);
    engine->frame(1 / 60.0f);
    EXPECT_EQ(SaveManager::instance(*engine).get(), &first);
    int managers = 0;
    // Objects already marked destroyed may still be in the list, so they are left out of the
    // count.
    for (auto& go : engine->objects()) managers += !go->destroyed() && go->getComponent<SaveManager>();
    EXPECT_EQ(managers, 1);
    // The unsaved gun is the witness: had the duplicate loaded the files, only the two default
    // items would remain.
    EXPECT_EQ(updated().boughtitems.size(), 3u);
    ASSERT_TRUE(first.startUpCanvas);
    EXPECT_TRUE(first.startUpCanvas->gameObject().activeInHierarchy()) << "kept across the load";
}

TEST_F(SaveManagerTest, AFailedSaveOrLoadIsLoggedOnceNamingTheFileAndTheGameGoesOn) {
    // A progress file in a folder the game never creates.
    {
        SaveManager& save = start();
        // Set on the live manager, because the same name in scene data would be a load error. The
        // save then fails for want of the folder "missing".
        save.savedatapath = "missing/player.data";
        save.Save();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("missing/player.data"), std::string::npos) << logged[0];
        save.SaveCoins(2);
        // Extra frames show that the failure is neither retried nor logged again as the game runs
        // on.
        for (int i = 0; i < 10; ++i) engine->frame(1 / 60.0f);
        EXPECT_EQ(save.currentCoinamount, 2);
        EXPECT_EQ(logged.size(), 1u);
    }
    // A persistent folder that cannot be made (a file stands where it belongs), at a first start.
    {
        logged.clear();
        fs::create_directories(root);
        // The temporary stream closes at the end of the statement, leaving an ordinary file at the
        // path that the next line hands over as the persistent folder.
        std::ofstream(root / "blocked") << "x";
        newRun(root / "blocked");
        engine->scenes.loadScene(0);
        for (int i = 0; i < 10; ++i) engine->frame(1 / 60.0f);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("player.data"), std::string::npos) << logged[0];
        EXPECT_EQ(manager().currentLevel, 1);
    }
    // The defaults cannot be written at a first start (a folder stands where the progress file
    // belongs): the data version is not stored, so the next start sets them up again.
    {
        logged.clear();
        fs::remove_all(folder);
        // A folder bearing the progress file's name cannot be replaced by a file, so the write
        // fails although the persistent folder itself works and the preferences can still be
        // stored.
        fs::create_directories(folder / "blocked.data");
        newRun();
        // No frame is run before the checks: the manager sets up the defaults, and logs the
        // failure, while it is being created.
        scene(R"([{"template": "templates/services/save_manager.json", "name": "SaveManager",
                   "overrides": {".": {"SaveManager": {"savedatapath": "blocked.data"}}}}])");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("blocked.data"), std::string::npos) << logged[0];
        EXPECT_FALSE(prefs().hasKey("Version"));
        // The placed manager without overrides uses its ordinary file name, which can be written.
        // Finding no version, it sets up the defaults again, stores 0.1 this time and adds no log
        // line.
        start();
        EXPECT_EQ(prefs().getFloat("Version"), 0.1f);
        EXPECT_EQ(logged.size(), 1u);
    }
}

// Two kinds of damage are tried: bytes that are no container at all, and a well-formed container
// whose JSON has a number where the owned list belongs. The second gets through unpacking and
// fails only when the record is read, and must end the same way.
TEST_F(SaveManagerTest, ADamagedSaveFileIsSetAsideAndItsLastGoodCopyLoadsElseItStartsAfresh) {
    struct Case {
        const char* what;
        bool progress;      // the progress file is damaged, else the settings file
        std::string bytes;  // what the damaged file holds
        bool lastGood;      // its last good copy is whole, else damaged the same way
    } cases[] = {
        {"progress file not a container", true, "not a save", true},
        {"progress text not a save", true, packTextContainer(R"({"boughtitems": 5})", "test"), true},
        {"settings file not a container", false, "not a save", true},
        {"progress file and its copy not containers", true, "not a save", false},
        {"progress texts not a save", true, packTextContainer(R"({"boughtitems": 5})", "test"), false},
        {"settings file and its copy not containers", false, "not a save", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        logged.clear();
        playedBefore(0.1f);
        Owned withGun = defaults();
        withGun.emplace_back("records/items/gun.json", item("gun").totalAmount);
        const fs::path damaged = c.progress ? progressFile() : settingsFile();
        // The undamaged bytes are kept so that the restored file can be compared with them
        // exactly.
        const std::string good = bytesOf(damaged);
        std::ofstream(damaged, std::ios::binary | std::ios::trunc) << c.bytes;
        // The copy sits beside the file with ".last" added to its name. Spoiling it as well leaves
        // nothing to fall back on.
        if (!c.lastGood)
            std::ofstream(damaged.string() + ".last", std::ios::binary | std::ios::trunc) << c.bytes;

        SaveManager& save = startWithTexts();
        // One line when the copy steps in, two when the copy turns out damaged as well and the
        // record starts afresh.
        ASSERT_EQ(logged.size(), c.lastGood ? 1u : 2u);
        EXPECT_NE(logged[0].find(damaged.string() + ".bad.1"), std::string::npos) << logged[0];
        EXPECT_EQ(bytesOf(damaged.string() + ".bad.1"), c.bytes);
        if (c.lastGood) {
            // The copy took the damaged file's place: nothing was lost.
            EXPECT_NE(logged[0].find("last good copy"), std::string::npos) << logged[0];
            EXPECT_EQ(bytesOf(damaged), good);
            EXPECT_EQ(owned(updated().boughtitems), withGun);
            EXPECT_EQ(owned(deprecated().boughtitems), withGun);
            EXPECT_EQ(settings().sfx, 0.25f);
        } else {
            // The damaged file starts as at a first start; the other one loads as it was.
            EXPECT_NE(logged[1].find("started afresh"), std::string::npos) << logged[1];
            // The damaged copy is set aside too, under the next free number, so .bad.1 holds the
            // file and .bad.2 its copy.
            EXPECT_EQ(bytesOf(damaged.string() + ".bad.2"), c.bytes);
            EXPECT_EQ(owned(updated().boughtitems), c.progress ? defaults() : withGun);
            EXPECT_EQ(owned(deprecated().boughtitems), c.progress ? defaults() : withGun);
            // Damage to one file must not cost the other: with the progress file lost the volume
            // is still 0.25, and with the settings file lost it falls back to the record's 1.0.
            EXPECT_EQ(settings().sfx, c.progress ? 0.25f : 1.0f);
        }
        // Coins and level live in the preferences, and the start goes on to the texts.
        EXPECT_EQ(save.currentCoinamount, 42);
        EXPECT_EQ(coinText(), "42");
        EXPECT_EQ(levelText(), "3");

        // Both files were written anew: the next start reads them without a word.
        const size_t before = logged.size();
        start();
        // Only a progress file that was damaged together with its copy costs the gun; in the other
        // cases it is still owned at this later start.
        EXPECT_EQ(owned(updated().boughtitems), c.progress && !c.lastGood ? defaults() : withGun);
        EXPECT_EQ(settings().sfx, c.progress || c.lastGood ? 0.25f : 1.0f);
        EXPECT_EQ(logged.size(), before);
    }
}

TEST_F(SaveManagerTest, ADamagedFileThatCannotBeSetAsideStaysAndTheGameGoesOnWithoutTheGun) {
    playedBefore(0.1f);
    std::ofstream(progressFile(), std::ios::binary | std::ios::trunc) << "not a save";
    FileOps ops = FileOps::posix();
    // The capture is taken before the assignment, so it holds the real rename and the lambda does
    // not call itself. Only targets with ".bad" in the path are refused; the renames that finish
    // an ordinary write still work.
    ops.rename = [posix = ops.rename](const char* from, const char* to) {
        if (std::string_view(to).find(".bad") != std::string_view::npos) {
            errno = EACCES;
            return -1;
        }
        return posix(from, to);
    };
    // Stays in force to the end of the test, and is put in after playedBefore so that the earlier
    // run saves normally.
    ScopedFileOps noSettingAside(ops);
    start();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("progress not loaded: " + progressFile().string()), std::string::npos)
        << logged[0];
    // The start must not save its defaults over a file it could neither read nor move, or those
    // bytes would be lost.
    EXPECT_EQ(bytesOf(progressFile()), "not a save");
    EXPECT_FALSE(fs::exists(progressFile().string() + ".bad.1"));
    // What stays in memory owns no more than a first start.
    EXPECT_EQ(owned(updated().boughtitems),
              (Owned{{"records/items/blade.json", 0}, {"records/items/knives.json", 3}}));
}

TEST_F(SaveManagerTest, StoredValuesReadBackWithinTheirRanges) {
    struct Case {
        const char* what;
        std::function<void()> store;  // written before the start, as another program might
        int coins, level;
        float senstivity;
    } cases[] = {
        {"a debt", [&] { prefs().setInt("Coin", -5); }, 0, 1, 10},
        {"one past the 32-bit range",
         [&] { ASSERT_TRUE(writeStore(R"({"Coin": 2147483648, "Version": 0.1})")); },
         std::numeric_limits<int>::max(), 1, 10},
        {"2^40 coins", [&] { ASSERT_TRUE(writeStore(R"({"Coin": 1099511627776, "Version": 0.1})")); },
         std::numeric_limits<int>::max(), 1, 10},
        {"a level past the last", [&] { prefs().setInt("Level", 98); }, 0, 6, 10},
        {"a level below the first", [&] { prefs().setInt("Level", -7); }, 0, 1, 10},
        {"a turn far past the slider", [&] { settings().senstivity = 1e6f, manager().Save(); }, 0, 1, 30},
        {"a turn below the slider", [&] { settings().senstivity = -3, manager().Save(); }, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        // Creates the folder and gives the store functions a live engine, with its records and
        // manager, to work on.
        start();
        // With this version the next start reads the files. A reset start would skip the settings
        // file, and the two slider cases would test nothing. The cases that replace the whole
        // preferences file bring their own version for the same reason.
        prefs().setFloat("Version", 0.1f);
        c.store();
        // Needed before anything else is touched, as writeStore leaves no engine. Values out of
        // range land on the nearest limit: stored level 98 becomes 6 and -7 becomes 1, a turn of
        // 1e6 becomes 30 and -3 becomes 1, and coins beyond 32 bits become the largest int.
        SaveManager& save = start();
        EXPECT_EQ(save.currentCoinamount, c.coins);
        EXPECT_EQ(save.currentLevel, c.level);
        EXPECT_EQ(settings().senstivity, c.senstivity);
    }
}

TEST_F(SaveManagerTest, WhatCouldNotBeStoredIsReportedAndShownOnceAndTheFilesStayAsTheyWere) {
    struct Case {
        const char* what;
        bool openFails;  // else every write fails
        int error;
    } cases[] = {{"a full disk", false, ENOSPC}, {"a read-only folder", true, EROFS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        logged.clear();
        playedBefore(0.1f);
        // Keyed by name because a folder is listed in no fixed order. Comparing whole maps also
        // catches a file that was added, such as a temporary one left behind.
        std::map<std::string, std::string> before;
        for (auto& e : fs::directory_iterator(folder)) before[e.path().filename()] = bytesOf(e.path());
        SaveManager& save = start();
        logged.clear();
        FileOps ops = FileOps::posix();
        // Follows the POSIX convention of -1 with errno set, which is where the reason in the
        // reported message comes from.
        auto fail = [e = c.error] {
            errno = e;
            return -1;
        };
        if (c.openFails)
            ops.open = [fail](const char*, int, mode_t) { return fail(); };
        else
            ops.write = [fail](int, const void*, size_t) -> ssize_t { return fail(); };
        {
            ScopedFileOps seam(ops);
            // Each call is checked at once, as the next failure replaces the message of the one
            // before.
            save.GetCoins();
            EXPECT_NE(save.lastFailure().find("coins not saved: "), std::string::npos) << save.lastFailure();
            save.IncreaseLevel();
            EXPECT_NE(save.lastFailure().find("level not saved: "), std::string::npos) << save.lastFailure();
            save.Save();
            EXPECT_NE(save.lastFailure().find("progress not saved: " + folder.string()), std::string::npos)
                << save.lastFailure();
            EXPECT_NE(save.lastFailure().find(std::strerror(c.error)), std::string::npos)
                << save.lastFailure();
        }
        // One line for each of the three calls, Save included, though it covers more than one
        // file.
        EXPECT_EQ(logged.size(), 3u);
        // One message on screen for the three failures, up for three real seconds even while paused.
        GameObject* notice = engine->findByPath("SaveManager/SaveNoticeCanvas");
        ASSERT_TRUE(notice);
        // With the scale at 0 the message can only run out on real time. 170 frames are about 2.83
        // seconds, still up; 20 more make about 3.17, gone.
        engine->time.timeScale = 0;
        for (int i = 0; i < 170; ++i) engine->frame(1 / 60.0f);
        EXPECT_TRUE(notice->activeSelf());
        for (int i = 0; i < 20; ++i) engine->frame(1 / 60.0f);
        EXPECT_FALSE(notice->activeSelf());

        std::map<std::string, std::string> after;
        for (auto& e : fs::directory_iterator(folder)) after[e.path().filename()] = bytesOf(e.path());
        EXPECT_EQ(after, before);
    }
}

TEST_F(SaveManagerTest, TheShippedOwnedListsAreWhatAFirstStartOwns) {
    // Entries as (item, uses of a stackable weapon, price, level, bought).
    using Entry = std::tuple<std::string, int, int, int, bool>;
    // The count of a weapon that does not stack is entered as 0, so a difference there does not
    // fail the comparison. Plain values are copied out, which lets a list outlive the engine it
    // came from.
    auto entries = [](const std::vector<StoreItem>& list) {
        std::vector<Entry> out;
        for (const StoreItem& e : list) {
            const bool stackable = e.item && e.item->stackableType == StackableType::Stackable;
            out.emplace_back(e.item ? e.item->key : "(none)", stackable ? e.stackableAmount : 0, e.price,
                             e.requiredLevel, e.bought);
        }
        return out;
    };
    // No scene is loaded, so no manager has touched the records and they hold just what the data
    // ships. Both lists must be taken before start() replaces this engine.
    newRun();
    const std::vector<Entry> shippedUpdated = entries(updated().boughtitems);
    const std::vector<Entry> shippedDeprecated = entries(deprecated().boughtitems);
    start();
    EXPECT_EQ(shippedUpdated, entries(updated().boughtitems));
    EXPECT_EQ(shippedDeprecated, entries(deprecated().boughtitems));
}

TEST_F(SaveManagerTest, TheStartUpScreenIsUpAtCreationHoldsTwoSecondsThenFadesAndHides) {
    newRun();
    engine->scenes.loadScene(0);
    CanvasGroup* screen = manager().startUpCanvas.get();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->gameObject().activeInHierarchy()) << "before the first frame";
    EXPECT_EQ(screen->alpha, 1.0f);

    const float dt = 1 / 60.0f;
    float alphaAt2_4 = -1, lowest = 1, previous = 1;
    int frame = 0;
    // The limit of 300 frames, five seconds, ends the loop if the screen never hides.
    for (; screen->gameObject().activeInHierarchy() && frame < 300; ++frame) {
        engine->frame(dt);
        const float t = (frame + 1) * dt;
        // Leaving here skips the increment, so frame still names the frame that hid the screen,
        // and its alpha is not sampled. Hiding at 2.8 seconds means index 167, as 168 / 60 = 2.8.
        if (!screen->gameObject().activeInHierarchy()) break;
        // Stops a little more than one frame short of two seconds, so rounding in the summed frame
        // times cannot fail the check.
        if (t < 1.98f) {
            ASSERT_EQ(screen->alpha, 1.0f) << t;
        }
        EXPECT_LE(screen->alpha, previous) << t;
        previous = screen->alpha;
        lowest = std::min(lowest, screen->alpha);
        // Half a frame either way picks the single sample nearest 2.4 seconds. If none were taken,
        // the initial -1 would fail the check below.
        if (std::abs(t - 2.4f) < dt / 2) alphaAt2_4 = screen->alpha;
    }
    const float hiddenAt = (frame + 1) * dt;
    EXPECT_NEAR(hiddenAt, 2.8f, 0.06f);
    // Halfway at 2.4 seconds, 0.4 into the fade, fits an even fade of 0.8 seconds that ends at
    // 2.8.
    EXPECT_NEAR(alphaAt2_4, 0.5f, 0.05f);
    EXPECT_GT(lowest, 0.0f) << "hidden before it reaches 0";
}

TEST_F(SaveManagerTest, AManagerMadeByItsAccessorWorksQuietlyWithoutRecordsOrInterface) {
    newRun();
    engine->scenes.loadScene(2);  // a level on its own, as level tests run it
    for (int i = 0; i < 5; ++i) engine->frame(1 / 60.0f);
    SaveManager& save = manager();
    EXPECT_EQ(save.gameObject().name, "SaveManager");
    // Without records there is nothing to write or read: both calls must pass without a log line
    // and without creating a progress file.
    save.Save();
    save.Load();
    save.SaveCoins(4);
    save.IncreaseLevel();
    engine->scenes.loadScene(3);
    for (int i = 0; i < 5; ++i) engine->frame(1 / 60.0f);
    // The same manager is still there after the change of level and has kept its coins.
    EXPECT_EQ(save.currentCoinamount, 4);
    EXPECT_FALSE(fs::exists(progressFile()));
    EXPECT_TRUE(logged.empty()) << logged[0];
}

TEST_F(SaveManagerTest, QuittingEmptiesBothOwnedListsInMemoryAndWritesNothing) {
    start();
    const std::string progress = bytesOf(progressFile()), config = bytesOf(settingsFile());
    // The lists are emptied in memory only. A save after that point would overwrite the player's
    // progress with nothing, so both files are compared byte for byte with their state before
    // quitting.
    engine->quit();
    EXPECT_TRUE(updated().boughtitems.empty());
    EXPECT_TRUE(deprecated().boughtitems.empty());
    EXPECT_EQ(bytesOf(progressFile()), progress);
    EXPECT_EQ(bytesOf(settingsFile()), config);
}

}  // namespace
}  // namespace tb
