#pragma once
// A build list of small hand-written scenes for the long-lived services: index 0 and 1 are menu
// scenes, 2 and up levels. Each scene is a JSON list of objects, loaded through the real scene
// manager, so creation steps, scene starts and the active-scene-changed notification run as in the game.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"

namespace tbtest {

class ServiceScenes {
  public:
    explicit ServiceScenes(tb::Engine& engine, int count = 6)
        : engine_(engine), objects_(size_t(count), "[]") {
        engine.scenes.buildList.clear();
        for (int i = 0; i < count; ++i) engine.scenes.buildList.push_back("scene" + std::to_string(i));
        engine.scenes.prepare = [this](const std::string& path) {
            size_t i = 0;
            while (i < engine_.scenes.buildList.size() && engine_.scenes.buildList[i] != path) ++i;
            return std::make_unique<Content>(tb::json::parse(i < objects_.size() ? objects_[i] : "[]"), path);
        };
    }
    // The objects of the scene at a build index, as a JSON list.
    void set(int buildIndex, std::string objects) { objects_[size_t(buildIndex)] = std::move(objects); }

  private:
    struct Content : tb::SceneContent {
        Content(tb::json o, std::string f) : objects(std::move(o)), file(std::move(f)) {}
        void instantiate(tb::Engine& engine) override {
            for (auto& o : objects) tb::instantiateJson(engine, o, file);
        }
        tb::json objects;
        std::string file;
    };
    tb::Engine& engine_;
    std::vector<std::string> objects_;
};

}  // namespace tbtest
