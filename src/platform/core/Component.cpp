/*
 * Holds the registry of component type names and passes requests for the transform, the engine and
 * sequences on through the owning object. setEnabled() shares the live_ flag with the engine, so
 * onEnable and onDisable alternate whichever side makes the change.
 */
#include "platform/core/Component.h"

#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace tb {

namespace {
// Filled from static initialisers, so built on first use rather than at a fixed point of start-up.
std::unordered_map<std::type_index, std::string>& typeNames() {
    static std::unordered_map<std::type_index, std::string> names;
    return names;
}
}  // namespace

void Component::nameType(std::type_index type, std::string name) { typeNames()[type] = std::move(name); }

const std::string& Component::typeName() const {
    static const std::string unregistered = "Component";
    // typeid on a polymorphic object gives the derived type, so each registered subclass finds its
    // own name.
    auto it = typeNames().find(typeid(*this));
    return it == typeNames().end() ? unregistered : it->second;
}

Transform& Component::transform() const { return owner_->transform(); }

Engine& Component::engine() const { return owner_->engine(); }

void Component::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    // Before creation only the flag is stored; Engine::createComponent() acts on it later through
    // enableIfLive().
    if (!owner_ || destroyed_ || !created_) return;
    if (e && owner_->activeInHierarchy() && !live_) {
        live_ = true;
        onEnable();
    } else if (!e && live_) {
        live_ = false;
        onDisable();
    }
}

bool Component::isActiveAndEnabled() const {
    return owner_ && enabled_ && !destroyed_ && owner_->activeInHierarchy();
}

void Component::startSequence(Sequence seq) { engine().startSequence(*this, std::move(seq)); }

void Component::stopAllSequences() { engine().stopSequences(*this); }

}  // namespace tb
