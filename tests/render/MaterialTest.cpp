/*
 * Checks that "_BaseColor" and the material's color field are one value, seen through all holders
 * of a shared material, while other property names keep their own.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/render/Material.h"

namespace tb {
namespace {

TEST(Material, BaseColorIsTheMainColourSoEveryRendererSharingTheMaterialShowsIt) {
    auto glow = std::make_shared<Material>();
    std::shared_ptr<Material> heldByClip = glow, heldByBarrel = glow;
    const int id = Material::propertyId("_BaseColor");
    EXPECT_EQ(id, Material::baseColorId());
    heldByClip->setColor(id, {0.2f, 0.9f, 1, 1});
    EXPECT_EQ(heldByBarrel->color, (Color{0.2f, 0.9f, 1, 1}));
    EXPECT_EQ(heldByBarrel->getColor(Material::colorId()), (Color{0.2f, 0.9f, 1, 1}));
    EXPECT_TRUE(glow->hasColor(id));
    // Other names stay separate properties.
    const int rim = Material::propertyId("_RimColor");
    // Looking up an id does not create a colour; the property exists once setColor has stored one.
    EXPECT_FALSE(glow->hasColor(rim));
    glow->setColor(rim, {1, 0, 0, 1});
    EXPECT_EQ(glow->getColor(rim), (Color{1, 0, 0, 1}));
    EXPECT_EQ(glow->color, (Color{0.2f, 0.9f, 1, 1}));
}

}  // namespace
}  // namespace tb
