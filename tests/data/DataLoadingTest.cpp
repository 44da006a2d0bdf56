#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/data/DataLibrary.h"

namespace tb {

// Test-only types that use every kind of registered field.
enum class Mood { Calm, Angry };

class TestRecord : public Record {
  public:
    float strength = 1;
    std::vector<int> counts;
};

struct TestRow {
    static constexpr bool tbPlain = true;
    Mood mood = Mood::Calm;
    int amount = 0;
};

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
    std::string seenPeerLabel;

    void onCreate() override {
        ++created;
        if (peer) seenPeerLabel = peer->label;  // references are bound before creation steps
    }
    void Poke() { ++poked; }
};

}  // namespace tb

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
}

namespace {

namespace fs = std::filesystem;

class DataLoading : public ::testing::Test {
  protected:
    fs::path root =
        fs::temp_directory_path() / ("tb_data_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Engine engine;

    void SetUp() override {
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "records");
        fs::create_directories(root / "templates");
        put("build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
        put("records/r.json", R"({"type": "TestRecord", "strength": 2.5, "counts": [1, 2]})");
        put("templates/t.json",
            R"({"name": "Spawned", "components": [{"type": "Holder", "peer": "Inner", "label": "outer"}],
            "children": [{"name": "Inner", "components": [{"type": "Holder", "label": "inner"}]}]})");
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
    EXPECT_EQ(h->tint, (Color{1, 0, 0, 1}));
    EXPECT_EQ(h->mask.bits, (1u << 0) | (1u << 9));
    EXPECT_EQ(h->mood, Mood::Angry);
    ASSERT_EQ(h->rows.size(), 1u);
    EXPECT_EQ(h->rows[0].amount, 20);
    EXPECT_EQ(h->target.get(), engine.findByPath("B/C"));
    EXPECT_EQ(h->seenPeerLabel, "b");
    EXPECT_EQ(h->record->strength, 2.5f);
    // Shared records are one instance for every holder.
    EXPECT_EQ(h->record.get(), engine.findByPath("B")->getComponent<Holder>()->record.get());
    h->onPoke.invoke();
    EXPECT_EQ(engine.findByPath("B")->getComponent<Holder>()->poked, 1);
}

TEST_F(DataLoading, TemplatesInstantiateWithTheirOwnReferences) {
    engine.scenes.loadScene(0);
    auto* h = engine.findWithTag("Player")->getComponent<Holder>();
    GameObject* s = instantiate(engine, h->spawn, {5, 0, 0}, eulerToQuat({0, 90, 0}));
    EXPECT_EQ(s->name, "Spawned");
    EXPECT_EQ(s->transform().position(), vec3(5, 0, 0));
    auto* sh = s->getComponent<Holder>();
    EXPECT_EQ(sh->created, 1);  // created at once
    EXPECT_EQ(sh->seenPeerLabel, "inner");
}

TEST_F(DataLoading, SceneLoadKeepsMarkedObjectsAndRaisesTheChangeOnce) {
    engine.scenes.loadScene(0);
    int changes = 0;
    std::string to;
    engine.scenes.activeSceneChanged.add([&](const std::pair<Scene, Scene>& p) {
        ++changes;
        to = p.second.path;
    });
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
    engine.frame(1 / 60.f);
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
        {R"({"objects": [)", ".json: /: not valid JSON"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.scene);
        std::string error = loadError(c.scene);
        EXPECT_NE(error.find("scenes/bad"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST_F(DataLoading, CallsByNameRunAfterTheirDelay) {
    engine.scenes.loadScene(0);
    auto* b = engine.findByPath("B")->getComponent<Holder>();
    invokeLater(*b, "Poke", 0.1f);
    for (int i = 0; i < 5; ++i) engine.frame(1 / 60.f);
    EXPECT_EQ(b->poked, 0);
    for (int i = 0; i < 2; ++i) engine.frame(1 / 60.f);
    EXPECT_EQ(b->poked, 1);
}

}  // namespace
}  // namespace tb
