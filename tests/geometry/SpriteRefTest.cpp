// Sprites named in data: decoded while the data loads, so a bad one is a load error naming the
// file that names it and the picture; every sprite the game's own data names loads.
#include "platform/geometry/SpriteRef.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "data/BadDataFolder.h"
#include "platform/data/DataLibrary.h"
#include "platform/geometry/ImageLibrary.h"
#include "platform/ui/Image.h"

namespace {

using namespace tb;

// A shipped picture's bytes, for a fixture folder.
std::string shippedPicture(const char* key) {
    // A picture that is missing reads as an empty string; the fixture would then hold an empty
    // `ui/ok.png`.
    std::ifstream in(defaultDataRoot() + "/" + key, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Sprites, AMissingOrBrokenSpriteIsALoadErrorNamingTheTemplateAndThePicture) {
    // The Image comes second, after the RectTransform, which is why the template errors point at
    // /components/1/sprite. `%s` is a marker replaced by hand, not a format string.
    const std::string image = R"({"name": "Button", "components": [{"type": "RectTransform"},
        {"type": "Image", "sprite": "%s"}]})";
    auto withSprite = [&](const char* key) {
        // Works on a copy, so the marker is still there for the next call; 2 is the marker's
        // length.
        std::string t = image;
        return t.replace(t.find("%s"), 2, key);
    };
    // The order of the scenes in `build.json` gives the numbers used below: a, b, c, ok and out
    // are 0 to 4.
    tbtest::BadDataFolder data(
        "tb_sprites",
        {{"build.json",
          R"({"scenes": ["scenes/a.json", "scenes/b.json", "scenes/c.json", "scenes/ok.json", "scenes/out.json"]})"},
         {"ui/ok.png", shippedPicture("ui/coin.png")},
         {"ui/broken.png", "not a picture"},
         {"templates/missing.json", withSprite("ui/none.png")},
         {"templates/broken.json", withSprite("ui/broken.png")},
         {"templates/ok.json", withSprite("ui/ok.png")},
         {"scenes/a.json", R"({"objects": [{"template": "templates/missing.json"}]})"},
         {"scenes/b.json", R"({"objects": [{"template": "templates/broken.json"}]})"},
         {"scenes/c.json",
          R"({"objects": [{"name": "Pad", "components": [{"type": "Image", "sprite": 3}]}]})"},
         {"scenes/ok.json", R"({"objects": [{"template": "templates/ok.json"}]})"},
         {"scenes/out.json",
          R"({"objects": [{"name": "Pad", "components": [{"type": "Image", "sprite": "../../etc/passwd"}]}]})"}});
    // Scene 3 is left out because it is the good one. Where a template holds the sprite, the error
    // names the template and not the scene that uses it; scenes 2 and 4 write the object inline
    // and are named themselves.
    const struct {
        int scene;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"templates/missing.json", "/components/1/sprite", "no sprite file \"ui/none.png\""}},
        {1, {"templates/broken.json", "/components/1/sprite", "ui/broken.png", "is not a PNG image"}},
        {2, {"scenes/c.json", "expected the path of a PNG image"}},
        {4, {"scenes/out.json", "/components/0/sprite", "is not a file inside the data folder"}},
    };
    for (const auto& c : cases) {
        const std::string e = data.sceneError(c.scene);
        for (const std::string& part : c.expected) EXPECT_NE(e.find(part), std::string::npos) << e;
    }
    // Stops here on failure, since the lines below dereference an object that exists only if the
    // scene loaded.
    ASSERT_EQ(data.sceneError(3), "no error");
    const Image* button = data.engine.findByPath("Button")->getComponent<Image>();
    EXPECT_EQ(button->sprite.key, "ui/ok.png");
    // The component must hold the very bitmap the library has cached under that key, not a second
    // decoded copy.
    EXPECT_EQ(button->sprite.bitmap, imageLibrary(data.engine).cached("ui/ok.png"));
}

// Every "sprite" and "itemIcon" string anywhere in the shipped data.
void collectSprites(const json& v, std::set<std::string>& out) {
    if (v.is_object()) {
        for (auto& [key, value] : v.items()) {
            // The set merges repeated names, so a picture used in many places is loaded and
            // reported once.
            if ((key == "sprite" || key == "itemIcon") && value.is_string())
                out.insert(value.get<std::string>());
            collectSprites(value, out);
        }
    } else if (v.is_array()) {
        for (const json& e : v) collectSprites(e, out);
    }
}

TEST(Sprites, EverySpriteTheGameNamesLoadsAsAPictureInsideTheDataFolder) {
    Engine engine;
    installData(engine, defaultDataRoot());
    std::set<std::string> sprites;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(defaultDataRoot()))
        if (entry.path().extension() == ".json")
            collectSprites(json::parse(std::ifstream(entry.path()), nullptr, false), sprites);
    // Parsing is told not to throw, and a file it cannot read adds no names. This lower bound
    // catches a walk that came back nearly empty.
    ASSERT_GE(sprites.size(), 10u) << "the interface names its pictures";
    for (const std::string& key : sprites) {
        const std::string error =
            tbtest::BadDataFolder::errorOf([&] { imageLibrary(engine).image(engine, key); });
        // `EXPECT` rather than `ASSERT`, so one run lists every sprite that fails.
        EXPECT_EQ(error, "no error") << key;
    }
}

}  // namespace
