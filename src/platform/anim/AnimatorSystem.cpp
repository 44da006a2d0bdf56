/*
 * Keeps the list of running animators and a cache of parsed controllers. The per-frame walk goes
 * by index because an update may change the list: additions land at the end, beyond the count
 * taken at the start, while removals only null their slot. The holes are squeezed out once the
 * walk is over.
 */
#include "platform/anim/AnimatorSystem.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"

namespace tb {

std::shared_ptr<const AnimatorController> AnimatorSystem::controller(const std::string& key) {
    auto it = controllers_.find(key);
    if (it != controllers_.end()) return it->second;
    const json& j = dataLibrary(engine_).file(key);
    std::shared_ptr<const AnimatorController> c = AnimatorController::parse(engine_, j, key);
    // Reached only when parsing did not throw, so a broken file is never cached and the next
    // request reads it again.
    controllers_[key] = c;
    return c;
}

void AnimatorSystem::add(Animator& a) {
    if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}

void AnimatorSystem::remove(Animator& a) {
    auto it = std::find(animators_.begin(), animators_.end(), &a);
    if (it == animators_.end()) return;
    if (updating_) {
        *it = nullptr;  // the update loop walks the list by index
        holes_ = true;
    } else {
        animators_.erase(it);
    }
}

void AnimatorSystem::afterSequences() {
    const float dt = engine_.time.deltaTime;
    updating_ = true;
    // Animators enabled by an event during this pass start with the next frame.
    const size_t n = animators_.size();
    for (size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i]) a->update(dt);
    updating_ = false;
    if (holes_) {
        std::erase(animators_, nullptr);
        holes_ = false;
    }
}

}  // namespace tb
