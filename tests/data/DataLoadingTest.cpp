/*
 * Writes small JSON data folders under the temp directory, loads them into an engine and checks
 * both what is built and what a bad file reports. A few registered test types supply the fields,
 * events and methods that the JSON names. The fixture writes the files, installs the folder and
 * turns a thrown DataError into text, which the table-driven tests search for a file name and a
 * JSON path. An engine caches what it has parsed, so changed text needs a new file name or a fresh
 * engine. The last tests carry the same checks into the sim command and the navigation mesh bake.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/FramesUntil.h"
#include "platform/data/DataLibrary.h"
#include "platform/nav/NavMeshSettings.h"
#include "platform/nav/NavMeshSystem.h"
#include "sim/SimTestSupport.h"

namespace tb {

// Test-only types that use every kind of registered field.
enum class Mood { Calm, Angry };

// The default strength of 1 differs from the 2.5 and 7 in the test files, so a record that was
// made but never filled from its file fails the checks.
class TestRecord : public Record {
  public:
    float strength = 1;
    std::vector<int> counts;
};

// Held by value in Holder's rows, unlike a record, which is shared by pointer. An error inside a
// row carries its index, as in /rows/0/amount.
struct TestRow {
    static constexpr bool tbPlain = true;
    Mood mood = Mood::Calm;
    int amount = 0;
};

// Takes its data through the registered fields. created, seenPeerLabel, added, linked and links
// are not registered, so no file can set them: they only record what the hook and the methods did.
class Holder : public Component {
  public:
    int number = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    vec3 offset{0};
    Color tint;
    LayerMask mask;
    Mood mood = Mood::Calm;
    std::vector<TestRow> rows;
    Ref<GameObject> target;
    Ref<Holder> peer;
    std::shared_ptr<TestRecord> record;
    TemplateRef spawn;
    EventList<> onPoke;
    int poked = 0;
    int created = 0;
    // A copy of the peer's label taken in onCreate. It stays empty if the peer is not bound by
    // then, which is how the tests detect a wrong order.
    std::string seenPeerLabel;
    std::vector<int> added;
    Holder* linked = nullptr;
    // Counts calls apart from the pointer, so a Link that ran with null would still be noticed.
    int links = 0;

    void onCreate() override {
        ++created;
        if (peer) seenPeerLabel = peer->label;  // references are bound before creation steps
    }
    void Poke() { ++poked; }
    void Add(int n) { added.push_back(n); }
    void Link(Holder* h) {
        linked = h;
        ++links;
    }
};

}  // namespace tb

// Ties the text used in data to the enum values. A name not listed here, such as "Sad", is a load
// error and does not fall back to Calm.
TB_ENUM(tb::Mood, {"Calm", tb::Mood::Calm}, {"Angry", tb::Mood::Angry})

namespace tb {

TB_REGISTER(TestRecord) {
    t.field("strength", &TestRecord::strength);
    t.field("counts", &TestRecord::counts);
}
TB_REGISTER(TestRow) {
    t.field("mood", &TestRow::mood);
    t.field("amount", &TestRow::amount);
}
// A component that cannot work without its target and record.
class Needy : public Component {
  public:
    Ref<GameObject> target;
    std::shared_ptr<TestRecord> record;
    int spare = 0;
};
// target and record are marked required, so leaving either out fails the load. spare is not, and
// the first case of the test below loads without it, keeping its 0.
TB_REGISTER(Needy) {
    t.field("target", &Needy::target).required();
    t.field("record", &Needy::record).required();
    t.field("spare", &Needy::spare);
}
// The strings are the keys that scene and template files use, and a key that is not registered is
// an error. The method names are what event bindings and direct calls look up, so renaming one
// here breaks the JSON in the tests.
TB_REGISTER(Holder) {
    t.field("number", &Holder::number);
    t.field("speed", &Holder::speed);
    t.field("flag", &Holder::flag);
    t.field("label", &Holder::label);
    t.field("offset", &Holder::offset);
    t.field("tint", &Holder::tint);
    t.field("mask", &Holder::mask);
    t.field("mood", &Holder::mood);
    t.field("rows", &Holder::rows);
    t.field("target", &Holder::target);
    t.field("peer", &Holder::peer);
    t.field("record", &Holder::record);
    t.field("spawn", &Holder::spawn);
    t.field("onPoke", &Holder::onPoke);
    t.field("poked", &Holder::poked);
    t.method("Poke", &Holder::Poke);
    t.method("Add", &Holder::Add);
    t.method("Link", &Holder::Link);
}

namespace {

namespace fs = std::filesystem;

class DataLoading : public ::testing::Test {
  protected:
    // The process id and the test's name make the folder unique, so tests running side by side do
    // not overwrite or delete each other's files. The name is available because the fixture is
    // constructed while its test is the current one.
    fs::path root =
        fs::temp_directory_path() / ("tb_data_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Engine engine;

    // The folders come first because put does not create them, and the files come before
    // installData, which reads build.json and throws if a scene entry is bad. Build index 0 is
    // a.json and index 1 is b.json.
    void SetUp() override {
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "records");
        fs::create_directories(root / "templates");
        put("build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
        put("records/r.json", R"({"type": "TestRecord", "strength": 2.5, "counts": [1, 2]})");
        // The peer "Inner" is a child of the template itself, so each instance has to bind to its
        // own child. The 30 degree turn is there to tell the template's rotation from one given by
        // the caller.
        put("templates/t.json",
            R"({"name": "Spawned", "rotation": [0, 30, 0], "components": [{"type": "Holder", "peer": "Inner", "label": "outer"}],
            "children": [{"name": "Inner", "components": [{"type": "Holder", "label": "inner"}]}]})");
        // A comes before B but refers to it and to its inactive child C, so references must be
        // able to point forward in the file and at inactive objects. A and B name the same record
        // file to test sharing, and "keep" marks the object that must outlive a scene switch.
        put("scenes/a.json", R"({"objects": [
            {"name": "A", "tag": "Player", "layer": 3, "position": [1, 2, 3], "components": [
              {"type": "Holder", "number": 4, "speed": 1.5, "flag": true, "label": "x", "offset": [1, 0, 0],
               "tint": [1, 0, 0], "mask": [0, 9], "mood": "Angry", "rows": [{"mood": "Angry", "amount": 20}],
               "target": "B/C", "peer": "B", "record": "records/r.json", "spawn": "templates/t.json",
               "onPoke": [{"object": "B", "component": "Holder", "method": "Poke"}]}]},
            {"name": "B", "components": [{"type": "Holder", "label": "b", "record": "records/r.json"}],
             "children": [{"name": "C", "active": false}]},
            {"name": "Kept", "keep": true}]})");
        put("scenes/b.json", R"({"objects": [{"name": "D", "components": [{"type": "Holder"}]}]})");
        installData(engine, root.string());
    }
    void TearDown() override { fs::remove_all(root); }
    // The temporary stream is closed at the end of the statement, so the text is on disk when put
    // returns. The parent folder must exist already, since ofstream creates none.
    void put(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }
    int badFiles = 0;
    // Each case gets its own file name: parsed files are cached per engine.
    std::string loadError(const std::string& sceneText) {
        std::string name = "scenes/bad" + std::to_string(badFiles++) + ".json";
        put(name, sceneText);
        try {
            engine.scenes.loadScenePath(name);
        } catch (const DataError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(DataLoading, ARequiredReferenceLeftOutIsALoadErrorNamingTheFileAndItsPath) {
    struct Case {
        const char* fields;
        const char* error;  // empty: loads
    };
    const Case cases[] = {
        {R"("target": "B", "record": "records/r.json")", ""},
        {R"("record": "records/r.json")",
         "/objects/0/components/0/target: a Needy cannot work without its \"target\""},
        {R"("target": "B")", "/objects/0/components/0/record: a Needy cannot work without its \"record\""},
        {R"("target": null, "record": "records/r.json")", "/objects/0/components/0/target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Read before loadError raises the counter, so this is the name the next call will use.
        // Taken after the call, it would be one too high.
        const std::string file = "scenes/bad" + std::to_string(badFiles) + ".json";
        const std::string error =
            loadError(std::string(R"({"objects": [{"name": "A", "components": [{"type": "Needy", )") +
                      c.fields + R"(}]}, {"name": "B"}]})");
        // An empty expected text marks the one case that must load. The last case shows that an
        // explicit null counts as leaving the reference out.
        if (*c.error == 0) {
            EXPECT_EQ(error, "no error");
        } else {
            EXPECT_NE(error.find(file), std::string::npos) << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST_F(DataLoading, SceneFieldsOfEveryKindLoadAndReferencesBindBeforeCreation) {
    engine.scenes.loadScene(0);
    GameObject* a = engine.findWithTag("Player");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->layer(), 3);
    EXPECT_EQ(a->transform().position(), vec3(1, 2, 3));
    auto* h = a->getComponent<Holder>();
    EXPECT_EQ(h->number, 4);
    EXPECT_EQ(h->speed, 1.5f);
    EXPECT_TRUE(h->flag);
    // The file gives three numbers; the missing alpha becomes 1.
    EXPECT_EQ(h->tint, (Color{1, 0, 0, 1}));
    // The mask is written as layer numbers: [0, 9] gives 1 + 512 = 513.
    EXPECT_EQ(h->mask.bits, (1u << 0) | (1u << 9));
    EXPECT_EQ(h->mood, Mood::Angry);
    ASSERT_EQ(h->rows.size(), 1u);
    EXPECT_EQ(h->rows[0].amount, 20);
    EXPECT_EQ(h->target.get(), engine.findByPath("B/C"));
    // The label was read in A's onCreate although B stands later in the file, so references are
    // bound across the whole scene before creation hooks run.
    EXPECT_EQ(h->seenPeerLabel, "b");
    EXPECT_EQ(h->record->strength, 2.5f);
    // Shared records are one instance for every holder.
    EXPECT_EQ(h->record.get(), engine.findByPath("B")->getComponent<Holder>()->record.get());
    h->onPoke.invoke();
    EXPECT_EQ(engine.findByPath("B")->getComponent<Holder>()->poked, 1);
}

TEST_F(DataLoading, AnEventBindingCanFixTheArgumentOfItsMethod) {
    put("scenes/fixed.json", R"({"objects": [
        {"name": "A", "components": [{"type": "Holder", "onPoke": [
          {"object": "B", "component": "Holder", "method": "Add", "argument": 3},
          {"object": "B", "component": "Holder", "method": "Poke"},
          {"object": "B", "component": "Holder", "method": "Add", "argument": -7}]}]},
        {"name": "B", "components": [{"type": "Holder"}]}]})");
    engine.scenes.loadScenePath("scenes/fixed.json");
    auto* a = engine.findByPath("A")->getComponent<Holder>();
    auto* b = engine.findByPath("B")->getComponent<Holder>();
    // Invoked twice to show that the fixed arguments stay with the binding. One call runs Add(3),
    // Poke and Add(-7) in file order, so two give 3, -7, 3, -7 and two pokes.
    a->onPoke.invoke();
    a->onPoke.invoke();
    EXPECT_EQ(b->added, (std::vector<int>{3, -7, 3, -7}));
    EXPECT_EQ(b->poked, 2);

    // onPoke passes no value of its own. A method with a parameter therefore needs a fixed
    // "argument" of the right type, and a method without one must not be given any; both
    // mismatches are found at load, not at the first invoke.
    struct Case {
        const char* binding;
        const char* expected;
    } cases[] = {
        {R"({"object": "B", "component": "Holder", "method": "Add", "argument": "three"})",
         "/onPoke/0/argument: expected an integer"},
        {R"({"object": "B", "component": "Holder", "method": "Poke", "argument": 1})",
         "/onPoke/0: method Poke takes no argument to fix"},
        {R"({"object": "B", "component": "Holder", "method": "Add"})",
         "/onPoke/0: method Add does not take this event's argument"},
        {R"({"object": "B", "component": "Holder", "method": "Add", "arg": 1})",
         "/onPoke/0: unknown key \"arg\""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.binding);
        std::string error = loadError(
            std::string(R"({"objects": [{"name": "B", "components": [{"type": "Holder", "onPoke": [)") +
            c.binding + "]}]}]}");
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST_F(DataLoading, TemplatesInstantiateWithTheirOwnReferences) {
    engine.scenes.loadScene(0);
    auto* h = engine.findWithTag("Player")->getComponent<Holder>();
    // The position and rotation given here replace the root's own. No frame runs before the checks
    // below, so creation must have finished inside the call.
    GameObject* s = instantiate(engine, h->spawn, {5, 0, 0}, eulerToQuat({0, 90, 0}));
    EXPECT_EQ(s->name, "Spawned");
    EXPECT_EQ(s->transform().position(), vec3(5, 0, 0));
    auto* sh = s->getComponent<Holder>();
    EXPECT_EQ(sh->created, 1);  // created at once
    EXPECT_EQ(sh->seenPeerLabel, "inner");
    // Given only a position, the root keeps the template's own rotation.
    GameObject* own = instantiate(engine, h->spawn, {0, 0, 7});
    EXPECT_EQ(own->transform().position(), vec3(0, 0, 7));
    // A quaternion and its negative are the same rotation, so the size of the dot product is
    // compared with 1 and its sign ignored.
    EXPECT_NEAR(std::abs(glm::dot(own->transform().rotation(), eulerToQuat({0, 30, 0}))), 1, 1e-6f);
    EXPECT_EQ(own->getComponent<Holder>()->created, 1);
}

// Goes through the whole registry of this test program, not just the types above, so a new
// component or record with a field called "type" fails here.
TEST(Registration, NoComponentOrRecordFieldIsNamedLikeTheTypeKey) {
    // In data the "type" key names the component or record, so a field of that name could never be set.
    for (auto& t : Registry::get().all())
        if (t->kind != TypeKind::Plain) {
            EXPECT_EQ(t->field("type"), nullptr) << t->name;
        }
}

TEST_F(DataLoading, SceneLoadKeepsMarkedObjectsAndRaisesTheChangeOnce) {
    engine.scenes.loadScene(0);
    int changes = 0;
    std::string to;
    // Added after the first load, so the count covers the second load alone. The pair holds the
    // old scene first and the new one second.
    engine.scenes.activeSceneChanged.add([&](const std::pair<Scene, Scene>& p) {
        ++changes;
        to = p.second.path;
    });
    // A Ref tests false once its object is destroyed, so the two can be checked after the switch
    // without touching freed memory, as raw pointers would.
    Ref<GameObject> kept(engine.findByPath("Kept")), a(engine.findByPath("A"));
    engine.scenes.loadScene(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(to, "scenes/b.json");
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 1);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(a);
    EXPECT_NE(engine.findByPath("D"), nullptr);
}

TEST_F(DataLoading, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    engine.scenes.loadScene(0);
    auto op = engine.scenes.loadSceneAsync(1);
    op->allowSceneActivation = false;
    ASSERT_TRUE(tbtest::framesUntil(engine, [&] { return op->progress >= 0.9f; }));
    // One more frame after reaching 0.9 shows that the load really waits: progress does not move
    // and the old scene is still there.
    engine.frame(1 / 60.f);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_NE(engine.findByPath("A"), nullptr);
    op->allowSceneActivation = true;
    engine.frame(1 / 60.f);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(engine.findByPath("A"), nullptr);
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 1);
}

TEST_F(DataLoading, AsyncLoadReadsEveryFileTheSceneNamesBeforeTheSwitch) {
    engine.scenes.loadScene(0);
    put("records/far.json", R"({"type": "TestRecord", "strength": 7})");
    // The files form a chain: the scene names outer, outer names inner as a child, and inner names
    // far.json. The reader has to follow each link, since reading the scene file alone would leave
    // the rest for the switch.
    put("templates/outer.json",
        R"({"name": "Outer", "components": [{"type": "Holder", "spawn": "templates/t.json"}],
        "children": [{"template": "templates/inner.json"}]})");
    put("templates/inner.json",
        R"({"name": "Inner", "components": [{"type": "Holder", "record": "records/far.json"}]})");
    put("scenes/c.json", R"({"objects": [{"template": "templates/outer.json"}]})");
    // build.json lists two scenes, so the added one gets index 2.
    engine.scenes.buildList.push_back("scenes/c.json");
    auto op = engine.scenes.loadSceneAsync(2);
    op->allowSceneActivation = false;
    ASSERT_TRUE(tbtest::framesUntil(engine, [&] { return op->progress >= 0.9f; }));
    // Read already: the switch builds from what the reader parsed.
    for (const char* f :
         {"scenes/c.json", "templates/outer.json", "templates/inner.json", "records/far.json"})
        fs::remove(root / f);
    // With the four files deleted, the switch can succeed only from what is already in memory. A
    // file missed by the reader would show up in op->error as one that cannot be opened or found.
    op->allowSceneActivation = true;
    engine.frame(1 / 60.f);
    ASSERT_TRUE(op->isDone);
    EXPECT_EQ(op->error, "");
    GameObject* inner = engine.findByPath("Outer/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getComponent<Holder>()->record->strength, 7);
    EXPECT_EQ(engine.findByPath("A"), nullptr);
}

TEST_F(DataLoading, AFailedAsyncLoadNamesTheFileAndTheRunningSceneStays) {
    struct Case {
        const char* scene;  // text of scenes/c.json, or nullptr for no such file
        const char* expected;
    } cases[] = {
        {nullptr, "/: cannot open file"},
        {R"({"objects": [)", "not valid JSON"},
        {R"({"objects": [{"name": "New"}, {"components": [{"type": "Nope"}]}]})",
         "/objects/1/components/0/type: unknown component type"},
        {R"({"objects": [{"name": "New"}, {"template": "templates/none.json"}]})",
         "/objects/1/template: no template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Engine fresh;  // parsed files are cached per engine
        installData(fresh, root.string());
        fresh.scenes.buildList.push_back("scenes/c.json");
        fresh.scenes.loadScene(0);
        // Clears what the case before left, so the nullptr case really has no file. Removing a
        // file that is not there is not an error.
        fs::remove(root / "scenes/c.json");
        if (c.scene) put("scenes/c.json", c.scene);
        auto op = fresh.scenes.loadSceneAsync(2);
        ASSERT_TRUE(tbtest::framesUntil(fresh, [&] { return op->isDone; }));
        EXPECT_NE(op->error.find("scenes/c.json: "), std::string::npos) << op->error;
        EXPECT_NE(op->error.find(c.expected), std::string::npos) << op->error;
        // In the last two cases the first object, "New", is valid and the second is not, so the
        // failure comes after part of the text was good. The running scene must stay active, and
        // after one more frame nothing of "New" may be found.
        EXPECT_EQ(fresh.scenes.activeScene().buildIndex, 0);
        EXPECT_NE(fresh.findByPath("A"), nullptr);
        fresh.frame(1 / 60.f);
        EXPECT_EQ(fresh.findByPath("New"), nullptr);
        EXPECT_NE(fresh.findByPath("A")->getComponent<Holder>(), nullptr);
    }
}

// Each scene holds one mistake, and the expected text is the path down to that value. Misspelled
// keys such as "nmber" are refused, not ignored. For text that breaks off, the path names the
// element being read when it ended, here /objects/0.
TEST_F(DataLoading, StrictErrorsNameTheFileAndTheJsonPath) {
    struct Case {
        const char* scene;
        const char* expected;
    } cases[] = {
        {R"({"objects": [{"components": [{"type": "Nope"}]}]})",
         ".json: /objects/0/components/0/type: unknown component type"},
        {R"({"objects": [{"components": [{"type": "Holder", "nmber": 1}]}]})",
         "/objects/0/components/0/nmber: unknown field"},
        {R"({"objects": [{"components": [{"type": "Holder", "speed": "fast"}]}]})",
         "/objects/0/components/0/speed: expected a number"},
        {R"({"objects": [{"components": [{"type": "Holder", "mood": "Sad"}]}]})",
         "/objects/0/components/0/mood: unknown value"},
        {R"({"objects": [{"components": [{"type": "Holder", "offset": [1, 2]}]}]})",
         "/objects/0/components/0/offset: expected an array of 3"},
        {R"({"objects": [{"components": [{"type": "Holder", "target": "Ghost"}]}]})",
         "/objects/0/components/0/target: no object \"Ghost\""},
        {R"({"objects": [{"components": [{"type": "Holder", "record": "records/none.json"}]}]})",
         "/objects/0/components/0/record: no record \"records/none.json\""},
        {R"({"objects": [{"components": [{"type": "Holder", "spawn": "templates/none.json"}]}]})",
         "/objects/0/components/0/spawn: no template \"templates/none.json\""},
        {R"({"objects": [{"components": [{"type": "Holder", "rows": [{"amount": 1.5}]}]}]})",
         "/objects/0/components/0/rows/0/amount: expected an integer"},
        {R"({"objects": [{"children": [{"colour": 1}]}]})", "/objects/0/children/0/colour: unknown key"},
        {R"({"objects": [{"components": [{"type": "Holder", "onPoke": [{"object": "X", "component": "Holder", "method": "Nap"}]}]}]})",
         "/objects/0/components/0/onPoke/0: unknown method \"Nap\""},
        {R"({"objects": [)", ".json: /objects/0: not valid JSON"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.scene);
        std::string error = loadError(c.scene);
        EXPECT_NE(error.find("scenes/bad"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// Puts n copies of open before inner and n copies of close after it: nested("[", "", "]", 2) gives
// "[[]]". With an empty open it serves to repeat, so one point plus 65536 more makes 65537, one
// over the limit.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += inner;
    for (int i = 0; i < n; ++i) s += close;
    return s;
}

// The numbers are picked to fail in different places. 3.5e38 fits a double but not a float, whose
// largest value is about 3.4e38, while 1e400 is too big even for a double and is stopped by the
// parser. -2147483649 is one below the smallest int, and layer 4294967305 is 2^32 + 9, which would
// turn into layer 9 if cut to 32 bits.
TEST_F(DataLoading, NumbersBeyondTheirFieldsRangeAndDamagedJsonAreErrorsNotCrashes) {
    struct Case {
        std::string scene;
        const char* expected;
    } cases[] = {
        // Would be an infinite ground scale: the player falls through it.
        {R"({"objects": [{"scale": [1e39, 1, 1]}]})",
         "/objects/0/scale/0: number 1e+39 is beyond the range of a float"},
        {R"({"objects": [{"components": [{"type": "Holder", "tint": [1, 0, -3.5e38]}]}]})",
         "/objects/0/components/0/tint/2: number -3.5e+38 is beyond the range of a float"},
        {R"({"objects": [{"components": [{"type": "Holder", "speed": 1e400}]}]})",
         "/objects/0/components/0/speed: not valid JSON: number overflow parsing '1e400'"},
        {R"({"objects": [{"components": [{"type": "Holder", "number": 99999999999}]}]})",
         "/objects/0/components/0/number: integer 99999999999 is out of 32-bit range"},
        {R"({"objects": [{"components": [{"type": "Holder", "number": -2147483649}]}]})",
         "/objects/0/components/0/number: integer -2147483649 is out of 32-bit range"},
        {R"({"objects": [{"components": [{"type": "Holder", "rows": [{"amount": 1e300}]}]}]})",
         "/objects/0/components/0/rows/0/amount: integer 1e+300 is out of 32-bit range"},
        {R"({"objects": [{"components": [{"type": "Holder", "mask": [4294967305]}]}]})",
         "/objects/0/components/0/mask/0: expected an integer from 0 to 31, not 4294967305"},
        {R"({"objects": [{"components": [{"type": "Holder", "mask": 18446744073709551615}]}]})",
         "/objects/0/components/0/mask: layer mask out of range"},
        {R"({"objects": [{"name": "A", "tag": "Player", "name": "B"}]})",
         "/objects/0/name: key \"name\" is given twice"},
        {R"({"objects": [{"children": [{"name": "A"}, 7]}]})", "/objects/0/children/1: expected an object"},
        {R"({"objects": [{"components": [{"type": "Holder", "label": "a"} {"type": "Holder"}]}]})",
         "/objects/0/components/1: not valid JSON: parse error at line 1"},
        {"{\"objects\": [{\"components\": [{\"type\": \"Holder\", \"label\": \"\xff\"}]}]}",
         "/objects/0/components/0/label: not valid JSON"},
        {R"({"objects": []} trailing)", ".json: /: not valid JSON"},
        {R"({"objects": [)" + nested("[", "", "]", 20000) + "]}", "/objects/0/0/0/0/"},
        // Out of range bake sizes would overflow the bake's conversion to voxels.
        {R"({"objects": [{"components": [{"type": "NavMeshSettings", "agentHeight": 3e10}]}]})",
         "/objects/0/components/0/agentHeight: must be above 0 and at most 100"},
        {R"({"objects": [{"components": [{"type": "NavMeshSettings", "cellSize": 1e-9}]}]})",
         "/objects/0/components/0/cellSize: must be from 0.01 to 10"},
        {R"({"objects": [{"components": [{"type": "NavMeshSettings", "agentMaxSlope": 90}]}]})",
         "/objects/0/components/0/agentMaxSlope: must be at least 0 and below 90 degrees"},
        // A line drawn from more points than a rope can use.
        {R"({"objects": [{"components": [{"type": "LineRenderer", "positions": [)" +
             nested("", "[0, 0, 0]", ", [0, 0, 0]", 65536) + "]}]}]}",
         "/objects/0/components/0/positions: more than 65536 points"},
    };
    for (auto& c : cases) {
        // Some scenes here are tens of thousands of characters long, so the trace and the failure
        // messages are cut to stay readable.
        SCOPED_TRACE(c.scene.substr(0, 200));
        std::string error = loadError(c.scene);
        EXPECT_NE(error.find("scenes/bad"), std::string::npos) << error.substr(0, 300);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error.substr(0, 300);
    }
    // The same depth of brackets as in the table, but starting at the top of the file. Here the
    // reason is checked: more than 256 levels are refused, where the table's case checks only how
    // its path begins.
    EXPECT_NE(loadError("[" + nested("[", "", "]", 20000) + "]").find("nested deeper than 256 levels"),
              std::string::npos);
}

TEST_F(DataLoading, TemplateCyclesAndRunawayNestingAreErrorsNamingTheirFiles) {
    put("templates/self.json", R"({"name": "Self", "children": [{"template": "templates/self.json"}]})");
    put("templates/ping.json", R"({"name": "Ping", "children": [{"template": "templates/pong.json"}]})");
    // The reference back to ping is the second child, after X, so the error path must say
    // /children/1. That tells the real index from a fixed 0.
    put("templates/pong.json",
        R"({"name": "Pong", "children": [{"name": "X"}, {"template": "templates/ping.json"}]})");
    put("templates/broken.json", R"({"name": "Broken", "components": [)");
    // A chain of templates each holding the next: deep, but without a cycle.
    const int chain = 120;
    for (int i = 0; i < chain; ++i)
        put("templates/c" + std::to_string(i) + ".json",
            R"({"name": "C", "children": [{"template": "templates/c)" + std::to_string(i + 1) +
                R"(.json"}]})");
    put("templates/c" + std::to_string(chain) + ".json", R"({"name": "End"})");
    // The same limit reached with children written out in one file. The object at /objects/0 is
    // the first level, so the path that fails has 100 "/children/0" steps after it.
    std::string deepChildren = R"({"objects": [)" + nested(R"({"children": [)", "{}", "]}", 120) + "]}";
    struct Case {
        std::string scene;
        std::string expected;
    } cases[] = {
        {R"({"objects": [{"template": "templates/self.json"}]})",
         "templates/self.json: /children/0/template: templates include each other in a cycle: "
         "templates/self.json -> templates/self.json"},
        {R"({"objects": [{"name": "A"}, {"template": "templates/ping.json"}]})",
         "templates/pong.json: /children/1/template: templates include each other in a cycle: "
         "templates/ping.json -> templates/pong.json -> templates/ping.json"},
        {R"({"objects": [{"template": "templates/broken.json"}]})",
         "templates/broken.json: /components/0: not valid JSON"},
        {R"({"objects": [{"template": "templates/none.json"}]})",
         ".json: /objects/0/template: no template \"templates/none.json\""},
        {R"({"objects": [{"template": "templates"}]})",
         ".json: /objects/0/template: template \"templates\" is a folder"},
        {R"({"objects": [{"components": [{"type": "Holder", "spawn": "templates"}]}]})",
         "/objects/0/components/0/spawn: template \"templates\" is a folder"},
        {deepChildren, ".json: " +
                           [] {
                               std::string p = "/objects/0";
                               for (int i = 0; i < 100; ++i) p += "/children/0";
                               return p;
                           }() +
                           ": objects nest deeper than 100 levels"},
        {R"({"objects": [{"template": "templates/c0.json"}]})",
         "templates/c100.json: /: objects nest deeper than 100 levels"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.scene.substr(0, 200));
        std::string error = loadError(c.scene);
        // Shows the end of a long message, because the reason follows the path and the path alone
        // can run past a thousand characters.
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << error.substr(error.size() > 300 ? error.size() - 300 : 0);
    }
    // Instantiated from code, a self-including template names itself too.
    try {
        // No scene file is involved, so the error names the template as the file and keeps the
        // path inside it. Reaching the next line means nothing was thrown.
        instantiate(engine, TemplateRef{"templates/self.json"}, vec3(0), quat(1, 0, 0, 0));
        ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file, "templates/self.json");
        EXPECT_EQ(e.jsonPath, "/children/0/template");
    }
}

TEST_F(DataLoading, PathsTheDataNamesStayInsideTheDataFolderWithLinksResolved) {
    // Real files beside the folder, and links inside it: one pointing out, one pointing in.
    const fs::path outside = root.string() + "_outside";
    fs::create_directories(outside);
    put("../" + outside.filename().string() + "/t.json", R"({"name": "Out"})");
    put("../" + outside.filename().string() + "/r.json", R"({"type": "TestRecord"})");
    // The first two links sit inside the folder but lead out, and must be refused. The third leads
    // to another file inside and must work, so links cannot simply be forbidden.
    fs::create_symlink(outside / "t.json", root / "templates/out.json");
    fs::create_symlink(outside / "r.json", root / "records/out.json");
    fs::create_symlink(root / "templates/t.json", root / "templates/alias.json");
    const std::string out = "../" + outside.filename().string();
    struct Case {
        std::string scene;
        std::string expected;  // empty: loads
    } cases[] = {
        {R"({"objects": [{"template": ")" + out + R"(/t.json"}]})",
         "/objects/0/template: template \"" + out + "/t.json\" is not a file inside the data folder"},
        {R"({"objects": [{"template": "/etc/passwd"}]})",
         "/objects/0/template: template \"/etc/passwd\" is not a file inside the data folder"},
        {R"({"objects": [{"template": "templates/out.json"}]})",
         "/objects/0/template: template \"templates/out.json\""},
        {R"({"objects": [{"components": [{"type": "Holder", "spawn": "/etc/passwd"}]}]})",
         "/objects/0/components/0/spawn: template \"/etc/passwd\" is not a file inside the data folder"},
        {R"({"objects": [{"components": [{"type": "Holder", "spawn": "templates/out.json"}]}]})",
         "/objects/0/components/0/spawn: template \"templates/out.json\" is not a file inside"},
        {R"({"objects": [{"components": [{"type": "Holder", "record": ")" + out + R"(/r.json"}]}]})",
         "/objects/0/components/0/record: no record \"" + out + "/r.json\""},
        {R"({"objects": [{"components": [{"type": "Holder", "record": "records/out.json"}]}]})",
         "/objects/0/components/0/record: no record \"records/out.json\""},
        {R"({"objects": [{"components": [{"type": "Holder", "record": "/etc/passwd"}]}]})",
         "/objects/0/components/0/record: no record \"/etc/passwd\""},
        // A climb that comes back in, and a link within the folder, are inside.
        {R"({"objects": [{"template": "scenes/../templates/t.json"}, {"template": "templates/alias.json"}]})",
         ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.scene);
        std::string error = loadError(c.scene);
        if (c.expected.empty()) {
            EXPECT_EQ(error, "no error");
            continue;
        }
        // The ".json: " in front pins the expected path to the start of the error's path, right
        // after the scene's file name.
        EXPECT_NE(error.find(".json: " + c.expected), std::string::npos) << error;
        EXPECT_NE(error.find("inside the data folder"), std::string::npos) << error;
    }

    // The build list: each entry named by its index, whichever way it leads out.
    for (const char* entry : {"../../outside/level1.json", "/etc/passwd", "scenes/../../x.json"}) {
        SCOPED_TRACE(entry);
        put("build.json", std::string(R"({"scenes": ["scenes/a.json", ")") + entry + R"("]})");
        Engine fresh;
        try {
            installData(fresh, root.string());
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.file, "build.json");
            EXPECT_EQ(e.jsonPath, "/scenes/1");
            EXPECT_NE(e.message.find("inside the data folder"), std::string::npos) << e.message;
        }
    }
    // The folder itself may be reached through a link.
    put("build.json", R"({"scenes": ["scenes/a.json"]})");
    // The link lives outside and points at the data folder. If the root were compared as written
    // while the files had their links resolved, everything in it would seem to lie outside.
    fs::create_symlink(root, outside / "data");
    Engine linked;
    installData(linked, (outside / "data").string());
    linked.scenes.loadScene(0);
    EXPECT_NE(linked.findByName("A"), nullptr);
    // TearDown removes only root, so this folder has to be removed here. The link in it is deleted
    // as a link, and the folder it points to stays.
    fs::remove_all(outside);
}

TEST_F(DataLoading, ADataFileOverTheSizeLimitIsRefusedBeforeItIsRead) {
    // Sparse: the sizes cost no disk and no time.
    for (std::uintmax_t size : {(std::uintmax_t(64) << 20) + 1, std::uintmax_t(200) << 20}) {
        SCOPED_TRACE(size);
        const std::string name = "scenes/huge" + std::to_string(size) + ".json";
        std::ofstream(root / name).close();
        fs::resize_file(root / name, size);
        try {
            engine.scenes.loadScenePath(name);
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            // For a file refused as a whole, the error holds the full path on disk, not the name
            // relative to the data folder that errors inside a file carry.
            EXPECT_EQ(e.file, (root / name).string());
            EXPECT_EQ(e.message,
                      "is " + std::to_string(size) + " bytes, larger than the 64 MB a data file may hold");
        }
    }
}

TEST_F(DataLoading, AFolderWhereAFileBelongsIsReportedAsAFolder) {
    try {
        engine.scenes.loadScenePath("scenes");
        ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file, (root / "scenes").string());
        EXPECT_EQ(e.message, "is a folder, not a file");
    }
}

TEST_F(DataLoading, RegisteredCallsWithWrongArgumentsRunNothingAndSayWhy) {
    engine.scenes.loadScene(0);
    auto* a = engine.findByPath("A")->getComponent<Holder>();
    const TypeDesc* type = Registry::get().find("Holder");
    const MethodDesc* add = type->method("Add");
    const MethodDesc* link = type->method("Link");
    EngineObject* self = a;

    // Looks the object up and binds it on the spot. A scene load can wait until its objects exist,
    // but a direct call needs its argument before the method runs.
    struct ContextAtOnce : ReadContext {
        using ReadContext::ReadContext;
        void resolveObject(const std::string& ref, std::function<void(GameObject*)> bind) override {
            GameObject* g = engine.findByPath(ref);
            if (!g) fail("no object \"" + ref + "\"");
            bind(g);
        }
    } ctx(engine, "call");
    // 4294967296 is 2^32 and would become 0 if cut to 32 bits. B/C is a real object without a
    // Holder, so it tests the component lookup apart from the missing object in the last case.
    struct Case {
        const MethodDesc* method;
        const char* args;
        const char* error;  // empty: the call runs
    } cases[] = {
        {add, "[3]", ""},
        {add, R"(["three"])", "argument /0: expected an integer"},
        {add, "[]", "expected 1 argument(s)"},
        {add, "[1, 2]", "expected 1 argument(s)"},
        {add, "[4294967296]", "argument /0: integer 4294967296 is out of 32-bit range"},
        {link, R"(["B"])", ""},
        {link, R"(["B/C"])", "argument /0: object \"B/C\" has no component of the argument's type"},
        {link, R"(["Nobody"])", "argument /0: no object \"Nobody\""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Taken before the call, so that ran reflects this case alone. Comparing it with the error
        // proves both halves: a good call runs the method, and a refused one leaves the component
        // untouched.
        size_t addsBefore = a->added.size();
        int linksBefore = a->links;
        std::string error;
        try {
            c.method->callJson(self, json::parse(c.args), ctx);
        } catch (const DataError& e) {
            // A wrong number of arguments belongs to no single one, so its path is empty and the
            // message stands alone. Other errors have a path such as /0, the argument's index.
            error = (e.jsonPath.empty() ? "" : "argument " + e.jsonPath + ": ") + e.message;
        }
        EXPECT_EQ(error, c.error);
        bool ran = a->added.size() != addsBefore || a->links != linksBefore;
        EXPECT_EQ(ran, error.empty());
    }
    EXPECT_EQ(a->added, std::vector<int>{3});
    EXPECT_EQ(a->linked, engine.findByPath("B")->getComponent<Holder>());

    // One value in an std::any, as event relays and animation events pass it.
    std::any word = std::string("three"), number = 5;
    // Describes the mismatch without calling anything; an empty text means the value fits. callAny
    // with the same wrong value neither throws nor runs the method, so the list stays at 3.
    EXPECT_EQ(add->argumentProblem(&word), "Add takes int, not string");
    add->callAny(self, &word);
    EXPECT_EQ(a->added, std::vector<int>{3}) << "a value of the wrong type ran the method with a default";
    EXPECT_EQ(add->argumentProblem(&number), "");
    add->callAny(self, &number);
    EXPECT_EQ(a->added, (std::vector<int>{3, 5}));
}

// Runs the real program, since the point is its exit status and printed text. It has its own
// folder because the fixture's files and engine are not used.
TEST(DataStartUp, ABadPhysicsSettingsFileStopsTheSimWithTheFileAndThePath) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tb_sim_physics_" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "build.json") << R"({"scenes": ["scenes/box.json"]})";
    std::ofstream(dir / "scenes/box.json")
        << R"({"objects": [{"name": "Ground", "components": [{"type": "BoxCollider"}]}]})";
    std::ofstream(dir / "s.scenario.json") << R"({"scene": 0, "frames": 2})";
    struct Case {
        const char* settings;
        const char* expected;
    } cases[] = {
        {R"({"gravty": [0, -9.81, 0]})", "physics.json: /gravty: unknown setting"},
        {R"({"gravity": [0, -1e39, 0]})",
         "physics.json: /gravity/1: number -1e+39 is beyond the range of a float"},
        {R"({"gravity": [0, 1e400, 0]})", "physics.json: /gravity/1: not valid JSON: number overflow"},
        {R"({"ignore": [[8, 4294967304]]})", "physics.json: /ignore/0/1: expected an integer from 0 to 31"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // Overwritten for each case under the same name. That works here because each run is a new
        // process with nothing cached.
        std::ofstream(dir / "physics.json") << c.settings;
        // The data folder goes in through the environment, and saves are kept inside the temp
        // folder. 2>&1 joins the error output to r.out, where the message is searched for.
        tbtest::Run r = tbtest::runCommand("TETHERBLADE_DATA='" + dir.string() + "' " TB_EXE " sim '" +
                                           (dir / "s.scenario.json").string() + "' --data-dir '" +
                                           (dir / "save").string() + "' 2>&1");
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
    }
    fs::remove_all(dir);
}

TEST_F(DataLoading, BakeSettingsOutOfRangeAreRefusedByTheBakeToo) {
    put("scenes/nav.json", R"({"objects": [
        {"name": "Floor", "scale": [20, 1, 20], "components": [{"type": "BoxCollider"}]},
        {"name": "Nav", "components": [{"type": "NavMeshSettings"}]}]})");
    engine.scenes.loadScenePath("scenes/nav.json");
    auto& nav = engine.system<NavMeshSystem>();
    // The default settings must bake first, so that the failure below can only come from the
    // changed height.
    ASSERT_TRUE(nav.status().ok()) << nav.status().error;
    // Set from code, past the load check: the bake refuses it rather than overflowing.
    engine.findByPath("Nav")->getComponent<NavMeshSettings>()->agentHeight = 3e10f;
    // Called directly, the bake reports through its status and does not throw. The error must name
    // the field, as the load check does for the same height of 3e10.
    NavStatus st = nav.bakeScene();
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.error.find("agentHeight"), std::string::npos) << st.error;
}

}  // namespace
}  // namespace tb
