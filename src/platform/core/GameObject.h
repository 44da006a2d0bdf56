#pragma once
// A named object in a scene: transform, tag, layer, active flag and its components.
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace tb {

class Engine;

class GameObject : public EngineObject {
  public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    Engine& engine() const { return engine_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    std::string name;
    std::string tag = "Untagged";
    int layer() const { return layer_; }
    void setLayer(int layer);
    bool compareTag(std::string_view t) const { return tag == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);
    void flipActive() { setActive(!activeSelf_); }

    // Kept across scene loads (only meaningful on a root object; children follow their root).
    void keepAcrossLoads();
    bool keptAcrossLoads() const;

    // Name path from the scene root ("Player/Camera").
    std::string path() const;

    // Adds a component; its creation step runs at once when the object is active.
    template <class T>
    T* addComponent() {
        auto c = Component::make<T>();
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    // One made by Component::make<T> gets only the per-step calls its type takes; any other, all.
    Component* addComponent(std::shared_ptr<Component> c) {
        Component* raw = c.get();
        attach(std::move(c));
        return raw;
    }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth-first, this object first; inactive objects are skipped unless asked for.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (GameObject* ch : transform_.children())
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object, then its ancestors.
    template <class T>
    T* getComponentInParent() {
        for (GameObject* g = this; g; g = g->transform_.parent())
            if (auto* t = g->getComponent<T>()) return t;
        return nullptr;
    }

    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  private:
    friend class Engine;
    friend class Transform;
    void attach(std::shared_ptr<Component> c);
    void propagateActive(bool wasActive);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto* t : getComponents<T>()) out.push_back(t);
        for (GameObject* ch : transform_.children()) ch->collectInChildren<T>(out, includeInactive);
    }

    Engine& engine_;
    Transform transform_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool keep_ = false;
    std::vector<std::shared_ptr<Component>> components_;
};

}  // namespace tb
