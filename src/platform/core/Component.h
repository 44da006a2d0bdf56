#pragma once
// Base of every behaviour. The engine calls the hooks at fixed moments:
// created (at once when added to an active object), enabled/disabled, scene start (before the
// first frame), frame, physics step, trigger and contact notifications, inverse-kinematics pass,
// application quit, destroyed.
#include <string>
#include <typeindex>

#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace tb {

class Engine;
class GameObject;
class Transform;
class Collider;
struct Collision;

class Component : public EngineObject {
  public:
    ~Component() override = default;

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
};

}  // namespace tb
