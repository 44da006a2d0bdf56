// Designer data of surfaces and atmosphere: a material's texture and a particle sprite are read
// when their file loads (a missing or broken picture is an error naming the designer file, the
// field and the picture), and the camera's sky and fog values are range-checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "data/BadDataFolder.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/geometry/ImageLibrary.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"

namespace {

using namespace tb;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// The real picture's bytes, to be copied into a test's own data folder or cut short there. An
// unreadable file gives an empty string, which shows up later as a picture that fails to load.
std::string trimPng() {
    std::ifstream in(fs::path(defaultDataRoot()) / "textures/trim.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The path is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
std::string material(const std::string& texture) {
    return R"({"type": "Material", "color": [1, 1, 1, 1], "texture": ")" + texture +
           R"(", "textureTiling": 2})";
}

// Two records name the same file, and the pointers are compared rather than the pixels: equal
// contents in two separate bitmaps would fail.
TEST(SurfaceData, AMaterialsTextureIsReadWhenTheRecordLoadsAndSharedByItsUsers) {
    tbtest::BadDataFolder data("tb_surface_ok",
                               {{"build.json", R"({"scenes": []})"},
                                {"textures/trim.png", trimPng()},
                                {"records/materials/a.json", material("textures/trim.png")},
                                {"records/materials/b.json", material("textures/trim.png")}});
    // The cast gives null if the record is not a material, and the ASSERT below stops the test
    // before either pointer is used.
    auto a = std::dynamic_pointer_cast<Material>(
        dataLibrary(data.engine).record(data.engine, "records/materials/a.json"));
    auto b = std::dynamic_pointer_cast<Material>(
        dataLibrary(data.engine).record(data.engine, "records/materials/b.json"));
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->image(), nullptr);
    EXPECT_EQ(a->image()->width, 128);
    EXPECT_EQ(a->image()->height, 128);
    EXPECT_EQ(a->image(), b->image()) << "one picture for every material naming the file";
    // The library holds the picture under the same key that the material's texture field gives.
    EXPECT_EQ(a->image(), imageLibrary(data.engine).cached("textures/trim.png"));
}

TEST(SurfaceData, AMissingOrBrokenPictureIsALoadErrorNamingTheDesignerFileAndThePicture) {
    const std::string png = trimPng();
    // Four ways to fail: a file that does not exist, a PNG that starts correctly but ends halfway,
    // a file that is no picture at all, and a path that climbs out of the data folder.
    tbtest::BadDataFolder data("tb_surface_bad",
                               {{"build.json", R"({"scenes": []})"},
                                {"textures/cut.png", png.substr(0, png.size() / 2)},
                                {"textures/text.png", "not a picture"},
                                {"records/materials/missing.json", material("textures/none.png")},
                                {"records/materials/cut.json", material("textures/cut.png")},
                                {"records/materials/text.json", material("textures/text.png")},
                                {"records/materials/outside.json", material("../outside.png")}});
    struct Case {
        const char* record;
        const char* picture;
    } cases[] = {{"missing", "textures/none.png"},
                 {"cut", "textures/cut.png"},
                 {"text", "textures/text.png"},
                 {"outside", "../outside.png"}};
    for (auto& c : cases) {
        const std::string key = std::string("records/materials/") + c.record + ".json";
        const std::string error = data.recordError(key);
        // The message has to start its location with the record's key and the field, as in
        // "records/materials/cut.json: /texture"; the picture's path is looked for separately,
        // since it may stand anywhere in the text.
        EXPECT_NE(error.find(key + ": /texture"), std::string::npos) << error;
        EXPECT_NE(error.find(c.picture), std::string::npos) << error;
    }

    // A particle sprite is read the same way when its component loads.
    json sparks = json::parse(
        R"({"name": "Sparks", "components": [{"type": "ParticleSystem", "sprite": "textures/cut.png"}]})");
    // The object is passed in as parsed JSON, and no templates/sparks.json is written to the
    // folder: the name only tells the loader which file to blame. The folder does hold the half
    // picture that the sprite points to.
    const std::string error = tbtest::BadDataFolder::errorOf(
        [&] { instantiateJson(data.engine, sparks, "templates/sparks.json"); });
    EXPECT_NE(error.find("templates/sparks.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/sprite"), std::string::npos) << error;
    EXPECT_NE(error.find("textures/cut.png"), std::string::npos) << error;
}

// Single values are checked against their own range, and the two fog distances against each other.
// The end must lie strictly beyond the start, so 50 and 50 is refused just as 50 and 40 is, and in
// both cases the error is put on fogEnd.
TEST(SurfaceData, SkyAndFogValuesOutsideTheirRangesAreLoadErrorsNamingTheField) {
    tbtest::BadDataFolder data("tb_surface_sky", {{"build.json", R"({"scenes": []})"}});
    struct Case {
        const char* fields;
        const char* path;  // "" for a camera that loads
    } cases[] = {{R"("sky": true, "fogStart": 10, "fogEnd": 80, "sunGlow": 2)", ""},
                 {R"("sunGlow": -0.5)", "/sunGlow"},
                 {R"("sunGlow": 9)", "/sunGlow"},
                 {R"("fogStart": -1)", "/fogStart"},
                 {R"("fogEnd": 0)", "/fogEnd"},
                 {R"("fogStart": 50, "fogEnd": 40)", "/fogEnd"},
                 {R"("fogStart": 50, "fogEnd": 50)", "/fogEnd"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // The case's fields are spliced in after the type, so each must be a list of JSON members
        // without braces. The camera is the only component, hence /components/0 in the expected
        // path.
        json cam = json::parse(std::string(R"({"name": "Eye", "components": [{"type": "Camera", )") +
                               c.fields + "}]}");
        const std::string error =
            tbtest::BadDataFolder::errorOf([&] { instantiateJson(data.engine, cam, "templates/eye.json"); });
        // An empty path marks the case that must load, for which errorOf returns the text "no
        // error".
        if (*c.path == 0) {
            EXPECT_EQ(error, "no error");
        } else {
            EXPECT_NE(error.find(std::string("templates/eye.json: /components/0") + c.path),
                      std::string::npos)
                << error;
        }
    }
}

}  // namespace
