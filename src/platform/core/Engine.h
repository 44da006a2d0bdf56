#pragma once
// The running engine: objects and components, the frame loop, timed sequences, systems and scenes.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/EventList.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

namespace tb {

namespace detail {
// A small number per extension type, handed out on first use, so finding an engine's extension
// is an index rather than a search by type (components ask for one every frame).
size_t nextExtensionId();
template <class T>
size_t extensionId() {
    static const size_t id = nextExtensionId();
    return id;
}
}  // namespace detail

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Time time;
    Random random;
    SceneManager scenes;
    int screenWidth = 1280, screenHeight = 720;  // pixels

    // One frame of the given real duration, scaled by time.timeScale. A duration that is not
    // finite or is negative counts as 0; a longer one than Time::maxFrameTime as that.
    void frame(float unscaledDt);

    // Objects.
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // Destroys at the end of the frame, or once delaySeconds of game time have passed.
    void destroy(GameObject* go, float delaySeconds = 0);
    void destroy(Component* c);
    void destroyImmediate(GameObject* go);
    GameObject* findWithTag(std::string_view tag) const;  // first active object
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    GameObject* findByName(std::string_view name) const;  // first active object
    GameObject* findByPath(std::string_view path) const;  // "Root/Child", active or not
    std::vector<GameObject*> roots() const;
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }

    template <class T>
    T* findComponent(bool includeInactive = false) const {
        for (auto& go : objects_)
            if (!go->destroyed() && (includeInactive || go->activeInHierarchy()))
                if (auto* t = go->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& go : objects_)
            if (!go->destroyed() && (includeInactive || go->activeInHierarchy()))
                for (auto* t : go->getComponents<T>()) out.push_back(t);
        return out;
    }

    // Systems: one instance per type, created on first use, in creation order within a phase.
    template <class T>
    T& system() {
        auto it = systemIndex_.find(typeid(T));
        if (it != systemIndex_.end()) return static_cast<T&>(*systems_[it->second]);
        auto p = std::make_unique<T>(*this);
        T& ref = *p;
        systemIndex_[typeid(T)] = systems_.size();
        systems_.push_back(std::move(p));
        return ref;
    }
    template <class T>
    T* findSystem() const {
        auto it = systemIndex_.find(typeid(T));
        return it == systemIndex_.end() ? nullptr : static_cast<T*>(systems_[it->second].get());
    }
    // Per-engine shared state that is not a frame system (record library, preferences, ...).
    template <class T>
    T& extension() {
        const size_t id = detail::extensionId<T>();
        if (id >= extensions_.size()) extensions_.resize(id + 1);
        std::shared_ptr<void>& slot = extensions_[id];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // Scene lifecycle: run creation steps of everything not yet created, then scene starts.
    void runCreationSteps();
    void runPendingStarts();
    // Replace every object not kept across loads with the content instantiated by `fill`.
    void replaceScene(const std::function<void()>& fill);
    void quit();  // application quit hooks
    // The application went to the background (true: a hidden page, a locked screen) or came
    // back (false). Raised by the platform between frames.
    EventList<bool> applicationPause;

    // Timed sequences (through Component::startSequence / stopAllSequences).
    void startSequence(Component& owner, Sequence seq);
    void stopSequences(const Component& owner);
    int runningSequences() const;

    // While a load scope is open, added components wait for runCreationSteps().
    struct LoadScope {
        explicit LoadScope(Engine& e) : e(e) { ++e.loadDepth_; }
        ~LoadScope() { --e.loadDepth_; }
        Engine& e;
    };
    bool loading() const { return loadDepth_ > 0; }

    // Hooks for the component model.
    void componentAttached(Component& c);
    void objectActiveChanged(GameObject& go, bool active);
    // Changes whenever a component is attached or destroyed or an object gets a new parent, so
    // systems can keep lookups of components on objects and their ancestors until it moves on.
    uint32_t structureVersion() const { return structureVersion_; }
    // Moves the structure version on and tells the systems which object changed.
    void structureChanged(GameObject& go);

  private:
    struct Slot {
        Component* owner;
        std::weak_ptr<EngineObject> ownerAlive;
        Sequence::Handle handle;
        WaitKind wait;
        double until;
        int32_t readyFrame;
        bool dead;
    };
    struct PendingDestroy {
        std::weak_ptr<EngineObject> target;
        double due;
    };
    // By index: a system created during a phase joins the list without invalidating the loop.
    template <class F>
    void forEachSystem(F&& f) {
        for (size_t i = 0; i < systems_.size(); ++i) f(*systems_[i]);
    }
    // Calls `hook` on the live, started components of `list` that were there when it began: one
    // added during it waits for the next, one destroyed or disabled before its turn is skipped.
    void callHook(const std::vector<std::shared_ptr<Component>>& list, void (Component::*hook)());
    void resume(size_t slotIndex);
    void killSlot(Slot& s);
    void compact();
    void resumeSequences(WaitKind kind);
    void endOfFrame();
    void processDestroys();
    void destroyNow(GameObject& go);
    void destroyComponentNow(Component& c);
    void createComponent(Component& c);
    void enableIfLive(Component& c);
    void disableIfLive(Component& c);
    void startComponent(Component& c);

    std::vector<std::shared_ptr<GameObject>> objects_;
    std::vector<std::shared_ptr<Component>> components_;  // creation order
    // Those of components_ whose type overrides onFrame / onPhysicsStep, in the same order and
    // compacted with it.
    std::vector<std::shared_ptr<Component>> frameSteppers_, physicsSteppers_;
    std::vector<std::weak_ptr<EngineObject>> pendingCreate_;
    std::vector<std::weak_ptr<EngineObject>> pendingStart_;
    std::vector<Sequence::Handle> running_;  // sequences being resumed right now (innermost last)
    bool inEndOfFrame_ = false;
    bool inFrame_ = false;
    int loadDepth_ = 0;
    std::vector<Slot> slots_;
    bool sequencesDirty_ = false;
    bool compactDue_ = false;  // an object or component was destroyed since the last compaction
    std::vector<PendingDestroy> pendingDestroys_;
    int64_t tickAccumulator_ = 0;  // in Time::tickUnitsPerSecond
    uint32_t structureVersion_ = 0;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::map<std::type_index, size_t> systemIndex_;
    std::vector<std::shared_ptr<void>> extensions_;  // by extensionId
    bool quitting_ = false;
};

}  // namespace tb
