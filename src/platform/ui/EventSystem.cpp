/*
 * Turns queued touches into handler calls once per frame. beforeFrameStep walks the touches held
 * over from the last frame and then the TouchInput queue; dispatch hit-tests each one, updates the
 * record of its pointer and calls handlers through send. Canvases and touch controls register
 * here: raycast reads the canvas list, and sampleControls runs last so that controls sample after
 * the frame's events. Handlers run in the middle of these loops and may change the scene or the
 * queue, which is why events are copied and objects are held by Ref.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"

namespace tb {

namespace {

enum class Kind { Down, Up, Click, Enter, Exit, Drag };

// Every active, enabled handler on the object. Handlers may add or destroy components, or the
// object itself, so the list is re-read by index and each component is kept alive for its call.
void send(GameObject* go, Kind kind, const PointerEventData& data) {
    if (!go || go->destroyed()) return;
    // Keeps the object and its component list in memory while a handler destroys it; the check
    // after the call then ends the loop.
    auto keepObject = go->shared_from_this();
    for (size_t i = 0; i < go->components().size(); ++i) {
        std::shared_ptr<Component> c = go->components()[i];
        if (!c->isActiveAndEnabled()) continue;
        auto* h = dynamic_cast<PointerHandler*>(c.get());
        if (!h) continue;
        switch (kind) {
            case Kind::Down:
                h->onPointerDown(data);
                break;
            case Kind::Up:
                h->onPointerUp(data);
                break;
            case Kind::Click:
                h->onPointerClick(data);
                break;
            case Kind::Enter:
                h->onPointerEnter(data);
                break;
            case Kind::Exit:
                h->onPointerExit(data);
                break;
            case Kind::Drag:
                h->onDrag(data);
                break;
        }
        if (go->destroyed()) return;
    }
}

// A disabled handler does not count, so a touch on its object goes on to the nearest ancestor with
// an enabled one.
bool hasHandler(const GameObject& go) {
    for (auto& c : go.components())
        if (c->isActiveAndEnabled() && dynamic_cast<PointerHandler*>(c.get())) return true;
    return false;
}

bool contains(const std::vector<Ref<GameObject>>& list, const GameObject* go) {
    for (auto& r : list)
        if (r.get() == go) return true;
    return false;
}

}  // namespace

// The touch queue exists from the start, so pushing the first touch never adds a system mid-frame.
EventSystem::EventSystem(Engine& engine) : input_(engine.system<TouchInput>()) {
    pointers_.reserve(10);
    newHover_.reserve(32);
    carried_.reserve(16);
    holding_.reserve(16);
}

void EventSystem::beforeFrameStep() {
    // Last frame's held-back touches move to carried_ and holding_ starts empty, so heldBack
    // answers for this frame only.
    std::swap(carried_, holding_);
    holding_.clear();
    if (dispatching()) {
        for (auto& p : pointers_) p.downThisFrame = false;
        // What the previous frame held back comes first, then the queue in arrival order. Handlers
        // may push touches while we go: those are delivered in this pass too.
        auto at = [&](size_t i) -> const TouchEvent& {
            return i < carried_.size() ? carried_[i] : input_.pending()[i - carried_.size()];
        };
        for (size_t i = 0; i < carried_.size() + input_.pending().size(); ++i) {
            // A copy, because a handler that pushes a touch may reallocate the queue at() refers
            // into.
            TouchEvent e = at(i);
            // Several moves of one touch in a row: only the last position matters.
            if (e.phase == TouchPhase::Move && i + 1 < carried_.size() + input_.pending().size()) {
                // Skipping loses no distance, as dispatch measures from the last delivered
                // position: from x = 0, moves to 10 and 25 give one drag of 25. Alternating moves
                // of two touches are not merged.
                const TouchEvent& next = at(i + 1);
                if (next.phase == TouchPhase::Move && next.id == e.id) continue;
            }
            // Once a touch is held back, the rest of it waits too, in order.
            if (heldBack(e.id))
                holding_.push_back(e);
            else
                dispatch(e);
        }
    } else {
        // The held-back ups are dropped below as well; releaseAll ends the touches they belong to.
        releaseAll();
    }
    carried_.clear();
    input_.clear();
    sampleControls();
}

bool EventSystem::heldBack(int id) const {
    for (const TouchEvent& e : holding_)
        if (e.id == id) return true;
    return false;
}

EventSystem::Pointer* EventSystem::find(int id) {
    for (auto& p : pointers_)
        if (p.used && p.id == id) return &p;
    return nullptr;
}

// Reuses the slot of the same id, else a free one, and grows the list only when all are in use.
// Growing may move the elements, so Pointer references taken earlier must not be used afterwards.
// The position is not reset; the callers set it.
EventSystem::Pointer& EventSystem::acquire(int id) {
    Pointer* slot = find(id);
    if (!slot)
        for (auto& p : pointers_)
            if (!p.used) {
                slot = &p;
                break;
            }
    if (!slot) slot = &pointers_.emplace_back();
    slot->used = true;
    slot->down = false;
    slot->downThisFrame = false;
    slot->lifted = false;
    slot->id = id;
    slot->press.reset();
    slot->hovered.clear();
    return *slot;
}

void EventSystem::dispatch(const TouchEvent& e) {
    switch (e.phase) {
        case TouchPhase::Down: {
            // A down for a touch still held means its up was lost: end that press first, unclicked.
            if (Pointer* old = find(e.id); old && old->down) release(*old, nullptr, old->position, false);
            // Looked up again: a released or hovering pointer keeps its slot and hover chain, so
            // updateHover sends only what changed.
            Pointer* existing = find(e.id);
            Pointer& p = existing ? *existing : acquire(e.id);
            p.down = true;
            p.downThisFrame = true;
            p.lifted = false;
            p.position = e.position;
            p.pressPosition = e.position;
            // Held by Ref because enter and exit handlers may destroy the element; the target is
            // worked out after they have run.
            Ref<GameObject> hit(raycast(e.position));
            PointerEventData data{e.id, e.position, vec2(0), e.position, nullptr, hit.get()};
            updateHover(p, hit.get(), data);
            GameObject* target = handlerTarget(hit.get());
            p.press = Ref<GameObject>(target);
            data.pointerPress = target;
            data.pointerEnter = hit.get();
            send(target, Kind::Down, data);
            break;
        }
        case TouchPhase::Move: {
            Pointer* existing = find(e.id);
            Pointer& p = existing ? *existing : acquire(e.id);
            if (!existing) p.position = e.position;  // a hovering pointer (mouse without a button)
            vec2 delta = e.position - p.position;
            p.position = e.position;
            Ref<GameObject> hit(raycast(e.position));
            PointerEventData data{e.id, e.position, delta, p.pressPosition, p.press.get(), hit.get()};
            updateHover(p, hit.get(), data);
            // Hovering pointers send enter and exit alone. A drag goes to the object that took the
            // down, even when the touch has left its rectangle.
            if (p.down && delta != vec2(0)) {
                data.pointerPress = p.press.get();
                data.pointerEnter = hit.get();
                send(p.press.get(), Kind::Drag, data);
            }
            break;
        }
        case TouchPhase::Up:
        case TouchPhase::Cancel: {
            const bool cancel = e.phase == TouchPhase::Cancel;
            Pointer* p = find(e.id);
            if (!p) return;  // never went down: nothing to end
            Ref<GameObject> hit(raycast(e.position));
            if (p->down) {
                vec2 delta = e.position - p->position;
                p->position = e.position;
                // The last stretch of motion is sent before the up, so a flick whose only movement
                // arrives with its up still drags.
                if (!cancel && delta != vec2(0)) {
                    PointerEventData drag{e.id,           e.position, delta, p->pressPosition,
                                          p->press.get(), hit.get()};
                    send(p->press.get(), Kind::Drag, drag);
                }
                if (!cancel && p->downThisFrame && !p->lifted) {
                    // The whole touch came between two frames: it clicks now and lifts at the
                    // start of the next frame, so every control sees it held in this one.
                    p->lifted = true;
                    if (GameObject* clicked = clickTarget(*p, hit.get())) {
                        PointerEventData data{e.id,    e.position, vec2(0), p->pressPosition,
                                              clicked, hit.get()};
                        send(clicked, Kind::Click, data);
                    }
                    // From here heldBack is true for this id. Of two taps in one frame (down, up,
                    // down, up), the first up clicks and waits, and the second tap queues behind
                    // it. Next frame that up releases, then the second tap goes the same way.
                    holding_.push_back(e);
                    return;
                }
                // A lifted touch has had its click already, so its delayed up must not click
                // again.
                release(*p, hit.get(), e.position, !cancel && !p->lifted);
            }
            p->position = e.position;
            // A finished touch hovers over nothing.
            PointerEventData data{e.id, e.position, vec2(0), p->pressPosition, nullptr, nullptr};
            updateHover(*p, nullptr, data);
            p->used = false;
            break;
        }
    }
}

// Compares handler targets, not the elements hit: pressing a button's label and lifting on its
// background clicks, as both lead up to the button. Lifting over another target or over nothing
// gives nullptr.
GameObject* EventSystem::clickTarget(const Pointer& p, GameObject* hit) {
    GameObject* press = p.press.get();
    return press && handlerTarget(hit) == press ? press : nullptr;
}

void EventSystem::release(Pointer& p, GameObject* hit, vec2 position, bool allowClick) {
    Ref<GameObject> press = p.press;
    // The click is decided where the touch ends, before any up handler changes the interface.
    bool click = allowClick && clickTarget(p, hit);
    // The record is cleared before the handlers run, so one that asks isPointerDown or
    // pressedObject during the up finds the touch ended. The local Ref still reaches the object,
    // and the click is skipped if the up handler destroyed it.
    p.down = false;
    p.press.reset();
    PointerEventData data{p.id, position, vec2(0), p.pressPosition, press.get(), hit};
    send(press.get(), Kind::Up, data);
    if (click && press) send(press.get(), Kind::Click, data);
}

// Only differences between the old and new chains send events. Moving from a label to the button
// around it turns [label, button, canvas] into [button, canvas], which exits the label and leaves
// the button entered. Exits come before enters, both from the deepest object upward.
void EventSystem::updateHover(Pointer& p, GameObject* hit, PointerEventData& data) {
    newHover_.clear();
    for (GameObject* g = hit; g; g = g->transform().parent()) newHover_.emplace_back(g);
    // The pointer holds the new chain before any handler runs; the old one is compared against it.
    std::swap(p.hovered, newHover_);
    auto& now = p.hovered;
    auto& before = newHover_;
    for (auto& r : before)
        if (GameObject* g = r.get(); g && !contains(now, g)) send(g, Kind::Exit, data);
    for (auto& r : now)
        if (GameObject* g = r.get(); g && !contains(before, g)) send(g, Kind::Enter, data);
}

// Frees each slot after its events, so calling this every frame without a marker sends nothing
// more once the touches have ended.
void EventSystem::releaseAll() {
    for (auto& p : pointers_) {
        if (!p.used) continue;
        if (p.down) release(p, nullptr, p.position, false);
        PointerEventData data{p.id, p.position, vec2(0), p.pressPosition, nullptr, nullptr};
        updateHover(p, nullptr, data);
        p.used = false;
    }
}

void EventSystem::sampleControls() {
    // Walked by index since a sampler may change the list while it runs. The raw sampler pointer
    // is used only after its owner is found alive and enabled.
    for (size_t i = 0; i < samplers_.size(); ++i) {
        Component* c = samplers_[i].owner.get();
        if (c && c->isActiveAndEnabled()) samplers_[i].sampler->samplePointerFrame();
    }
}

GameObject* EventSystem::handlerTarget(GameObject* go) {
    for (GameObject* g = go; g; g = g->transform().parent())
        if (!g->destroyed() && hasHandler(*g)) return g;
    return nullptr;
}

GameObject* EventSystem::raycast(vec2 point) {
    best_ = nullptr;
    seq_ = 0;
    for (size_t i = 0; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i].get();
        // A canvas nested in an enabled one is skipped, because the walk from the root covers it
        // with the root's sorting order. If all canvases above it are disabled, it is a root
        // itself.
        if (!c || !c->isActiveAndEnabled() || Canvas::rootOf(c->gameObject()) != c) continue;
        GameObject* parent = c->gameObject().transform().parent();
        // Groups above the canvas are checked here, since hitTest sees only those on the canvas
        // object and below.
        bool allowed = !parent || CanvasGroup::effectiveBlocksRaycasts(*parent);
        if (allowed) hitTest(c->gameObject(), c->sortingOrder, int(i), point);
    }
    return best_;
}

void EventSystem::hitTest(GameObject& go, int order, int canvasIndex, vec2 point) {
    // Numbered before the children are visited, so a child ranks above its parent and a later
    // sibling above an earlier one.
    int seq = seq_++;
    const Graphic* graphic = nullptr;
    for (auto& c : go.components()) {
        if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->enabled() && !g->blocksRaycasts)
            return;  // nothing below receives touches
        if (auto* cv = dynamic_cast<const Canvas*>(c.get()); cv && !cv->enabled()) return;  // not drawn
        if (auto* g = dynamic_cast<const Graphic*>(c.get());
            g && !graphic && g->enabled() && g->raycastTarget)
            graphic = g;
    }
    if (graphic) {
        auto* rt = go.getComponent<RectTransform>();
        // Compared in turn by order, canvas index and visit number: (1, 0, 2) beats (0, 3, 9) on
        // order, and (0, 1, 2) beats (0, 0, 9) on canvas.
        bool above =
            !best_ || std::tie(order, canvasIndex, seq) > std::tie(bestOrder_, bestCanvas_, bestSeq_);
        if (rt && above && rt->contains(point)) {
            best_ = &go;
            bestOrder_ = order;
            bestCanvas_ = canvasIndex;
            bestSeq_ = seq;
        }
    }
    const auto& children = go.transform().children();
    // The object's own active flag is enough, since the walk starts at an active canvas. Children
    // are visited even when the point lies outside the parent, so parts that stick out can be hit.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->activeSelf() && !children[i]->destroyed())
            hitTest(*children[i], order, canvasIndex, point);
}

int EventSystem::activePointerCount() const {
    int n = 0;
    for (auto& p : pointers_) n += p.used;
    return n;
}

// Stays true through the frame of a quick tap, whose up waits for the next one.
bool EventSystem::isPointerDown(int id) const {
    for (auto& p : pointers_)
        if (p.used && p.id == id) return p.down;
    return false;
}

// Also nullptr for a held touch that found no handler when it went down.
GameObject* EventSystem::pressedObject(int id) const {
    for (auto& p : pointers_)
        if (p.used && p.id == id && p.down) return p.press.get();
    return nullptr;
}

void EventSystem::addCanvas(Canvas& c) {
    // Removing first keeps one entry per canvas and moves a re-enabled one to the end, above
    // others of equal order.
    std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == &c; });
    canvases_.emplace_back(&c);
}

void EventSystem::removeCanvas(Canvas& c) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == &c; });
}

void EventSystem::addSampler(Component& owner, FrameSampler& s) {
    // One sampler per owner: registering again replaces the earlier one.
    removeSampler(owner);
    samplers_.push_back({Ref<Component>(&owner), &s});
}

void EventSystem::removeSampler(Component& owner) {
    std::erase_if(samplers_, [&](const Sampler& s) { return !s.owner || s.owner.get() == &owner; });
}

}  // namespace tb
