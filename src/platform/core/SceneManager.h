#pragma once
// Scenes by build index. A load replaces every loaded scene; the asynchronous form parses in
// the frame after the request, holds at progress 0.9 until activation is allowed, and then
// activates at the start of a frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/EventList.h"

namespace tb {

class Engine;

struct Scene {
    std::string name;
    std::string path;
    int buildIndex = -1;
};

// Parsed scene content, ready to be instantiated into the engine.
class SceneContent {
  public:
    virtual ~SceneContent() = default;
    virtual void instantiate(Engine& engine) = 0;
};

struct AsyncLoad {
    float progress = 0;
    bool allowSceneActivation = true;
    bool isDone = false;
};

class SceneManager {
  public:
    explicit SceneManager(Engine& engine) : engine_(engine) {}

    // Turns a scene file path into content; throws the loader's error for bad data.
    std::function<std::unique_ptr<SceneContent>(const std::string& path)> prepare;
    std::vector<std::string> buildList;  // scene file paths by build index

    int sceneCountInBuildSettings() const { return int(buildList.size()); }
    const Scene& activeScene() const { return active_; }

    // Synchronous load (start-up, tests, the scenario runner).
    void loadScene(int buildIndex);
    void loadScenePath(const std::string& path, int buildIndex = -1);
    std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex);

    // Raised once after each scene activation: (previous, new).
    EventList<const std::pair<Scene, Scene>&> activeSceneChanged;

    void update();  // advance a pending asynchronous load; called by the engine at frame start

  private:
    void activate(std::unique_ptr<SceneContent> content, const std::string& path, int buildIndex);
    Engine& engine_;
    Scene active_;
    struct Pending {
        int buildIndex;
        std::shared_ptr<AsyncLoad> op;
        std::unique_ptr<SceneContent> content;
        int32_t requestFrame;
    };
    std::unique_ptr<Pending> pending_;
};

}  // namespace tb
