/*
 * Holds a scene object's layer, active state and component list. Activity in the hierarchy is not
 * stored but derived by walking up the parents, so a change is found by comparing the value before
 * and after it, and is then passed down the subtree.
 */
#include "platform/core/GameObject.h"

#include <cassert>

#include "platform/core/Engine.h"

namespace tb {

GameObject::GameObject(Engine& engine, std::string n)
    : name(std::move(n)), engine_(engine), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
    assert(layer >= 0 && layer < 32 && "layers are 0..31");
    layer_ = std::clamp(layer, 0, 31);
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* g = this; g; g = g->transform_.parent())
        if (!g->activeSelf_) return false;
    return !destroyed_;
}

void GameObject::setActive(bool active) {
    if (active == activeSelf_) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    propagateActive(was);
}

// Tells the engine about every object in this subtree whose activity in the hierarchy changed.
void GameObject::propagateActive(bool wasActive) {
    bool now = activeInHierarchy();
    if (now == wasActive) return;
    engine_.objectActiveChanged(*this, now);
    for (size_t i = 0; i < transform_.children().size(); ++i) {
        GameObject* c = transform_.children()[i];
        // A child switched off itself was inactive before and stays so, hence its whole branch is
        // skipped.
        if (c->activeSelf_) c->propagateActive(wasActive);
    }
}

void GameObject::keepAcrossLoads() { transform_.root()->keep_ = true; }

bool GameObject::keptAcrossLoads() const { return transform_.root()->keep_; }

std::string GameObject::path() const {
    std::string p = name;
    for (GameObject* g = transform_.parent(); g; g = g->transform_.parent()) p = g->name + "/" + p;
    return p;
}

void GameObject::attach(std::shared_ptr<Component> c) {
    // Owner and list entry are in place before the engine is told, so code run by that call can
    // already find the component here.
    c->owner_ = this;
    components_.push_back(c);
    engine_.componentAttached(*c);
}

}  // namespace tb
