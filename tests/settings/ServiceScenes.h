#pragma once
// A build list of small hand-written scenes for the long-lived services: index 0 and 1 are menu
// scenes, 2 and up levels. Each scene is a JSON list of objects, loaded through the real scene
// manager, so creation steps, scene starts and the active-scene-changed notification run as in
// the game. A scene can instead be the shipped one at its index, read by the installed loader.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"

namespace tbtest {

class ServiceScenes {
  public:
    // As many scenes as the shipped build list, so the shipped scene layout fits it, and six at least
    // (two menus and four levels) for an engine without the shipped data.
    explicit ServiceScenes(tb::Engine& engine)
        : engine_(engine),
          shippedList_(engine.scenes.buildList),
          shippedPrepare_(engine.scenes.prepare),
          objects_(std::max<size_t>(shippedList_.size(), 6), "[]") {
        engine.scenes.buildList.clear();
        for (size_t i = 0; i < objects_.size(); ++i)
            engine.scenes.buildList.push_back("scene" + std::to_string(i));
        engine.scenes.prepare = [this](const std::string& path) -> std::unique_ptr<tb::SceneContent> {
            const auto& list = engine_.scenes.buildList;
            size_t i = 0;
            while (i < list.size() && list[i] != path) ++i;
            if (i < shippedList_.size() && path == shippedList_[i] && shippedPrepare_)
                return shippedPrepare_(path);
            return std::make_unique<Content>(tb::json::parse(i < objects_.size() ? objects_[i] : "[]"), path);
        };
    }
    // The objects of the scene at a build index, as a JSON list.
    void set(int buildIndex, std::string objects) { objects_[size_t(buildIndex)] = std::move(objects); }
    // The shipped scene of the data's build list at that index.
    void shipped(int buildIndex) {
        engine_.scenes.buildList.at(size_t(buildIndex)) = shippedList_.at(size_t(buildIndex));
    }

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
    std::vector<std::string> shippedList_;
    std::function<std::unique_ptr<tb::SceneContent>(const std::string&)> shippedPrepare_;
    std::vector<std::string> objects_;
};

}  // namespace tbtest
