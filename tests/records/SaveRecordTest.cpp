// The two save records and the settings record against real files in a temporary folder, with
// the game's shared records loaded from data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress/SaveFilesFixture.h"
#include "records/SaveFileError.h"

namespace {

using namespace tbtest;
using tb::SaveFileError;
using tb::StoreItem;

// Maps a save class to the key of its data record. The primary template is only declared, so
// adding a class to Twins without a specialisation here fails to compile once rec() is used.
template <class T>
struct Key;
template <>
struct Key<tb::UpdatedSaveSystem> {
    static constexpr const char* value = "records/saves/updated.json";
};
template <>
struct Key<tb::DeprecatedSaveSystem> {
    static constexpr const char* value = "records/saves/deprecated.json";
};

// Both twins run every case: they share their steps but are separate classes.
template <class T>
class SaveRecord : public SaveFilesFixture {
  protected:
    // Looks the record up on each call instead of keeping a pointer, so the tests can call it
    // again after newRun().
    T& rec() { return record<T>(Key<T>::value); }
};

// Gives the typed suites readable names in place of gtest's default index. Any type other than
// UpdatedSaveSystem is labelled Deprecated, so a third twin would need its own branch.
class TwinNames {
  public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, tb::UpdatedSaveSystem> ? "Updated" : "Deprecated";
    }
};
using Twins = ::testing::Types<tb::UpdatedSaveSystem, tb::DeprecatedSaveSystem>;
TYPED_TEST_SUITE(SaveRecord, Twins, TwinNames);

// A flat picture of one StoreItem, with the item replaced by its key. Whole lists can then be
// compared with one ==, and entries from different runs compare by content, not by pointer.
struct Owned {
    std::string item;
    int stackableAmount, price, requiredLevel;
    bool bought;
    friend bool operator==(const Owned&, const Owned&) = default;
};

// An entry without an item gets an empty key here, so a lost reference shows as a mismatch and not
// as a null dereference.
template <class R>
std::vector<Owned> ownedOf(const R& r) {
    std::vector<Owned> out;
    for (const StoreItem& e : r.boughtitems)
        out.push_back({e.item ? e.item->key : "", e.stackableAmount, e.price, e.requiredLevel, e.bought});
    return out;
}

// Compares the whole text, so a renamed, added or reordered key fails even if loading would still
// accept it.
TYPED_TEST(SaveRecord, SaveWritesBothFilesWithTheirKeysInOrder) {
    auto& r = this->rec();
    r.boughtitems = {this->entry("blade", 0, 0), this->entry("knives", 4, 400)};
    // Level 3 and not bought differ from what entry() sets up, as the blade's 1 and true show, so
    // both fields are seen to be written from the entry.
    r.boughtitems[1].requiredLevel = 3;
    r.boughtitems[1].bought = false;
    this->settings().senstivity = 12.5f;
    // The save file holds the enum as its number, 120, whereas designer data spells it by name.
    this->settings().targetFps = tb::TargetFps::FPS120;
    r.Save(this->progressPath(), this->settingsPath());

    EXPECT_EQ(
        this->textOf(this->progressPath()),
        R"({"settingsPreset":{"key":"records/settings.json"},"boughtitems":[)"
        R"({"item":{"key":"records/items/blade.json"},"stackableAmount":0,"price":0,"requiredLevel":1,"bought":true},)"
        R"({"item":{"key":"records/items/knives.json"},"stackableAmount":4,"price":400,"requiredLevel":3,"bought":false}]})");
    EXPECT_EQ(this->textOf(this->settingsPath()),
              R"({"senstivity":12.5,"targetFps":120,"renderScale":0.5,"shadowDistance":50,)"
              R"("usePostProcessing":true,"textureQuality":0,"music":1,"sfx":1,"hints":true})");
}

// An empty list has to be written as [] and not left out: a missing key keeps the field in memory,
// so the old entries would survive the load.
TYPED_TEST(SaveRecord, AnEmptyOwnedListRoundTrips) {
    auto& r = this->rec();
    r.boughtitems.clear();
    r.Save(this->progressPath(), this->settingsPath());
    EXPECT_NE(this->textOf(this->progressPath()).find(R"("boughtitems":[])"), std::string::npos);
    // Puts something in the list for the load to remove; without it an untouched list would pass.
    r.boughtitems = {this->entry("gun")};
    r.Load(this->progressPath(), this->settingsPath());
    EXPECT_TRUE(r.boughtitems.empty());
}

TYPED_TEST(SaveRecord, ALaterRunReadsTheSameEntriesSettingsAndStackCounts) {
    {
        auto& r = this->rec();
        // The two stored counts test opposite rules: the knives' 14 must reach the live count, and
        // the gun's 0 must not.
        r.boughtitems = {this->entry("gun", 0, 1500), this->entry("knives", 14, 400)};  // 14: above maxAmount
        this->settings().music = 0.25f;
        this->settings().targetFps = tb::TargetFps::FPS30;
        r.Save(this->progressPath(), this->settingsPath());
    }
    // The reference from the block above is out of scope by now, and every record used below is
    // fetched afresh.
    this->newRun();
    auto& r = this->rec();
    // Emptied so that the entries checked below can come only from the file.
    r.boughtitems.clear();
    // Taken before the load, so the check at the end compares the gun with its own earlier count
    // and needs no fixed number from the data.
    const int gunCount = this->item("gun")->totalAmount;
    r.Load(this->progressPath(), this->settingsPath());

    EXPECT_EQ(ownedOf(r), (std::vector<Owned>{{"records/items/gun.json", 0, 1500, 1, true},
                                              {"records/items/knives.json", 14, 400, 1, true}}));
    // The references are this run's shared records, not copies of them.
    EXPECT_EQ(r.boughtitems[0].item, this->item("gun"));
    EXPECT_EQ(r.boughtitems[1].item, this->item("knives"));
    // The saved settings reference has to resolve to the very record that settings() returns; a
    // separate copy would let the two drift apart.
    EXPECT_EQ(r.settingsPreset.get(), &this->settings());
    EXPECT_EQ(this->settings().music, 0.25f);
    EXPECT_EQ(this->settings().targetFps, tb::TargetFps::FPS30);
    // Stack counts are restored unclamped; non-stackable weapons keep theirs.
    EXPECT_EQ(this->item("knives")->totalAmount, 14);
    EXPECT_EQ(this->item("gun")->totalAmount, gunCount);
}

// Buying either appends a new entry or updates the one already there. An owned stack grows by one
// but stays within the maximum, so 4 becomes 5, and both 10 and 14 end at 10. This is stricter
// than IncreaseStackAmount alone, which lets the entry's stored count pass the maximum.
TYPED_TEST(SaveRecord, AddBoughtItemKeepsOneEntryPerWeapon) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> owned;  // weapon, stored uses
        std::string bought;
        int liveCount;   // the weapon's totalAmount when bought
        int givenCount;  // the given entry's own stackableAmount, never used
        std::vector<std::pair<std::string, int>> after;
    };
    // Where a weapon is new, the live count and the given count differ, 7 against 2 and 10 against
    // 3, so the expected number shows which one was taken.
    const Case cases[] = {
        {"a new stackable weapon takes its live count",
         {{"blade", 0}},
         "knives",
         7,
         2,
         {{"blade", 0}, {"knives", 7}}},
        {"a stackable weapon again: one use more", {{"knives", 4}}, "knives", 4, 0, {{"knives", 5}}},
        {"a stackable weapon at its maximum stays there",
         {{"knives", 10}},
         "knives",
         10,
         0,
         {{"knives", 10}}},
        {"a stack above its maximum drops to it", {{"knives", 14}}, "knives", 10, 0, {{"knives", 10}}},
        {"a non-stackable weapon again changes nothing",
         {{"gun", 0}, {"blade", 0}},
         "gun",
         10,
         3,
         {{"gun", 0}, {"blade", 0}}},
        {"a new non-stackable weapon goes last", {{"knives", 4}}, "gun", 10, 3, {{"knives", 4}, {"gun", 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& r = this->rec();
        r.boughtitems.clear();
        for (auto& [name, n] : c.owned) r.boughtitems.push_back(this->entry(name, n, 100));
        // The item is a shared record that keeps its count from row to row, so each row sets it
        // before buying.
        this->item(c.bought)->totalAmount = c.liveCount;
        // Price 700 and level 4 differ from the owned entries' 100 and 1, which tells a fresh
        // entry from a kept one below.
        StoreItem given = this->entry(c.bought, c.givenCount, 700);
        given.requiredLevel = 4;
        r.AddBoughtItem(given);
        given.price = 1;  // the record holds its own copy

        std::vector<std::pair<std::string, int>> after;
        for (const StoreItem& e : r.boughtitems) after.push_back({e.item->key, e.stackableAmount});
        std::vector<std::pair<std::string, int>> want;
        for (auto& [name, n] : c.after) want.push_back({"records/items/" + name + ".json", n});
        EXPECT_EQ(after, want);
        // A first purchase copies price, level and owned flag; an owned entry keeps its own.
        const bool added = c.owned.size() < c.after.size();
        // A new entry goes to the back. In the rows that buy an owned weapon, that weapon is
        // listed first, so index 0 is the entry to look at; keep this order when adding rows.
        const StoreItem& e = added ? r.boughtitems.back() : r.boughtitems[0];
        EXPECT_EQ(e.price, added ? 700 : 100);
        EXPECT_EQ(e.requiredLevel, added ? 4 : 1);
        EXPECT_TRUE(e.bought);
    }
}

// Loading changes only what the text names. That lets a file with fewer or more keys than the
// record load without an error.
TYPED_TEST(SaveRecord, KeysTheTextLacksKeepTheirFieldsAndUnknownKeysAreIgnored) {
    auto& r = this->rec();
    r.boughtitems = {this->entry("blade")};
    this->settings().senstivity = 20;
    this->settings().music = 0.5f;
    this->writeText(this->settingsPath(), R"({"music":0.75,"brightness":3})");

    // With no boughtitems and no settingsPreset, the owned list and the settings reference stay,
    // yet the settings file is still read.
    this->writeText(this->progressPath(), R"({"coins":99})");
    r.Load(this->progressPath(), this->settingsPath());
    // The 0, 1000, 1 and true are what entry() gave the blade, not values from the file.
    EXPECT_EQ(ownedOf(r), (std::vector<Owned>{{"records/items/blade.json", 0, 1000, 1, true}}));
    EXPECT_EQ(r.settingsPreset.get(), &this->settings());
    EXPECT_EQ(this->settings().music, 0.75f);
    EXPECT_EQ(this->settings().senstivity, 20.0f);

    // An entry's missing keys are those of a new entry.
    this->writeText(
        this->progressPath(),
        R"({"boughtitems":[{"item":{"key":"records/items/gun.json","type":"Item"},"price":5,"colour":1}]})");
    // This time the list is named, so it is replaced as a whole: the blade goes and is not merged
    // with the gun.
    r.Load(this->progressPath(), this->settingsPath());
    // Level 1 and not bought are a new StoreItem's own values. Had the old first entry been filled
    // in again, bought would still be true from the blade.
    EXPECT_EQ(ownedOf(r), (std::vector<Owned>{{"records/items/gun.json", 0, 5, 1, false}}));
}

// The progress file alone decides. When it is absent, Load acts as a save of both files, even if a
// settings file exists.
TYPED_TEST(SaveRecord, WithoutAProgressFileLoadWritesBothFilesFromMemory) {
    auto& r = this->rec();
    r.boughtitems = {this->entry("knives", 6)};
    // An existing settings file that disagrees with memory, 0.1 against 0.7; the load must
    // overwrite it.
    this->writeText(this->settingsPath(), R"({"music":0.1})");
    this->settings().music = 0.7f;
    // Kept different from the entry's 6, so that a restored count would be noticed.
    this->item("knives")->totalAmount = 2;
    r.Load(this->progressPath(), this->settingsPath());

    EXPECT_EQ(this->settings().music, 0.7f);  // the settings file was not read
    EXPECT_NE(this->textOf(this->settingsPath()).find(R"("music":0.7)"), std::string::npos);
    EXPECT_NE(this->textOf(this->progressPath()).find(R"("stackableAmount":6)"), std::string::npos);
    EXPECT_EQ(this->item("knives")->totalAmount, 2);  // a save restores no counts
}

// Load has to check the entire text before it touches the record, the settings reference or any
// live count.
TYPED_TEST(SaveRecord, ADamagedProgressFileThrowsAndChangesNothing) {
    // Each text starts with a good entry, so a reader that applied values as it went would show.
    const std::string good =
        R"({"settingsPreset":null,"boughtitems":[{"item":{"key":"records/items/knives.json"},"stackableAmount":9},)";
    struct Case {
        const char* what;
        std::string text;
        std::string at;  // JSON path named in the message
    };
    // The good text ends in a comma with the array still open, so most rows add a second entry and
    // close it, which puts the fault at index 1. Used alone it is simply cut off there. 4294967296
    // is 2 to the power 32, which would turn into 0 if cut down to 32 bits.
    const std::vector<Case> cases = {
        {"not JSON", good, "/boughtitems/1"},
        {"not an object", "[1]", "/"},
        {"list not an array", R"({"boughtitems":{}})", "/boughtitems"},
        {"entry not an object", good + "3]}", "/boughtitems/1"},
        {"price not an integer", good + R"({"price":"cheap"}]})", "/boughtitems/1/price"},
        {"count beyond 32 bits", good + R"({"stackableAmount":4294967296}]})",
         "/boughtitems/1/stackableAmount"},
        {"count with a fraction", good + R"({"stackableAmount":2.5}]})", "/boughtitems/1/stackableAmount"},
        {"bought not a bool", good + R"({"bought":1}]})", "/boughtitems/1/bought"},
        {"item as a bare key", good + R"({"item":"records/items/gun.json"}]})", "/boughtitems/1/item"},
        {"reference without a key", good + R"({"item":{"path":"x"}}]})", "/boughtitems/1/item"},
        {"no such record", good + R"({"item":{"key":"records/items/laser.json"}}]})",
         "/boughtitems/1/item/key"},
        {"a record of another type", good + R"({"item":{"key":"records/settings.json"}}]})",
         "/boughtitems/1/item"},
        {"a key outside the data", good + R"({"item":{"key":"/etc/passwd"}}]})", "/boughtitems/1/item/key"},
        {"a key climbing out", good + R"({"item":{"key":"../data/records/items/gun.json"}}]})",
         "/boughtitems/1/item/key"},
        {"a key given twice", good + R"({"price":1,"price":2}]})", "/boughtitems/1"},
        {"settings reference to an item",
         R"({"boughtitems":[],"settingsPreset":{"key":"records/items/gun.json"}})", "/settingsPreset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& r = this->rec();
        r.boughtitems = {this->entry("blade"), this->entry("knives", 2)};
        // Three different knives counts are in play: 2 in the entry, 3 live and 9 in the file.
        // Whichever is found after the load tells where it came from.
        this->item("knives")->totalAmount = 3;
        this->writeText(this->progressPath(), c.text);
        try {
            r.Load(this->progressPath(), this->settingsPath());
            // Records the failure without leaving the test, so the checks on the record's state
            // still run for this row.
            ADD_FAILURE() << "loaded";
        } catch (const SaveFileError& e) {
            EXPECT_EQ(e.file, this->progressPath());
            // The path is matched by its beginning, so a longer path below it passes too.
            EXPECT_NE(std::string(e.what()).find(this->progressPath() + ": " + c.at), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(ownedOf(r), (std::vector<Owned>{{"records/items/blade.json", 0, 1000, 1, true},
                                                  {"records/items/knives.json", 2, 1000, 1, true}}));
        EXPECT_EQ(r.settingsPreset.get(), &this->settings());
        EXPECT_EQ(this->item("knives")->totalAmount, 3);  // no counts restored
    }

    // A cut-off file is refused the same way.
    auto& r = this->rec();
    // Half of a genuinely saved file is used here, written back as raw bytes in place of the whole
    // one.
    this->rec().Save(this->progressPath(), this->settingsPath());
    std::string bytes = fileBytes(this->progressPath());
    putBytes(this->progressPath(), bytes.substr(0, bytes.size() / 2));
    // Cleared after saving, so any entry read from the intact half would show up in the list.
    r.boughtitems.clear();
    EXPECT_THROW(r.Load(this->progressPath(), this->settingsPath()), SaveFileError);
    EXPECT_TRUE(r.boughtitems.empty());
}

// The settings record is one class with no twin, so these tests are plain and run once.
class SettingsFile : public SaveFilesFixture {};

// As with progress, a missing file makes Load save what is in memory instead of failing or
// resetting it.
TEST_F(SettingsFile, WithoutAFileLoadWritesTheValuesInMemory) {
    settings().shadowDistance = 12;
    settings().Load(settingsPath());
    EXPECT_EQ(settings().shadowDistance, 12.0f);
    EXPECT_NE(textOf(settingsPath()).find(R"("shadowDistance":12)"), std::string::npos);
}

// 0.1, 1/3 and 1e-7 have no exact binary form, so exact equality afterwards needs enough digits in
// the text to rebuild the same float. The 0 and false check that such values are written and not
// taken for absent.
TEST_F(SettingsFile, EveryFieldRoundTripsThroughALaterRun) {
    auto& s = settings();
    s.senstivity = 0.1f;
    s.targetFps = tb::TargetFps::FPS200;
    s.renderScale = 1.0f / 3;
    s.shadowDistance = 0;
    s.usePostProcessing = false;
    s.textureQuality = 3;
    s.music = 0.3f;
    s.sfx = 1e-7f;
    s.Save(settingsPath());
    // From here on the record is fetched again through settings(), and s is not used any more.
    newRun();
    settings().Load(settingsPath());
    const auto& t = settings();
    EXPECT_EQ(t.senstivity, 0.1f);
    EXPECT_EQ(t.targetFps, tb::TargetFps::FPS200);
    EXPECT_EQ(t.renderScale, 1.0f / 3);
    EXPECT_EQ(t.shadowDistance, 0.0f);
    EXPECT_FALSE(t.usePostProcessing);
    EXPECT_EQ(t.textureQuality, 3);
    EXPECT_EQ(t.music, 0.3f);
    EXPECT_EQ(t.sfx, 1e-7f);
}

// Nearly every text puts a valid senstivity or music before the bad value, so a reader that
// applied fields as it went would leave 3 or 0 behind.
TEST_F(SettingsFile, ADamagedFileThrowsAndChangesNothing) {
    struct Case {
        const char* what;
        std::string text;
        std::string at;
    };
    // 90 is no TargetFps value, and a name is the designer form, which save files do not accept.
    // 1e300 fits a double but is far above a float's limit of about 3.4e38.
    const std::vector<Case> cases = {
        {"a frame rate not on the list", R"({"senstivity":3,"targetFps":90})", "/targetFps"},
        {"a frame rate by name", R"({"senstivity":3,"targetFps":"FPS60"})", "/targetFps"},
        {"sensitivity not a number", R"({"music":0,"senstivity":"high"})", "/senstivity"},
        {"post-processing as a number", R"({"music":0,"usePostProcessing":1})", "/usePostProcessing"},
        {"texture detail with a fraction", R"({"music":0,"textureQuality":1.5})", "/textureQuality"},
        {"a volume beyond a float", R"({"music":0,"sfx":1e300})", "/sfx"},
        {"not an object", R"("music")", "/"},
        {"cut off", R"({"music":0,"sfx":)", "/sfx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(settingsPath(), c.text);
        try {
            settings().Load(settingsPath());
            ADD_FAILURE() << "loaded";
        } catch (const SaveFileError& e) {
            EXPECT_NE(std::string(e.what()).find(settingsPath() + ": " + c.at), std::string::npos)
                << e.what();
        }
        // These are the starting values. The record is not reset between rows, so a value that
        // leaked in one row would also fail the later ones.
        EXPECT_EQ(settings().senstivity, 10.0f);
        EXPECT_EQ(settings().music, 1.0f);
        EXPECT_EQ(settings().targetFps, tb::TargetFps::FPS60);
    }
}

TEST_F(SettingsFile, AFileThatCannotBeWrittenOrReadThrowsNamingIt) {
    // The parent folder does not exist, and Save must report that rather than create it.
    const std::string nowhere = (dir / "no_such_folder" / "playerConfig.data").string();
    try {
        settings().Save(nowhere);
        ADD_FAILURE() << "saved";
    } catch (const SaveFileError& e) {
        EXPECT_EQ(e.file, nowhere);
    }
    // A folder under the file's name exists but cannot be read as a file. Load must tell this from
    // a missing file, which it would answer by saving.
    fs::create_directories(dir / "folder.data");
    EXPECT_THROW(settings().Load((dir / "folder.data").string()), SaveFileError);
    EXPECT_TRUE(fs::is_directory(dir / "folder.data"));  // not replaced by a save
}

}  // namespace
