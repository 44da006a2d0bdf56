#pragma once
// Base of every behaviour. The engine calls the hooks at fixed moments:
// created (at once when added to an active object), enabled/disabled, scene start (before the
// first frame), frame, physics step, trigger and contact notifications, inverse-kinematics pass,
// application quit, destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace tb {

class Engine;
class GameObject;
class Transform;
class Collider;
struct Collision;

// The per-step hooks, as bits of Component::stepHooks().
enum StepHook : uint8_t {
    kStepFrame = 1u << 0,    // onFrame
    kStepPhysics = 1u << 1,  // onPhysicsStep
    kStepAll = kStepFrame | kStepPhysics,
};

class Component : public EngineObject {
  public:
    ~Component() override = default;

    // Makes a T that knows which per-step hooks its type overrides, so the engine calls only
    // those (GameObject::addComponent<T> and the data loader make components this way). A
    // component made otherwise gets every call, as a type that overrides them all would.
    template <class T>
    static std::shared_ptr<T> make();
    // The StepHook bits of the hooks the engine calls on this component.
    uint8_t stepHooks() const { return stepHooks_; }

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    // Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Registered type name, or "Component" when unregistered.
    const std::string& typeName() const;
    // Gives a component type its name for typeName(); type registration calls it once per type.
    static void nameType(std::type_index type, std::string name);

    // Timed sequences on this component's scheduler. Starting one on an inactive object does
    // nothing. Stopping, deactivating the object or destroying the component ends them.
    void startSequence(Sequence seq);
    void stopAllSequences();

    // Engine hooks.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onSceneStart() {}
    virtual void onFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onTriggerStay(Collider& other) {}
    virtual void onTriggerExit(Collider& other) {}
    virtual void onContactEnter(const Collision& c) {}
    virtual void onContactStay(const Collision& c) {}
    virtual void onContactExit(const Collision& c) {}
    virtual void onAnimatorIk(int layer) {}
    virtual void onApplicationQuit() {}
    virtual void onDestroy() {}

  private:
    friend class Engine;
    friend class GameObject;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;  // onEnable delivered and onDisable not yet
    uint8_t stepHooks_ = kStepAll;
};

// The StepHook bits of the hooks T overrides. A hook counts as overridden unless name lookup in T
// finds Component's own, decided by the member pointer's type: the values of pointers to virtual
// functions compare by vtable slot, so an override would compare equal to the base's. A member of
// the same name that is not the hook, or one out of reach, counts as overridden: that only costs a call.
template <class T>
constexpr uint8_t stepHooksOf() {
    static_assert(std::is_base_of_v<Component, T>);
    constexpr bool frame = !requires {
        requires std::is_same_v<decltype(&T::onFrame), void (Component::*)()>;
    };
    constexpr bool physics = !requires {
        requires std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>;
    };
    return uint8_t((frame ? kStepFrame : 0) | (physics ? kStepPhysics : 0));
}

template <class T>
std::shared_ptr<T> Component::make() {
    auto c = std::make_shared<T>();
    static_cast<Component&>(*c).stepHooks_ = stepHooksOf<T>();
    return c;
}

}  // namespace tb
