#pragma once
// Delivers the frame's touches to the interface. In the engine's phase before the component
// frame steps it drains TouchInput in order and, per touch, hit-tests the topmost element that
// receives touches and sends pointer events to the PointerHandler components there. Then it lets
// the touch controls sample their per-frame values, so those are ready for every frame step.
//
// Every touch is held in at least one frame. A touch whose down and up both came since the last
// frame (a quick tap at a low frame rate) gets its click in this frame but its up at the start of
// the next one, so held controls see it for a frame: a tap on a button presses it, a tap on the
// stick steers, a flick on the look-pad turns. Later events of that touch wait with its up.
// A cancelled touch (the system took it) ends at once like an up, but never clicks.
//
// Dispatch needs an active EventSystemObject in the scene (the "EventSystem" object): without
// one, touches are dropped and touches in progress are released (up, no click, then exit).
//
// An element receives touches when its object is active, it has a RectTransform and an enabled
// Graphic with raycastTarget, it lies under an enabled Canvas, and every enabled CanvasGroup up
// the chain blocks raycasts. Topmost: higher root-canvas sortingOrder, then (for equal orders) the
// canvas enabled later, then later in depth-first hierarchy order (children above parents).
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/TouchInput.h"

namespace tb {

class Engine;
class Canvas;
class Component;
class GameObject;

class EventSystem : public EngineSystem {
  public:
    // Receives one call per frame after the touches were delivered (touch controls).
    class FrameSampler {
      public:
        virtual ~FrameSampler() = default;
        virtual void samplePointerFrame() = 0;
    };

    explicit EventSystem(Engine& engine);

    void beforeFrameStep() override;

    // Topmost element under a screen point that receives touches, or nullptr.
    GameObject* raycast(vec2 point);
    // Nearest object from `go` upward holding an active, enabled PointerHandler, or nullptr.
    static GameObject* handlerTarget(GameObject* go);

    // Touches currently tracked (down, or hovering after a move without a down).
    int activePointerCount() const;
    bool isPointerDown(int id) const;
    // The object that received the down of a touch still held, or nullptr.
    GameObject* pressedObject(int id) const;
    // True while an active EventSystemObject exists.
    bool dispatching() const { return markers_ > 0; }

    // Bookkeeping called by the interface components.
    void addMarker() { ++markers_; }
    void removeMarker() { --markers_; }
    void addCanvas(Canvas& c);
    void removeCanvas(Canvas& c);
    void addSampler(Component& owner, FrameSampler& s);
    void removeSampler(Component& owner);

  private:
    struct Pointer {
        bool used = false;
        bool down = false;
        bool downThisFrame = false;  // went down in this frame's delivery
        bool lifted = false;         // its up came in the frame it went down: clicked, the up waits
        int id = 0;
        vec2 position{0};
        vec2 pressPosition{0};
        Ref<GameObject> press;
        std::vector<Ref<GameObject>> hovered;  // element under the touch and its ancestors
    };
    struct Sampler {
        Ref<Component> owner;
        FrameSampler* sampler;
    };

    void dispatch(const TouchEvent& e);
    bool heldBack(int id) const;
    // The pressed object if the touch would click it ending over `hit`, else nullptr.
    static GameObject* clickTarget(const Pointer& p, GameObject* hit);
    Pointer* find(int id);
    Pointer& acquire(int id);
    void updateHover(Pointer& p, GameObject* hit, PointerEventData& data);
    void release(Pointer& p, GameObject* hit, vec2 position, bool allowClick);
    void releaseAll();
    void sampleControls();
    void hitTest(GameObject& go, int sortingOrder, int canvasIndex, vec2 point);

    TouchInput& input_;  // systems live as long as the engine
    int markers_ = 0;
    std::vector<Pointer> pointers_;
    std::vector<Ref<Canvas>> canvases_;  // enable order
    std::vector<Sampler> samplers_;
    std::vector<TouchEvent> carried_;        // held back by the previous frame, delivered first
    std::vector<TouchEvent> holding_;        // held back in this frame, for the next
    std::vector<Ref<GameObject>> newHover_;  // scratch for the hover chain, kept for its capacity
    // Hit test state.
    GameObject* best_ = nullptr;
    int bestOrder_ = 0, bestCanvas_ = 0, bestSeq_ = 0, seq_ = 0;
};

}  // namespace tb
