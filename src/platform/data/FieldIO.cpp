/*
 * Turns designer JSON into field values and back for types whose conversion is not inline in the
 * header. Readers check the shape of a value first and report trouble through the context, whose
 * `fail` throws and whose scopes add the current key or index to the path in the error. Floats are
 * written through one shortest-text route, so gradient keys and single numbers print alike. Event
 * bindings are checked at once but joined to their component when the context resolves the object,
 * which may be later.
 */
#include "platform/data/FieldIO.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tb {

std::string_view detail::shortestFloatTextPortable(float f, char (&buf)[32]) {
    // The fewest significant digits that read back as the same float, correctly rounded. Where a
    // power of two makes the gap below a float narrower than above, the rounded digits can miss
    // while a neighbour of the same length hits; the nearer hit wins then.
    const char* sign = f < 0 ? "-" : "";
    for (int digits = 1; digits <= 9; ++digits) {
        char e[32];
        std::snprintf(e, sizeof e, "%.*e", digits - 1, double(f));
        // The value must be finite, since "inf" has no exponent to find; floatJson turns such
        // values away beforehand.
        const char* exponentText = std::strchr(e, 'e');
        long long rounded = 0;
        for (const char* c = e; c < exponentText; ++c)
            if (*c >= '0' && *c <= '9') rounded = rounded * 10 + (*c - '0');
        // The digits are taken as one whole number, so the exponent drops by the count of digits
        // after the point: 1.5 prints as "1.5e+00" at two digits, giving 15 and power -1, tried as
        // "15e-1".
        const int power = std::atoi(exponentText + 1) - (digits - 1);
        double best = -1;
        long long mantissa = 0;
        for (long long m : {rounded, rounded - 1, rounded + 1}) {
            if (m <= 0) continue;
            char candidate[32];
            std::snprintf(candidate, sizeof candidate, "%s%llde%d", sign, m, power);
            if (std::strtof(candidate, nullptr) != f) continue;
            double distance = std::fabs(std::strtod(candidate, nullptr) - double(f));
            // The rounded digits come first and end the search when they hit, so the neighbours
            // count only after a miss.
            if (m == rounded || best < 0 || distance < best) {
                best = distance;
                mantissa = m;
            }
            if (m == rounded) break;
        }
        if (best < 0) continue;
        // to_chars writes fixed notation when it is no longer than scientific, and a whole
        // number in fixed notation with all its digits, not the short digits padded with zeros.
        const int length = int(std::to_string(mantissa).size());
        const int exponent = power + length - 1;  // of the first digit
        // Digits, a point if there are several, "e" with its sign, and two or three exponent
        // digits. For 10000 this is 5, no shorter than its 5 fixed digits, so it is written out;
        // 100000 has 6 against 5 and becomes "1e5".
        const int scientificLength = length + (length > 1) + 2 + (std::abs(exponent) >= 100 ? 3 : 2);
        int n = power >= 0 && exponent + 1 <= scientificLength
                    ? std::snprintf(buf, sizeof buf, "%.0f", double(f))
                    : std::snprintf(buf, sizeof buf, "%s%llde%d", sign, mantissa, power);
        return {buf, size_t(n)};
    }
    // Zero ends up here, because only positive mantissas are tried above.
    int n = std::snprintf(buf, sizeof buf, "%.9g", double(f));
    return {buf, size_t(n)};
}

std::string_view detail::shortestFloatText(float f, char (&buf)[32]) {
#if defined(_LIBCPP_VERSION) && !defined(__cpp_lib_to_chars)
    return shortestFloatTextPortable(f, buf);  // this libc++ has no floating-point to_chars yet
#else
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return {buf, size_t(end - buf)};
#endif
}

// A whole value such as 3 becomes a JSON integer here, which readNumber accepts like any other
// number. 0.1f dumps as 0.1, not 0.10000000149011612.
json detail::floatJson(float f) {
    if (!std::isfinite(f)) return nullptr;  // JSON has no NaN or infinity
    char buf[32];
    // Parse back as a double so the dump shows the shortest float text, not the widened value.
    return json::parse(shortestFloatText(f, buf));
}

void FieldIO<Gradient>::read(Gradient& out, const json& v, ReadContext& ctx) {
    if (!v.is_array()) ctx.fail("expected a gradient: [[time, r, g, b, a], ...]");
    // The old keys go before the new ones are checked, so a failure part-way leaves only the keys
    // read so far.
    out.keys.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        ReadContext::Scope s(ctx, i);
        float k[5];
        detail::readFloats<5>(k, v[i], ctx);
        // Equal times pass; only a step back in time is refused.
        if (!out.keys.empty() && k[0] < out.keys.back().time)
            ctx.fail("gradient keys must be sorted by time");
        out.keys.push_back({k[0], {k[1], k[2], k[3], k[4]}});
    }
}

json FieldIO<Gradient>::write(const Gradient& g) {
    json a = json::array();
    for (auto& k : g.keys) {
        float f[5] = {k.time, k.color.r, k.color.g, k.color.b, k.color.a};
        a.push_back(detail::writeFloats<5>(f));
    }
    return a;
}

// An integer is the bits themselves and a list names the bits to set, so 9 and [0, 3] give the
// same mask, and an empty list gives 0.
void FieldIO<LayerMask>::read(LayerMask& out, const json& v, ReadContext& ctx) {
    if (v.is_number_integer()) {
        bool negative = !v.is_number_unsigned() && v.get<int64_t>() < 0;
        if (negative || v.get<uint64_t>() > 0xffffffffull) ctx.fail("layer mask out of range");
        out.bits = uint32_t(v.get<uint64_t>());
        return;
    }
    if (!v.is_array()) ctx.fail("expected a layer mask: an integer or a list of layers 0..31");
    out.bits = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        ReadContext::Scope s(ctx, i);
        // readInteger alone would also take 3.0. Its 0..31 range keeps the shift below within 32
        // bits, and a repeated layer changes nothing.
        if (!v[i].is_number_integer()) ctx.fail("expected a layer 0..31");
        out.bits |= 1u << detail::readInteger(v[i], ctx, 0, 31);
    }
}

void FieldIO<TemplateRef>::read(TemplateRef& out, const json& v, ReadContext& ctx) {
    if (v.is_null()) {
        out = {};
        return;
    }
    if (!v.is_string()) ctx.fail("expected a template key");
    // Checked before the assignment, so a refused key leaves the old one in place.
    ctx.checkTemplate(v.get<std::string>());
    out.key = v.get<std::string>();
}

// Fields the object leaves out keep the values they had, and those read before a failing one stay
// changed.
void readPlain(const TypeDesc& d, void* self, const json& v, ReadContext& ctx) {
    if (!v.is_object()) ctx.fail("expected an object of " + d.name + " fields");
    for (auto& [key, value] : v.items()) {
        ReadContext::Scope s(ctx, key);
        const FieldDesc* f = d.field(key);
        if (!f) ctx.fail("unknown field \"" + key + "\" of " + d.name);
        f->read(self, value, ctx);
    }
}

json writePlain(const TypeDesc& d, const void* self) {
    json o = json::object();
    for (auto& f : d.fields) o[f.name] = f.write(self);
    return o;
}

void readEventBindings(const json& v, ReadContext& ctx, const std::type_index* argType,
                       const std::function<void(std::function<void(const std::any*)>)>& add) {
    if (!v.is_array()) ctx.fail("expected a list of {object, component, method} bindings");
    for (size_t i = 0; i < v.size(); ++i) {
        ReadContext::Scope s(ctx, i);
        const json& b = v[i];
        if (!b.is_object() || !b.contains("object") || !b.contains("component") || !b.contains("method"))
            ctx.fail("expected {\"object\", \"component\", \"method\"}");
        for (auto& [k, _] : b.items())
            if (k != "object" && k != "component" && k != "method" && k != "argument")
                ctx.fail("unknown key \"" + k + "\"");
        if (!b["object"].is_string() || !b["component"].is_string() || !b["method"].is_string())
            ctx.fail("object, component and method must be strings");
        const TypeDesc* type = Registry::get().find(b["component"].get<std::string>());
        if (!type || type->kind != TypeKind::Component)
            ctx.fail("unknown component \"" + b["component"].get<std::string>() + "\"");
        const MethodDesc* m = type->method(b["method"].get<std::string>());
        if (!m) ctx.fail("unknown method \"" + b["method"].get<std::string>() + "\" of " + type->name);
        // callAny is set only for methods of at most one parameter.
        if (m->params.size() > 1 || !m->callAny)
            ctx.fail("method " + m->name + " takes more than one argument");
        std::shared_ptr<const std::any> fixed;
        if (b.contains("argument")) {
            if (m->params.size() != 1 || !m->readArgument)
                ctx.fail("method " + m->name + " takes no argument to fix in the binding");
            ReadContext::Scope a(ctx, "argument");
            // Read at load, so a wrong type is reported under "argument" before any event fires;
            // copies of the call share the one value.
            fixed = std::make_shared<const std::any>(m->readArgument(b["argument"], ctx));
        } else if (m->params.size() == 1 && (!argType || m->params[0] != *argType)) {
            // With no fixed value the event's own argument is passed on, so the types must match
            // exactly: an int event cannot drive a float parameter.
            ctx.fail("method " + m->name + " does not take this event's argument");
        }
        // Copied because the lambda may run after the scope has taken its segment off ctx.path.
        // Capturing by value also gives it its own `add`.
        std::string file = ctx.file, path = ctx.path, typeName = type->name;
        ctx.resolveObject(b["object"].get<std::string>(), [=](GameObject* go) {
            Component* target = go ? findComponentByType(*go, typeName) : nullptr;
            if (!target) throw DataError(file, path, "object has no " + typeName);
            Ref<Component> ref(target);
            add([ref, m, fixed](const std::any* arg) {
                if (Component* c = ref.get())
                    m->callAny(static_cast<EngineObject*>(c), fixed ? fixed.get() : arg);
            });
        });
    }
}

}  // namespace tb
