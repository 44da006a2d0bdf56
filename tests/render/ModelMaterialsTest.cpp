// A renderer with no materials of its own draws a model in the model's colours, shared between
// every renderer of that model; one that lists materials keeps them.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace {

using namespace tb;

TEST(ModelMaterials, ARendererWithoutMaterialsTakesTheModelsSharedOnesAndListedOnesStay) {
    Engine engine;
    installData(engine, defaultDataRoot());
    const json own = json::parse(R"({"name": "Barrel", "components": [
        {"type": "MeshFilter", "model": "models/barrel.glb", "node": "Barrel"}, {"type": "MeshRenderer"}]})");
    const json listed = json::parse(R"({"name": "Painted", "components": [
        {"type": "MeshFilter", "model": "models/barrel.glb", "node": "Barrel"},
        {"type": "MeshRenderer", "materials": ["records/materials/demo_crate.json"]}]})");
    auto* a = instantiateJson(engine, own, "templates/a.json")->getComponent<MeshRenderer>();
    auto* b = instantiateJson(engine, own, "templates/b.json")->getComponent<MeshRenderer>();
    auto* painted = instantiateJson(engine, listed, "templates/c.json")->getComponent<MeshRenderer>();

    const size_t submeshes = a->gameObject().getComponent<MeshFilter>()->mesh()->submeshes.size();
    ASSERT_EQ(a->materials.size(), submeshes);
    ASSERT_GE(submeshes, 2u);
    for (size_t i = 0; i < submeshes; ++i) {
        ASSERT_NE(a->materials[i], nullptr);
        EXPECT_EQ(a->materials[i], b->materials[i]) << i;  // shared, not copied
    }
    EXPECT_EQ(a->materials[0]->key, "models/barrel.glb#barrel_red");
    // The palette's barrel red, as the model's author picked it.
    EXPECT_NEAR(a->materials[0]->color.r, 0.74f, 2e-3f);
    EXPECT_NEAR(a->materials[0]->color.g, 0.14f, 2e-3f);

    ASSERT_EQ(painted->materials.size(), 1u);
    EXPECT_EQ(painted->materials[0]->key, "records/materials/demo_crate.json");
}

}  // namespace
