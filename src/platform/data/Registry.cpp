/*
 * Keeps one process-wide list of type descriptions and answers lookups by name or C++ type.
 * TB_REGISTER fills it during static initialisation, and field readers, event bindings and load
 * checks query it afterwards. Inherited fields, methods and checks are found by walking from a
 * type through `base()`, which searches the list at each step.
 */
#include "platform/data/Registry.h"

#include <algorithm>

namespace tb {

// Built on first use, so registrations in other source files can run in any order.
Registry& Registry::get() {
    static Registry r;
    return r;
}

TypeDesc& Registry::add(std::string name, std::type_index type) {
    for (auto& t : types_)
        if (t->name == name || t->type == type) throw std::logic_error("type registered twice: " + name);
    auto d = std::make_unique<TypeDesc>();
    d->name = std::move(name);
    d->type = type;
    // Held by pointer so that a description keeps its address while the list grows; callers hold
    // on to the returned reference.
    types_.push_back(std::move(d));
    return *types_.back();
}

const TypeDesc* Registry::find(std::string_view name) const {
    for (auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeDesc* Registry::find(std::type_index type) const {
    for (auto& t : types_)
        if (t->type == type) return t.get();
    return nullptr;
}

const TypeDesc* TypeDesc::base() const {
    // `void` marks a type without a base. A base that was never registered also gives null and
    // ends the walk there.
    return baseType == typeid(void) ? nullptr : Registry::get().find(baseType);
}

const FieldDesc* TypeDesc::field(std::string_view n) const {
    // Starts at the type itself, so its own field hides a base field of the same name.
    for (const TypeDesc* d = this; d; d = d->base())
        for (auto& f : d->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodDesc* TypeDesc::method(std::string_view n) const {
    for (const TypeDesc* d = this; d; d = d->base())
        for (auto& m : d->methods)
            if (m.name == n) return &m;
    return nullptr;
}

bool TypeDesc::isA(std::string_view typeName) const {
    for (const TypeDesc* d = this; d; d = d->base())
        if (d->name == typeName) return true;
    return false;
}

Component* findComponentByType(const GameObject& go, std::string_view typeName) {
    for (auto& c : go.components()) {
        if (c->destroyed()) continue;
        // typeOf matches the exact class, so a component of an unregistered class is passed over
        // even if its base is registered.
        if (const TypeDesc* d = Registry::get().typeOf(*c); d && d->isA(typeName)) return c.get();
    }
    return nullptr;
}

void runTypeChecks(const TypeDesc& type, const void* self, ReadContext& ctx) {
    for (const TypeDesc* d = &type; d; d = d->base()) {
        for (const FieldDesc& f : d->fields)
            if (f.required && !f.present(self)) {
                // Puts the missing field's name on the error path.
                ReadContext::Scope at(ctx, f.name);
                ctx.fail("a " + type.name + " cannot work without its \"" + f.name +
                         "\": name what it refers to");
            }
        // Runs before the base types' required fields are tested, so a derived check cannot count
        // on those.
        if (d->check) d->check(self, ctx);
    }
}

std::string typeLabel(std::type_index type) {
    if (type == typeid(int)) return "int";
    if (type == typeid(float)) return "float";
    if (type == typeid(bool)) return "bool";
    if (type == typeid(std::string)) return "string";
    if (const TypeDesc* d = Registry::get().find(type)) return d->name;
    return type.name();
}

std::string MethodDesc::argumentProblem(const std::any* arg) const {
    if (!callAny) return name + " takes more than one argument";
    // An empty value is fine because callAny then passes a default one, and a method without
    // parameters ignores whatever it is given.
    if (params.empty() || !arg || !arg->has_value() || params[0] == std::type_index(arg->type())) return "";
    return name + " takes " + typeLabel(params[0]) + ", not " + typeLabel(arg->type());
}

std::shared_ptr<Record> ReadContext::record(const std::string& key) {
    fail("records cannot be referenced here");
}

}  // namespace tb
