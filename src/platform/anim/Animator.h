#pragma once
// Plays an animation state machine on its object. Game code drives it through parameters
// addressed by handles (`static const int speedId = Animator::stringToHash("Speed");`); clip
// events call registered methods of the components on this object by name, and after each update
// the components receive onAnimatorIk(0). The AnimatorSystem updates every enabled animator once
// per frame with the scaled frame time; a disabled animator neither advances nor sends events.
// A clip naming a model clip poses the visual-only joints of the SkeletonPoses (the
// SkinnedMeshRenderers) under this object that draw that model, never a joint following an object
// with a collider or rigidbody, blended across transitions as tracks are; those renderers are
// looked up once, and again when one is destroyed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class SkeletonPose;

class Animator : public Component {
  public:
    AnimatorControllerRef controller;  // key of a file under data/animators/
    float speed = 1;                   // playback rate of every state, 0 or more

    // The handle of a parameter or state name, the same in every run.
    static int stringToHash(std::string_view name);

    // Swaps the state machine: parameters return to their defaults, the default state starts.
    void setController(std::shared_ptr<const AnimatorController> c);
    const AnimatorController* controllerData() const { return bound_.get(); }

    // Parameters by handle; a handle the controller does not know is ignored (getters give 0).
    void setTrigger(int id);
    void resetTrigger(int id);
    void setBool(int id, bool value);
    void setInteger(int id, int value);
    void setFloat(int id, float value);
    // Moves the value towards `value` with a critically damped spring that takes about
    // dampTime seconds; call it every frame with that frame's deltaTime.
    void setFloat(int id, float value, float dampTime, float deltaTime);
    bool getBool(int id) const;
    int getInteger(int id) const;
    float getFloat(int id) const;
    bool isTriggerSet(int id) const;
    bool hasParameter(int id) const;

    // By name, for data: event relays, animation events and scenarios.
    void setTriggerNamed(const std::string& name) { setTrigger(stringToHash(name)); }
    void resetTriggerNamed(const std::string& name) { resetTrigger(stringToHash(name)); }
    void setBoolNamed(const std::string& name, bool v) { setBool(stringToHash(name), v); }
    void setIntegerNamed(const std::string& name, int v) { setInteger(stringToHash(name), v); }
    void setFloatNamed(const std::string& name, float v) { setFloat(stringToHash(name), v); }

    // Jumps to a state at its start without a cross-fade; an unknown name is ignored.
    void play(const std::string& state);

    // The playing state; during a cross-fade, the state being left.
    const std::string& currentStateName() const;
    // Time in the current state in clip lengths (1.5 = one and a half passes).
    float normalizedTime() const;
    // Moves the current state to that point without sending the events passed over.
    void setNormalizedTime(float t);
    bool isInTransition() const { return transitioning_; }
    const std::string& nextStateName() const;  // empty unless cross-fading

    // One step of the state machine; the AnimatorSystem calls it every frame.
    void update(float deltaTime);

    void onEnable() override;
    void onDisable() override;

  private:
    struct ParamValue {
        float f = 0;
        int i = 0;
        bool b = false;
        float velocity = 0;  // of the damped float
    };
    struct Playing {
        int state = -1;
        int loops = 0;       // completed passes of a looping clip
        float local = 0;     // seconds into the current pass
        float prevNorm = 0;  // normalized time before the last advance
        bool fresh = true;   // nothing played yet: events at time 0 are still due
    };

    void bindIfChanged();
    ParamValue* param(int id, AnimatorParameterType type);
    const ParamValue* param(int id, AnimatorParameterType type) const;
    const AnimationClipDesc* clipOf(int state) const;  // nullptr for a state without a clip
    float normalized(const Playing& p) const;
    void enter(Playing& p, int state);
    void advance(Playing& p, float dt);
    bool exitTimeReached(const Playing& p, const AnimatorTransition& t) const;
    bool conditionsHold(const AnimatorTransition& t) const;
    bool tryTransitions(const std::vector<AnimatorTransition>& list, bool fromAnyState);
    void take(const AnimatorTransition& t);
    void applyTracks(const Playing& p, float weight);
    void applyModelClip(const Playing& p, float weight);
    void dispatch(const AnimationEventDesc& ev);

    std::shared_ptr<const AnimatorController> bound_;
    std::vector<ParamValue> values_;  // parallel to the controller's parameters
    Playing current_, next_;
    bool transitioning_ = false;
    float transitionElapsed_ = 0, transitionDuration_ = 0;
    std::vector<const AnimationEventDesc*> dueEvents_;        // reused every update
    std::vector<std::shared_ptr<Component>> receivers_;       // reused for each event
    std::vector<std::vector<Ref<GameObject>>> trackTargets_;  // per clip, per track
    std::vector<std::vector<bool>> trackResolved_;
    std::vector<Ref<SkeletonPose>> skins_;  // under this object; looked up on first use
    bool skinsResolved_ = false;
};

}  // namespace tb
