/*
 * Checks that a component reports the name its exact type was registered under, and "Component"
 * for a type with no registration of its own, even when its base has one.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace {

using namespace tb;

class NamedProbe : public Component {};
class DerivedProbe : public NamedProbe {};
class UnnamedProbe : public Component {};

}  // namespace

// Registered alone, so the other two probes reach the fallback.
TB_REGISTER(NamedProbe) {}

namespace {

TEST(ComponentTypeName, IsTheNameItsExactTypeWasRegisteredUnderOrComponent) {
    Engine engine;
    GameObject* go = engine.createObject("Probe");
    EXPECT_EQ(go->addComponent<NamedProbe>()->typeName(), "NamedProbe");
    EXPECT_EQ(go->addComponent<DerivedProbe>()->typeName(), "Component")
        << "a registered base does not name it";
    EXPECT_EQ(go->addComponent<UnnamedProbe>()->typeName(), "Component");
}

}  // namespace
