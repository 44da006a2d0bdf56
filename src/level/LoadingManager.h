#pragma once
// Changes scenes behind a loading screen: the scene is read in the background while a filled bar
// follows the loader's progress, the switch is held until the data is in, and the screen is
// removed once the new scene is active. One instance, kept across scene loads, so the same
// sequence sees the switch through; a later duplicate destroys itself.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class Engine;
struct AsyncLoad;
class GameObject;
class Image;

class LoadingManager : public Component {
  public:
    static Ref<LoadingManager>& instance(Engine& engine);  // the engine's registered one
    // Get-or-create: makes a "LoadingManager" object when no live instance is registered.
    static LoadingManager* loadingManager(Engine& engine);

    std::shared_ptr<AsyncLoad> loadScene;  // the load in progress; replaced by each request
    Ref<GameObject> loadingCanvas;         // the loading screen
    Ref<Image> loadingBar;                 // filled image, 0..1

    // Shows the loading screen and starts loading the scene at build index `index`.
    void LoadScene(int index);
    // Polls the load once per frame: the bar follows the progress, jumps to full once the data
    // is in (0.9), the switch is allowed, and the screen goes once the new scene is active.
    Sequence LoadingScene(int index);

    void onCreate() override;
};

}  // namespace tb
