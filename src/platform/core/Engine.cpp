/*
 * Keeps the engine's objects, components and timed sequences and drives them frame by frame. A
 * component is attached, created, enabled and started in that order; creation is put off while
 * content loads or its object is inactive. Destroying marks entries in the engine's lists, and
 * compact() erases them once no frame is running, so loops can go by index while hooks add or
 * destroy things. frame() handles scene changes and starts first, then physics ticks, onFrame,
 * sequences, rendering and the end-of-frame work.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <exception>

namespace tb {

// One counter serves the whole process, so ids are unique across engines; it is atomic so that two
// threads asking at once still get different numbers.
size_t detail::nextExtensionId() {
    static std::atomic<size_t> next{0};
    return next++;
}

Engine::Engine() : scenes(*this) {}

Engine::~Engine() {
    // Tear down objects first: their components detach from the systems while those still exist.
    for (size_t i = 0; i < objects_.size(); ++i) {
        // Destroying leaves the entry in objects_, so the index stays good. Children go with their
        // root.
        auto go = objects_[i];
        if (!go->destroyed() && !go->transform().parent()) destroyNow(*go);
    }
    for (auto& s : slots_) killSlot(s);
    slots_.clear();
    objects_.clear();
    frameSteppers_.clear();
    physicsSteppers_.clear();
    components_.clear();
    systems_.clear();
    extensions_.clear();
}

// ---------------------------------------------------------------- objects

GameObject* Engine::createObject(std::string name, GameObject* parent) {
    auto go = std::make_shared<GameObject>(*this, std::move(name));
    objects_.push_back(go);
    if (parent) go->transform().setParent(parent, false);
    return go.get();
}

// The delay counts in scaled game time and a negative one counts as zero. Asked at time 10 with a
// delay of 2, the object goes at the first end of frame where time.time has reached 12; until then
// it lives on as usual.
void Engine::destroy(GameObject* go, float delaySeconds) {
    if (!go || go->destroyed()) return;
    pendingDestroys_.push_back({go->weak_from_this(), time.time + std::max(0.0f, delaySeconds)});
}

void Engine::destroy(Component* c) {
    if (!c || c->destroyed()) return;
    pendingDestroys_.push_back({c->weak_from_this(), time.time});
}

void Engine::destroyImmediate(GameObject* go) {
    if (go && !go->destroyed()) destroyNow(*go);
}

void Engine::destroyNow(GameObject& go) {
    if (go.destroyed()) return;
    // Holds the object through its own handlers, whatever references they drop.
    auto keepAlive = go.shared_from_this();
    // Children first, so a parent's handlers still find its object while children go.
    while (!go.transform().children().empty()) {
        // The call takes the child out of this list, which is what ends the loop.
        GameObject* c = go.transform().children().back();
        destroyNow(*c);
    }
    // Counts down because each call erases its component from this same list.
    for (size_t i = go.components_.size(); i-- > 0;) destroyComponentNow(*go.components_[i]);
    if (GameObject* p = go.transform().parent()) std::erase(p->transform().children_, &go);
    go.transform().parent_ = nullptr;
    go.destroyed_ = true;
    compactDue_ = true;
}

// The order is onDisable, sequences, onDestroy, and the destroyed mark is set after all of them,
// so handlers still see a component that counts as existing. onDestroy goes only to components
// that had onCreate.
void Engine::destroyComponentNow(Component& c) {
    if (c.destroyed()) return;
    auto keepAlive = c.shared_from_this();
    disableIfLive(c);
    stopSequences(c);
    if (c.created_) c.onDestroy();
    stopSequences(c);  // onDestroy may have started one
    c.destroyed_ = true;
    compactDue_ = true;
    if (c.owner_) {
        std::erase_if(c.owner_->components_, [&](auto& p) { return p.get() == &c; });
        structureChanged(*c.owner_);
    } else {
        ++structureVersion_;
    }
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    for (auto& go : objects_)
        if (go->tag == tag && go->activeInHierarchy()) return go.get();
    return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& go : objects_)
        if (go->tag == tag && go->activeInHierarchy()) out.push_back(go.get());
    return out;
}

GameObject* Engine::findByName(std::string_view name) const {
    for (auto& go : objects_)
        if (go->name == name && go->activeInHierarchy()) return go.get();
    return nullptr;
}

// Splits at the first slash: "A/B/C" looks for a root named A, then for "B/C" below it. If that
// fails, the next root with the same name is tried. Unlike the tag and name searches, a root need
// not be active to match.
GameObject* Engine::findByPath(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& go : objects_) {
        if (go->destroyed() || go->transform().parent() || go->name != first) continue;
        if (slash == std::string_view::npos) return go.get();
        if (GameObject* g = go->transform().find(path.substr(slash + 1))) return g;
    }
    return nullptr;
}

std::vector<GameObject*> Engine::roots() const {
    std::vector<GameObject*> out;
    for (auto& go : objects_)
        if (!go->destroyed() && !go->transform().parent()) out.push_back(go.get());
    return out;
}

// ---------------------------------------------------------------- component lifecycle

void Engine::componentAttached(Component& c) {
    structureChanged(*c.owner_);
    auto owned = std::static_pointer_cast<Component>(c.shared_from_this());
    if (c.stepHooks_ & kStepFrame) frameSteppers_.push_back(owned);
    if (c.stepHooks_ & kStepPhysics) physicsSteppers_.push_back(owned);
    components_.push_back(std::move(owned));
    // While loading, or on an inactive object, the component waits in pendingCreate_ without any
    // hook called. runCreationSteps picks it up later, or objectActiveChanged when the object is
    // switched on.
    if (loadDepth_ > 0 || !c.owner_->activeInHierarchy()) {
        pendingCreate_.push_back(c.weak_from_this());
        return;
    }
    createComponent(c);
}

void Engine::createComponent(Component& c) {
    if (c.created_ || c.destroyed()) return;
    // Set before the hook, so activation changes made inside onCreate cannot create it a second
    // time. Queuing the start first also puts it ahead of components that its onCreate adds.
    c.created_ = true;
    pendingStart_.push_back(c.weak_from_this());
    c.onCreate();
    // onCreate may have destroyed the component.
    if (!c.destroyed()) enableIfLive(c);
}

void Engine::enableIfLive(Component& c) {
    if (c.live_ || !c.created_ || c.destroyed() || !c.enabled_ || !c.owner_->activeInHierarchy()) return;
    // Set before the hook, as in disableIfLive, so a nested call finds the state already changed
    // and each onEnable is paired with at most one onDisable.
    c.live_ = true;
    c.onEnable();
}

void Engine::disableIfLive(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    c.onDisable();
}

void Engine::startComponent(Component& c) {
    c.started_ = true;
    c.onSceneStart();
}

void Engine::runCreationSteps() {
    // Creation steps may add components or instantiate more objects: loop until none is left.
    for (size_t i = 0; i < pendingCreate_.size(); ++i) {
        auto sp = pendingCreate_[i].lock();
        auto* c = static_cast<Component*>(sp.get());
        if (!c || c->destroyed() || c->created_) continue;
        if (c->owner_->activeInHierarchy()) createComponent(*c);
    }
    // Components on inactive objects stay queued for a later pass.
    std::erase_if(pendingCreate_, [](auto& w) {
        auto sp = w.lock();
        auto* c = static_cast<Component*>(sp.get());
        return !c || c->destroyed() || c->created_;
    });
}

// Disabled components stay queued until they are live. The size is read anew on each turn, so
// components created by a start hook are started in this same pass.
void Engine::runPendingStarts() {
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        auto sp = pendingStart_[i].lock();
        auto* c = static_cast<Component*>(sp.get());
        if (!c || c->destroyed() || c->started_ || !c->live_) continue;
        startComponent(*c);
    }
    std::erase_if(pendingStart_, [](auto& w) {
        auto sp = w.lock();
        auto* c = static_cast<Component*>(sp.get());
        return !c || c->destroyed() || c->started_;
    });
}

void Engine::structureChanged(GameObject& go) {
    ++structureVersion_;
    forEachSystem([&](EngineSystem& s) { s.objectStructureChanged(go); });
}

void Engine::objectActiveChanged(GameObject& go, bool active) {
    for (size_t i = 0; i < go.components_.size(); ++i) {
        auto c = go.components_[i];
        if (active) {
            // During a load an uncreated component falls through to enableIfLive, which ignores
            // it; it is created when the load's creation steps run.
            if (!c->created_ && loadDepth_ == 0)
                createComponent(*c);
            else
                enableIfLive(*c);
        } else {
            disableIfLive(*c);
            // Runs for disabled components too, since disabling alone does not end their
            // sequences.
            stopSequences(*c);
        }
    }
    forEachSystem([&](EngineSystem& s) { s.objectActiveChanged(go, active); });
}

void Engine::replaceScene(const std::function<void()>& fill) {
    // The new content is built before the old goes, so content that fails to build leaves the
    // running scene as it was. Nothing of it is created until the old scene is gone.
    std::vector<GameObject*> old;
    for (GameObject* root : roots())
        if (!root->keep_) old.push_back(root);
    // New objects are appended, so everything from this index on was made by fill() and can be
    // undone if it throws.
    const size_t firstNew = objects_.size();
    try {
        LoadScope scope(*this);
        fill();
    } catch (...) {
        for (size_t i = firstNew; i < objects_.size(); ++i)
            if (!objects_[i]->transform().parent()) destroyNow(*objects_[i]);
        // Does nothing inside a frame; the marked entries are then erased when the frame ends.
        compact();
        throw;
    }
    for (GameObject* root : old) destroyNow(*root);
    compact();
    runCreationSteps();
    forEachSystem([&](EngineSystem& s) { s.sceneActivated(); });
}

void Engine::quit() {
    if (quitting_) return;
    quitting_ = true;
    for (size_t i = 0; i < components_.size(); ++i) {
        auto c = components_[i];
        if (c->live_) c->onApplicationQuit();
    }
}

// ---------------------------------------------------------------- timed sequences

void Engine::startSequence(Component& owner, Sequence seq) {
    if (!seq.valid() || owner.destroyed() || !owner.owner_ || !owner.owner_->activeInHierarchy()) return;
    // The slot takes over the coroutine handle. The raw pointer serves to match owners; the weak
    // one tells whether that pointer may still be followed.
    slots_.push_back({&owner, owner.weak_from_this(), seq.release(), WaitKind::None, 0, 0, false});
    // The first part runs at once, up to its first wait, before startSequence returns.
    resume(slots_.size() - 1);
}

void Engine::killSlot(Slot& s) {
    if (s.dead) return;
    s.dead = true;
    sequencesDirty_ = true;
    // A sequence that is running right now is destroyed once it suspends (see resume).
    bool running = std::find(running_.begin(), running_.end(), s.handle) != running_.end();
    // Destroying a coroutine that is not suspended is undefined behaviour, so a sequence that
    // stops itself keeps its handle until resume() gets control back. running_ is a stack, because
    // one sequence may start another.
    if (!running && s.handle) {
        s.handle.destroy();
        s.handle = {};
    }
}

void Engine::stopSequences(const Component& owner) {
    for (auto& s : slots_)
        if (s.owner == &owner) killSlot(s);
}

int Engine::runningSequences() const {
    int n = 0;
    for (auto& s : slots_) n += !s.dead;
    return n;
}

void Engine::resume(size_t i) {
    Sequence::Handle h = slots_[i].handle;
    h.promise().wait = WaitKind::None;
    running_.push_back(h);
    h.resume();
    running_.pop_back();
    Slot& s = slots_[i];  // the vector may have grown during the call
    // Copied out now, as the promise is freed along with the coroutine by h.destroy().
    std::exception_ptr error = h.promise().error;
    if (s.dead || h.done() || error) {
        h.destroy();
        s.handle = {};
        s.dead = true;
        sequencesDirty_ = true;
        // Thrown after the slot is cleaned up, so a failed sequence is not resumed again.
        if (error) std::rethrow_exception(error);
        return;
    }
    s.wait = h.promise().wait;
    s.until = time.time + h.promise().seconds;
    // An end-of-frame wait begun during frame 10 ends with frame 10, but one begun in that closing
    // phase ends with frame 11. Other waits need a later frame: a sequence started in onFrame of
    // frame 10 is skipped by the pass that follows it and resumes in frame 11 at the earliest.
    if (s.wait == WaitKind::EndOfFrame)
        s.readyFrame = inEndOfFrame_ ? time.frameCount + 1 : time.frameCount;
    else
        s.readyFrame = time.frameCount + 1;
}

void Engine::resumeSequences(WaitKind kind) {
    // Sequences started during this pass have already run their first part and are left out of it.
    size_t n = slots_.size();
    for (size_t i = 0; i < n; ++i) {
        Slot& s = slots_[i];
        if (s.dead) continue;
        if (s.ownerAlive.expired() || s.owner->destroyed()) {
            killSlot(s);
            continue;
        }
        if (s.readyFrame > time.frameCount) continue;
        bool due = kind == WaitKind::EndOfFrame ? s.wait == WaitKind::EndOfFrame
                                                : (s.wait == WaitKind::NextFrame ||
                                                   (s.wait == WaitKind::Seconds && time.time >= s.until));
        // The call may move slots_, so `s` must not be used after it.
        if (due) resume(i);
    }
}

// ---------------------------------------------------------------- the frame

void Engine::frame(float unscaledDt) {
    ++time.frameCount;
    inFrame_ = true;
    forEachSystem([&](EngineSystem& s) { s.frameStart(); });
    scenes.update();
    runCreationSteps();
    runPendingStarts();

    // A frame time that is not a number, infinite or negative passes no time.
    if (!std::isfinite(unscaledDt) || unscaledDt < 0) unscaledDt = 0;
    // Capped before scaling, so after a long stall both game time and unscaled time advance by the
    // cap.
    unscaledDt = std::min(unscaledDt, Time::maxFrameTime);
    time.unscaledDeltaTime = unscaledDt;
    time.deltaTime = unscaledDt * time.timeScale;
    time.time += time.deltaTime;
    time.unscaledTime += unscaledDt;

    // Physics ticks counted in integer units, so no rounding drift between frame rates; the
    // accumulator stays below a few ticks (at most 100 s of game time a frame is added).
    tickAccumulator_ += std::llround(double(time.deltaTime) * double(Time::tickUnitsPerSecond));
    int steps = 0;
    while (tickAccumulator_ >= Time::fixedTickUnits && steps < Time::maxPhysicsStepsPerFrame) {
        tickAccumulator_ -= Time::fixedTickUnits;
        ++steps;
        float frameDt = time.deltaTime;
        // Hooks in a tick read the fixed step as deltaTime; the frame's own value is put back
        // afterwards.
        time.deltaTime = Time::fixedDeltaTime;
        time.inPhysicsStep = true;
        callHook(physicsSteppers_, &Component::onPhysicsStep);
        forEachSystem([&](EngineSystem& s) { s.physicsTick(Time::fixedDeltaTime); });
        time.inPhysicsStep = false;
        time.deltaTime = frameDt;
    }
    // Drops the backlog of a slow frame instead of carrying it over. If a tick were 20 units and
    // the limit 5 steps, 130 units would run 5 ticks, leave 30 and be cut to 19, less than one
    // tick.
    if (steps == Time::maxPhysicsStepsPerFrame)
        tickAccumulator_ = std::min(tickAccumulator_, Time::fixedTickUnits - 1);

    forEachSystem([&](EngineSystem& s) { s.beforeFrameStep(); });
    callHook(frameSteppers_, &Component::onFrame);
    resumeSequences(WaitKind::NextFrame);
    forEachSystem([&](EngineSystem& s) { s.afterSequences(); });
    forEachSystem([&](EngineSystem& s) { s.render(); });
    forEachSystem([&](EngineSystem& s) { s.beforeEndOfFrame(); });
    endOfFrame();
}

void Engine::callHook(const std::vector<std::shared_ptr<Component>>& list, void (Component::*hook)()) {
    // By index, as the list may grow (and move) during a call.
    const size_t n = list.size();
    // Components attached during the pass are left out; they also need onSceneStart before they
    // get any step.
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i].get();
        if (c->live_ && c->started_ && !c->destroyed()) (c->*hook)();
    }
}

void Engine::endOfFrame() {
    inEndOfFrame_ = true;
    resumeSequences(WaitKind::EndOfFrame);
    inEndOfFrame_ = false;
    // Comes after the end-of-frame sequences, so objects they destroy without delay go in this
    // same frame.
    processDestroys();
    inFrame_ = false;
    compact();
}

void Engine::processDestroys() {
    // The size is read anew on each turn, so undelayed destroys requested by an onDestroy are
    // carried out in this pass.
    for (size_t i = 0; i < pendingDestroys_.size(); ++i) {
        auto target = pendingDestroys_[i].target.lock();
        if (!target || target->destroyed() || pendingDestroys_[i].due > time.time) continue;
        if (auto* go = dynamic_cast<GameObject*>(target.get()))
            destroyNow(*go);
        else if (auto* c = dynamic_cast<Component*>(target.get()))
            destroyComponentNow(*c);
    }
    // Entries not yet due stay for a later frame.
    std::erase_if(pendingDestroys_, [&](auto& p) {
        auto t = p.target.lock();
        return !t || t->destroyed();
    });
}

void Engine::compact() {
    if (inFrame_) return;  // entries stay put while a phase iterates them by index
    if (compactDue_) {
        // This drops the engine's own reference, so a raw pointer to a destroyed object must not
        // be kept past this point.
        std::erase_if(objects_, [](auto& g) { return g->destroyed(); });
        auto gone = [](auto& c) { return c->destroyed(); };
        std::erase_if(components_, gone);
        std::erase_if(frameSteppers_, gone);
        std::erase_if(physicsSteppers_, gone);
        compactDue_ = false;
    }
    if (sequencesDirty_) {
        std::erase_if(slots_, [](auto& s) { return s.dead; });
        sequencesDirty_ = false;
    }
}

}  // namespace tb
