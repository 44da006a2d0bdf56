#pragma once
// Updates every enabled Animator once per frame, in the frame's animation slot (after timed
// sequences resume, before rendering), with the scaled frame time. Also loads animator files
// once per engine and shares them between the animators that name them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/EngineSystem.h"

namespace tb {

class Animator;
class AnimatorController;
class Engine;

class AnimatorSystem : public EngineSystem {
  public:
    explicit AnimatorSystem(Engine& engine) : engine_(engine) {}

    // The controller in the animator file under `key`, read on first use. Throws DataError.
    std::shared_ptr<const AnimatorController> controller(const std::string& key);

    void add(Animator& a);
    void remove(Animator& a);

    void afterSequences() override;

  private:
    Engine& engine_;
    std::map<std::string, std::shared_ptr<const AnimatorController>> controllers_;
    std::vector<Animator*> animators_;  // enabled ones, in the order they were enabled
    bool updating_ = false;
    bool holes_ = false;
};

}  // namespace tb
