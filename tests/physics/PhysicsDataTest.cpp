/*
 * Checks that physics components and world settings read from JSON arrive with the right values,
 * and that bad settings are refused with an exact location. The first test builds an object from
 * literal scene data and reads its components back. The second writes settings to a temporary
 * file, loads a good one, then feeds bad ones to the same world, so it can also see that the good
 * values survive.
 */
#include <filesystem>
#include <fstream>

#include "physics/PhysicsFixture.h"
#include "platform/data/DataError.h"
#include "platform/data/DataLibrary.h"

namespace tbtest {

using PhysicsData = PhysicsFixture;

TEST_F(PhysicsData, ComponentsLoadFromSceneData) {
    json j = json::parse(R"({"name": "Crate", "layer": 3, "components": [
        {"type": "BoxCollider", "size": [10, 1, 10], "isTrigger": false},
        {"type": "Rigidbody", "mass": 2, "isKinematic": true, "constraints": ["FreezePositionY", "FreezeRotation"],
         "collisionDetectionMode": "ContinuousSpeculative"},
        {"type": "CharacterController", "height": 2, "radius": 0.4, "slopeLimit": 45, "stepOffset": 0.3}]})");
    GameObject* go = instantiateJson(engine, j, "test.json");
    auto* rb = go->getComponent<Rigidbody>();
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->mass, 2);
    EXPECT_TRUE(rb->isKinematic);
    // The JSON array of names becomes one value with the flags or-ed together.
    EXPECT_EQ(rb->constraints, RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(rb->collisionDetectionMode, CollisionDetectionMode::ContinuousSpeculative);
    EXPECT_EQ(go->getComponent<BoxCollider>()->size, vec3(10, 1, 10));
    EXPECT_EQ(go->getComponent<CharacterController>()->radius, 0.4f);
}

TEST_F(PhysicsData, SettingsFileSetsGravityAndIgnoredPairsAndBadDataNamesThePlace) {
    auto dir = std::filesystem::temp_directory_path() / "tb_physics_settings";
    std::filesystem::create_directories(dir);
    auto write = [&](const char* text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is returned. Opening it truncates the file, so no earlier case
        // remains.
        std::ofstream((dir / "physics.json").string()) << text;
        return (dir / "physics.json").string();
    };
    world.loadSettings(write(R"({"gravity": [0, -20, 0], "ignore": [[8, 8], [8, 3]]})"));
    EXPECT_EQ(world.gravity, vec3(0, -20, 0));
    EXPECT_FALSE(world.layersCollide(8, 8));
    // The file lists this pair as [8, 3]; reading it reversed shows that order does not matter.
    EXPECT_FALSE(world.layersCollide(3, 8));
    EXPECT_TRUE(world.layersCollide(8, 0));
    struct Case {
        const char* text;
        const char* path;
    };
    // Paths count from zero: /ignore/0/1 is the second layer of the first pair, the 40. The
    // misspelt key in the last case must be an error, not skipped.
    const Case bad[] = {{R"({"ignore": [[8, 40]]})", "/ignore/0/1"},
                        {R"({"gravity": [0, "down", 0]})", "/gravity/1"},
                        {R"({"gravty": [0, -9, 0]})", "/gravty"}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.text);
        std::string file = write(c.text);
        try {
            world.loadSettings(file);
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.file, file);
            EXPECT_EQ(e.jsonPath, c.path);
        }
    }
    // The last two bad files have no ignore list, so a load that reset the pairs before checking
    // its input would show up here.
    EXPECT_FALSE(world.layersCollide(8, 8)) << "a failed load keeps the settings it had";
    std::filesystem::remove_all(dir);
}

}  // namespace tbtest
