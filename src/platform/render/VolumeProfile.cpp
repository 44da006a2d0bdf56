/*
 * Loads and saves a profile's effects as a JSON object keyed by effect type name. Reading looks
 * each name up in the registry, creates the record and fills its fields; writing does the reverse.
 */
#include "platform/render/VolumeProfile.h"

#include "platform/data/Registry.h"
#include "platform/render/ChromaticAberration.h"

namespace tb {

// Declared ahead of the registrations below, because a specialisation must be declared before
// anything would instantiate the general template.
template <>
struct FieldIO<VolumeEffectList> {
    static void read(VolumeEffectList& out, const json& v, ReadContext& ctx);
    static json write(const VolumeEffectList& list);
};

namespace {
std::string effectTypeName(const VolumeEffect& e) {
    const TypeDesc* d = Registry::get().typeOf(e);
    return d ? d->name : "VolumeEffect";
}
}  // namespace

// Builds the same "owner#type" form of key that read() gives to loaded effects. The profile's own
// key must be set beforehand, as later changes to it are not carried over.
void VolumeProfile::adopt(std::shared_ptr<VolumeEffect> e) {
    e->key = key + "#" + effectTypeName(*e);
    effects.items.push_back(std::move(e));
}

void FieldIO<VolumeEffectList>::read(VolumeEffectList& out, const json& v, ReadContext& ctx) {
    if (!v.is_object()) ctx.fail("expected an object of effects keyed by effect type");
    // Reading replaces the earlier effects instead of merging with them.
    out.items.clear();
    for (auto& [typeName, fields] : v.items()) {
        ReadContext::Scope s(ctx, typeName);
        const TypeDesc* d = Registry::get().find(typeName);
        if (!d || d->kind != TypeKind::Record || !d->isA("VolumeEffect") || !d->createRecord)
            ctx.fail("unknown post-processing effect \"" + typeName + "\"");
        auto effect = std::dynamic_pointer_cast<VolumeEffect>(d->createRecord());
        if (!effect) ctx.fail("\"" + typeName + "\" is not a post-processing effect");
        effect->key = ctx.file + "#" + typeName;
        EngineObject* self = effect.get();
        readPlain(*d, self, fields, ctx);
        out.items.push_back(std::move(effect));
    }
}

json FieldIO<VolumeEffectList>::write(const VolumeEffectList& list) {
    json o = json::object();
    for (auto& e : list.items) {
        const TypeDesc* d = Registry::get().typeOf(*e);
        if (!d) continue;
        const EngineObject* self = e.get();
        // The type name is the key, so the object holds one entry per effect type.
        o[d->name] = writePlain(*d, self);
    }
    return o;
}

TB_REGISTER(VolumeEffect) { t.field("active", &VolumeEffect::active); }

TB_REGISTER(ChromaticAberration) {
    t.base<VolumeEffect>();
    // Registered as a property so that writes go through setIntensity() rather than straight to
    // the field.
    t.property<float>(
        "intensity", [](const ChromaticAberration& c) { return c.intensity; },
        [](ChromaticAberration& c, float v) { c.setIntensity(v); });
}

TB_REGISTER(VolumeProfile) { t.field("effects", &VolumeProfile::effects); }

}  // namespace tb
