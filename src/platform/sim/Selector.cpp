/*
 * Finds the object or record that a selector string names. A base (tag, component type or name
 * path) is looked up first, then each "ref:" level follows one reference field from the target
 * found so far. Fields are read through their JSON form, so a reference is followed by the text it
 * would dump as. A selector that leads nowhere gives an empty target, and callers word the error.
 */
#include "platform/sim/Selector.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/data/DataLibrary.h"
#include "platform/sim/ScenarioRunner.h"

namespace tb {

namespace {

constexpr std::string_view kRef = "ref:";

// Counts prefixes at the front only: "ref:ref:tag:A" gives 2.
int refDepth(std::string_view s) {
    int depth = 0;
    while (s.starts_with(kRef)) {
        s.remove_prefix(kRef.size());
        ++depth;
    }
    return depth;
}

SelectorTarget findBase(Engine& engine, std::string_view s) {
    if (s.starts_with("tag:")) return {engine.findWithTag(s.substr(4)), nullptr};
    if (s.starts_with("type:")) {
        std::string_view type = s.substr(5);
        // The first match in the engine's own object order wins; destroyed and inactive objects
        // are passed over.
        for (auto& go : engine.objects())
            if (!go->destroyed() && go->activeInHierarchy() && findComponentByType(*go, type))
                return {go.get(), nullptr};
        return {};
    }
    return {engine.findByPath(s), nullptr};
}

// Splits "field[i]" into the field and the index; false for a malformed or out-of-range index.
bool splitIndex(std::string_view& field, std::optional<size_t>& index) {
    // No closing bracket means a plain field: that succeeds and leaves the index unset.
    if (!field.ends_with(']')) return true;
    size_t open = field.rfind('[');
    if (open == std::string_view::npos) return false;
    // For "items[12]" the size is 9 and the bracket is at 5, so two characters from position 6 are
    // taken: "12".
    std::string_view digits = field.substr(open + 1, field.size() - open - 2);
    uint32_t i = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
    // The parse must use up all the digits, so "1x", an empty pair of brackets and a number too
    // large for the type are refused.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || i > INT32_MAX)
        return false;
    field = field.substr(0, open);
    index = i;
    return true;
}

// What the reference field `member` ("Component.field" or "Component.field[i]") of `owner` points to.
SelectorTarget follow(Engine& engine, SelectorTarget owner, std::string_view member) {
    size_t dot = member.find('.');
    if (dot == std::string_view::npos) return {};
    std::string_view type = member.substr(0, dot), field = member.substr(dot + 1);
    std::optional<size_t> index;
    if (!splitIndex(field, index)) return {};
    void* self = nullptr;
    const TypeDesc* d = nullptr;
    if (owner.object) {
        Component* c = findComponentByType(*owner.object, type);
        if (!c) return {};
        self = static_cast<EngineObject*>(c);
        d = Registry::get().typeOf(*c);
    } else {
        d = Registry::get().typeOf(*owner.record);
        // A record has a single type, so the name in the selector only confirms it; for an object
        // the name picks the component.
        if (!d || !d->isA(type)) return {};
        self = static_cast<EngineObject*>(owner.record);
    }
    const FieldDesc* f = d ? d->field(field) : nullptr;
    if (!f) return {};
    // A reference dumps as the target's name path, or a record's key.
    json target = f->write(self);
    if (index) {
        // An index on a field that is not a list, or one past its end, names nothing.
        if (!target.is_array() || *index >= target.size()) return {};
        target = json(std::move(target[*index]));
    }
    if (!target.is_string()) return {};
    const std::string& key = target.get_ref<const std::string&>();
    // The ending alone tells a record's key from an object's path, so an object whose name ends in
    // ".json" cannot be reached this way.
    if (key.size() > 5 && key.ends_with(".json")) {
        try {
            return {nullptr, dataLibrary(engine).record(engine, key).get()};
        } catch (const DataError&) {
            // A record that fails to load counts as a selector that names nothing, and the loading
            // error is dropped.
            return {};
        }
    }
    return {engine.findByPath(key), nullptr};
}

}  // namespace

// Returns the fault as text, empty if there is none, so the caller can raise it in its own error
// type.
std::string selectorProblem(std::string_view selector) {
    if (selector.empty()) return "a selector cannot be empty";
    if (int depth = refDepth(selector); depth > kMaxSelectorDepth)
        return "the selector nests \"ref:\" " + std::to_string(depth) + " deep, more than " +
               std::to_string(kMaxSelectorDepth);
    return "";
}

SelectorTarget resolveSelector(Engine& engine, const std::string& selector) {
    // "ref:ref:BASE/A.x/B.y" reads A.x of BASE, then B.y of what that names: the last segments
    // after the base are the members, one per "ref:".
    std::string_view s = selector;
    int depth = refDepth(s);
    // Must come before the loop below: it keeps the depth within the fixed array of members.
    if (depth > kMaxSelectorDepth) return {};
    s.remove_prefix(depth * kRef.size());
    std::array<std::string_view, kMaxSelectorDepth> members;
    // Members are cut off from the right, so the base may itself contain slashes.
    // "ref:ref:Canvas/Panel/A.x/B.y" stores "B.y" in slot 1, then "A.x" in slot 0, and leaves
    // "Canvas/Panel".
    for (int i = depth; i-- > 0;) {
        size_t slash = s.rfind('/');
        if (slash == std::string_view::npos) return {};
        members[i] = s.substr(slash + 1);
        s = s.substr(0, slash);
    }
    SelectorTarget t = findBase(engine, s);
    // Stops at the first empty target, which follow() could not take as an owner.
    for (int i = 0; i < depth && t; ++i) t = follow(engine, t, members[i]);
    return t;
}

}  // namespace tb
