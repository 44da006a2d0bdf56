#pragma once
// State and shared references of the level being played. One per level scene, reached through
// gameManager(); the newest one created wins.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class Camera;
class CameraController;
class GameObject;
class VolumeProfile;

class GameManager : public Component {
  public:
    static Ref<GameManager> instance;
    // Get-or-create: makes a "GameManager" object in the current scene when there is none.
    static GameManager* gameManager();

    Ref<GameObject> Player;                        // the active object tagged "Player"
    Ref<Camera> MainCamera;                        // camera of the active object tagged "MainCamera"
    Ref<CameraController> cameraController;        // on that same object
    std::shared_ptr<VolumeProfile> volumeProfile;  // of the first post-processing volume in the scene

    void TakeReferences();

    void onCreate() override;
};

}  // namespace tb
