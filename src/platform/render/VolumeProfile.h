#pragma once
// A post-processing profile: the effects a volume applies. In data the effects are a JSON object
// keyed by effect type, each holding that effect's fields:
//
//   {"type": "VolumeProfile", "effects": {"ChromaticAberration": {"intensity": 0, "active": true}}}
//
// An effect type appears at most once. Code asks `profile->find<ChromaticAberration>()`, which is
// nullptr when the profile has no such effect.
#include <memory>
#include <vector>

#include "platform/render/VolumeEffect.h"

namespace tb {

// The effects of a profile; a field type of its own so data can list them inline.
struct VolumeEffectList {
    std::vector<std::shared_ptr<VolumeEffect>> items;
};

class VolumeProfile : public Record {
  public:
    VolumeEffectList effects;

    template <class T>
    T* find() const {
        for (auto& e : effects.items)
            if (auto* t = dynamic_cast<T*>(e.get())) return t;
        return nullptr;
    }
    template <class T>
    std::shared_ptr<T> findShared() const {
        for (auto& e : effects.items)
            if (auto t = std::dynamic_pointer_cast<T>(e)) return t;
        return nullptr;
    }
    // The effect of type T, added when missing.
    template <class T>
    T& add() {
        if (T* t = find<T>()) return *t;
        auto e = std::make_shared<T>();
        T& ref = *e;
        adopt(std::move(e));
        return ref;
    }
    template <class T>
    void remove() {
        std::erase_if(effects.items, [](auto& e) { return dynamic_cast<T*>(e.get()) != nullptr; });
    }

  private:
    void adopt(std::shared_ptr<VolumeEffect> e);  // names it "<profile key>#<type>" and appends it
};

}  // namespace tb
