// The first-person hands and the thrown knife are drawn from models/hands.glb, loaded through the
// real templates: every part names a node the file has, the blade looks as long as it cuts, the
// gun's cells wear the glow its clip tints, and a template naming a node the file lacks fails to
// load naming the template, the model and the node.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/BadDataFolder.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/geometry/Model.h"
#include "platform/render/MeshRenderer.h"
#include "weapons/WeaponFixture.h"

namespace {

using namespace tb;

class WeaponModels : public tbtest::WeaponFixture {
  protected:
    MeshFilter& filter(const std::string& path) {
        return *engine.findByPath("Player/Camera/Hands/" + path)->getComponent<MeshFilter>();
    }
};

TEST_F(WeaponModels, EveryHandPartAndTheThrownKnifeDrawANodeOfTheHandsModel) {
    start({{"blade", 0}, {"knives", 3}, {"gun", 0}});
    // Closed hands are inactive: their parts count too.
    auto filters = engine.findByPath("Player/Camera/Hands")->getComponentsInChildren<MeshFilter>(true);
    GameObject* thrown = instantiate(engine, TemplateRef{"templates/knife.json"}, vec3(0, 5, 0));
    for (MeshFilter* f : thrown->getComponentsInChildren<MeshFilter>(true)) filters.push_back(f);
    ASSERT_GE(filters.size(), 20u);  // 19 parts on the four hands, one on the thrown knife
    for (MeshFilter* f : filters) {
        SCOPED_TRACE(f->gameObject().name + " draws node \"" + f->nodeName + "\"");
        EXPECT_EQ(f->modelFile.key, "models/hands.glb");
        EXPECT_TRUE(f->primitiveName().empty());
        const ModelNode* node = f->modelNode();
        ASSERT_NE(node, nullptr);
        EXPECT_GT(node->mesh->triangleCount(), 0u);
    }
}

TEST_F(WeaponModels, TheBladeLooksAsLongAsTheVolumeItCutsWith) {
    start({{"blade", 0}});
    // The Blade object's scale sizes its hit box (a unit box); its model is stored divided by it.
    Bounds b = filter("BladeHand/Model/Blade").mesh()->bounds();
    EXPECT_NEAR(b.size().z, 1.0f, 0.02f);
    EXPECT_NEAR(b.center.z, 0.0f, 0.02f);
    EXPECT_LT(b.size().y, 1.5f);  // no thicker than half again its volume
}

TEST_F(WeaponModels, TheGunsCellsWearTheGlowItsClipTints) {
    start({{"gun", 0}});
    const Material* glow = item("gun").glowMat.get();
    ASSERT_NE(glow, nullptr);
    for (const char* part : {"Clip", "ClipBack"}) {
        SCOPED_TRACE(part);
        MeshFilter& f = filter(std::string("GunHand/Model/") + part);
        auto* r = f.gameObject().getComponent<MeshRenderer>();
        ASSERT_FALSE(f.mesh()->submeshes.empty());
        for (size_t i = 0; i < f.mesh()->submeshes.size(); ++i) EXPECT_EQ(r->materialFor(i), glow);
    }
}

// A template naming a node hands.glb lacks, in a data folder of its own.
struct MissingNode {
    const char* name;
    const char* templateKey;
    const char* text;
    const char* jsonPath;
};

class WeaponModelFault : public ::testing::TestWithParam<MissingNode> {};

TEST_P(WeaponModelFault, IsALoadErrorNamingTheTemplateTheModelAndTheNode) {
    const MissingNode& c = GetParam();
    std::ifstream in(std::filesystem::path(defaultDataRoot()) / "models/hands.glb", std::ios::binary);
    const std::string hands{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(hands.size(), 1000u);
    tbtest::BadDataFolder data(
        "tb_weapon_models",
        {{"build.json", R"({"scenes": []})"}, {"models/hands.glb", hands}, {c.templateKey, c.text}});
    try {
        instantiate(data.engine, TemplateRef{c.templateKey}, vec3(0));
        FAIL() << "loaded without error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file, c.templateKey);
        EXPECT_EQ(e.jsonPath, c.jsonPath) << e.what();
        EXPECT_NE(e.message.find("models/hands.glb has no node \"Kinfe\""), std::string::npos) << e.what();
        EXPECT_NE(e.message.find("Knife"), std::string::npos) << "lists the nodes it has: " << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Templates, WeaponModelFault,
    ::testing::Values(MissingNode{"ThrownKnife", "templates/knife.json",
                                  R"({"name": "ThrownKnife", "children": [{"name": "Model", "components": [
                          {"type": "MeshFilter", "model": "models/hands.glb", "node": "Kinfe"},
                          {"type": "MeshRenderer"}]}]})",
                                  "/children/0/components/0/node"},
                      MissingNode{
                          "PlayerHand", "templates/player.json",
                          R"({"name": "Player", "children": [{"name": "Camera", "children": [
                          {"name": "Hands", "children": [{"name": "KnifeHand", "children": [
                            {"name": "Model", "children": [{"name": "Knife", "components": [
                              {"type": "MeshRenderer"},
                              {"type": "MeshFilter", "model": "models/hands.glb", "node": "Kinfe"}]}]}]}]}]}]})",
                          "/children/0/children/0/children/0/children/0/children/0/components/1/node"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
