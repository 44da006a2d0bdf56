#pragma once
// What the actors of a level share: the player, the main camera with its controller, and the
// post-processing profile. One per engine, filled by the level's manager whenever it takes its
// references; actors read it instead of reaching up to the manager.
#include <memory>

#include "platform/core/Ref.h"

namespace tb {

class Camera;
class CameraController;
class Engine;
class GameObject;
class VolumeProfile;

struct LevelContext {
    Ref<GameObject> Player;                        // the active object tagged "Player"
    Ref<Camera> MainCamera;                        // camera of the active object tagged "MainCamera"
    Ref<CameraController> cameraController;        // on that same object
    std::shared_ptr<VolumeProfile> volumeProfile;  // of the first post-processing volume

    // The engine's context as it stands.
    static LevelContext& of(Engine& engine);
    // The same, after making sure a level manager exists to fill it (a level without one gets one
    // made on first use, as a level's manager is made on demand).
    static LevelContext& require(Engine& engine);
    // Installed once by the level layer: makes or finds the manager of `engine`'s level.
    static void setManagerProvider(void (*provider)(Engine&));
};

}  // namespace tb
