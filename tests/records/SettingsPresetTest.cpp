/*
 * Fixes the settings record's defaults, field order and frame-rate values, and proves that
 * everyone who names the record in data gets the same object. Some tests work through the
 * registry's type description, reading and writing a field as JSON; others load the shipped record
 * through the data library. Within one Engine the same key gives the same pointer, so a change by
 * one holder reaches the others without any message. The new record and the shipped one are held
 * to the same default checks, so class and data must agree.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "records/SettingsPreset.h"

namespace tb {

// Holds the settings the way the player, the store and the settings service do: a data field.
class SettingsHolder : public Component {
  public:
    // Shared, not held by value: a copy here would cut the holder off from later changes.
    std::shared_ptr<SettingsPreset> settingsPreset;
};

// Without this registration the loader could not find the component by its type name or fill its
// field from a key.
TB_REGISTER(SettingsHolder) { t.field("settingsPreset", &SettingsHolder::settingsPreset); }

}  // namespace tb

namespace {

using namespace tb;

// Reads single values; settings hold no object references.
struct NoRefs : ReadContext {
    // Takes any Engine, since the reads here need no scene or data folder.
    explicit NoRefs(Engine& e) : ReadContext(e, "test.json") {}
    void resolveObject(const std::string&, std::function<void(GameObject*)>) override {
        fail("no references here");
    }
};

// Leaves out targetFps, which the shipped-record test checks by itself.
void expectDefaults(const SettingsPreset& s) {
    EXPECT_EQ(s.senstivity, 10.0f);
    EXPECT_EQ(s.renderScale, 0.5f);
    EXPECT_EQ(s.shadowDistance, 50.0f);
    EXPECT_TRUE(s.usePostProcessing);
    EXPECT_EQ(s.textureQuality, 0);
    EXPECT_EQ(s.music, 1.0f);
    EXPECT_EQ(s.sfx, 1.0f);
    EXPECT_TRUE(s.hints);
}

TEST(SettingsPreset, NewRecordHoldsTheDefaults) {
    // Made the way data makes records, through the registry.
    const TypeDesc* type = Registry::get().find("SettingsPreset");
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->kind, TypeKind::Record);
    // createRecord returns a more general pointer; the cast gives null if the registry made some
    // other type.
    auto rec = std::dynamic_pointer_cast<SettingsPreset>(type->createRecord());
    ASSERT_NE(rec, nullptr);
    expectDefaults(*rec);
}

// The order is part of the save format, because saved settings are written in registration order.
TEST(SettingsPreset, FieldsAreRegisteredUnderTheirNamesInDeclarationOrder) {
    const TypeDesc* type = Registry::get().find("SettingsPreset");
    ASSERT_NE(type, nullptr);
    std::vector<std::string> names;
    for (auto& f : type->fields) names.push_back(f.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"senstivity", "targetFps", "renderScale", "shadowDistance",
                                        "usePostProcessing", "textureQuality", "music", "sfx", "hints"}));
}

TEST(SettingsPreset, GameRecordLoadsAtSixtyFramesAndIsSharedByReference) {
    Engine engine;
    // Setting the root is enough here: the record is loaded when it is first asked for.
    dataLibrary(engine).root = defaultDataRoot();
    auto a = dataLibrary(engine).record<SettingsPreset>(engine, "records/settings.json");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->targetFps, TargetFps::FPS60);
    expectDefaults(*a);

    // Every holder sees a change made by another.
    auto b = dataLibrary(engine).record<SettingsPreset>(engine, "records/settings.json");
    a->senstivity = 25;
    EXPECT_EQ(b->senstivity, 25.0f);
}

TEST(SettingsPreset, TargetFpsValuesAreTheFrameRatesAndReadByName) {
    EXPECT_EQ(int(TargetFps::FPS30), 30);
    EXPECT_EQ(int(TargetFps::FPS60), 60);
    EXPECT_EQ(int(TargetFps::FPS120), 120);
    EXPECT_EQ(int(TargetFps::FPS200), 200);

    const FieldDesc* f = Registry::get().find("SettingsPreset")->field("targetFps");
    ASSERT_NE(f, nullptr);
    SettingsPreset rec;
    // Fields are read and written through the EngineObject base, hence the casts.
    EXPECT_EQ(f->write(static_cast<EngineObject*>(&rec)), json("FPS60"));

    Engine engine;
    NoRefs ctx(engine);
    f->read(static_cast<EngineObject*>(&rec), json("FPS120"), ctx);
    EXPECT_EQ(rec.targetFps, TargetFps::FPS120);
    EXPECT_THROW(f->read(static_cast<EngineObject*>(&rec), json("FPS90"), ctx), DataError);
    // 60 is a valid frame rate, but designer data must give the name, so the bare number is
    // refused.
    EXPECT_THROW(f->read(static_cast<EngineObject*>(&rec), json(60), ctx), DataError);
    // Both failed reads must leave the earlier FPS120 in place.
    EXPECT_EQ(rec.targetFps, TargetFps::FPS120);
}

TEST(SettingsPreset, EveryHolderLoadedFromDataSharesTheOneRecord) {
    Engine engine;
    dataLibrary(engine).root = defaultDataRoot();
    // Builds a one-component object from JSON, so the reference is resolved by the loader and not
    // assigned by the test.
    auto holder = [&](const char* name) {
        json j = {{"name", name},
                  {"components",
                   json::array({{{"type", "SettingsHolder"}, {"settingsPreset", "records/settings.json"}}})}};
        return instantiateJson(engine, j, "holders.json")->getComponent<SettingsHolder>();
    };
    SettingsHolder* player = holder("Player");
    SettingsHolder* service = holder("SettingsManager");
    ASSERT_NE(player->settingsPreset, nullptr);
    // With the player's pointer known to be set, equality also shows that the service's is not
    // null before it is used below.
    EXPECT_EQ(player->settingsPreset, service->settingsPreset);

    // A change made by one holder at run time is what every other reads next.
    service->settingsPreset->senstivity = 3;
    service->settingsPreset->targetFps = TargetFps::FPS30;
    EXPECT_EQ(player->settingsPreset->senstivity, 3.0f);
    EXPECT_EQ(player->settingsPreset->targetFps, TargetFps::FPS30);
    // A later lookup returns the changed record and does not read the file again, which would give
    // 10.
    EXPECT_EQ(dataLibrary(engine).record<SettingsPreset>(engine, "records/settings.json")->senstivity, 3.0f);
}

}  // namespace
