#pragma once
// Applies a post-processing profile to the cameras whose post-processing switch is on. A global
// volume applies everywhere; among live global volumes the highest priority wins.
#include <memory>

#include "platform/core/Component.h"
#include "platform/render/VolumeProfile.h"

namespace tb {

class PostProcessVolume : public Component {
  public:
    std::shared_ptr<VolumeProfile> profile;
    bool isGlobal = true;
    float priority = 0;
    float weight = 1;  // 0..1, scales the effects' strength

    // The winning live global volume with a profile, or nullptr.
    static PostProcessVolume* active(Engine& engine);

    void onEnable() override;
    void onDisable() override;
};

}  // namespace tb
