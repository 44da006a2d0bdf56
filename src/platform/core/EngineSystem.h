#pragma once
// A service of the engine layer (physics, navigation, animation, interface, rendering) that
// takes part in the frame. The engine calls the phases in frame order:
//   frameStart -> physics ticks -> beforeFrameStep (touches) -> component frame steps ->
//   sequences -> afterSequences (animation) -> render -> beforeEndOfFrame -> end of frame.
namespace tb {

class GameObject;

class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void frameStart() {}
    virtual void physicsTick(float dt) {}  // after every component's physics step
    virtual void beforeFrameStep() {}
    virtual void afterSequences() {}
    virtual void render() {}
    virtual void beforeEndOfFrame() {}
    virtual void sceneActivated() {}  // a new scene's creation steps ran; its scene starts follow
    virtual void objectActiveChanged(GameObject& go, bool active) {}
    // A component was attached to or destroyed on `go`, or `go` got a new parent: lookups of
    // components on `go`, its ancestors and its descendants may be out of date.
    virtual void objectStructureChanged(GameObject& go) {}
};

}  // namespace tb
