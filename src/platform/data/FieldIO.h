#pragma once
// JSON reading and writing of every registered field type.
#include <cmath>
#include <limits>
#include <list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/data/Registry.h"

namespace tb {

namespace detail {
// The largest magnitude that still rounds to a finite float (FLT_MAX plus half its last step).
constexpr double kFloatLimit = double(std::numeric_limits<float>::max()) + 0x1p103;

// The one reader of numbers, for designer data and save files alike.
inline float readNumber(const json& v, const ReadPath& ctx) {
    if (!v.is_number()) ctx.fail("expected a number");
    double d = v.get<double>();
    if (!(std::fabs(d) < kFloatLimit)) ctx.fail("number " + v.dump() + " is beyond the range of a float");
    return float(d);
}
// A whole number within [min, max]; written as an integer or as a float without fraction.
inline int readInteger(const json& v, const ReadPath& ctx, int min = std::numeric_limits<int>::min(),
                       int max = std::numeric_limits<int>::max()) {
    auto outOfRange = [&] {
        if (min == std::numeric_limits<int>::min() && max == std::numeric_limits<int>::max())
            ctx.fail("integer " + v.dump() + " is out of 32-bit range");
        ctx.fail("expected an integer from " + std::to_string(min) + " to " + std::to_string(max) + ", not " +
                 v.dump());
    };
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > uint64_t(max)) outOfRange();
        return int(v.get<uint64_t>());
    }
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < min || i > max) outOfRange();
        return int(i);
    }
    if (!v.is_number_float() || std::floor(v.get<double>()) != v.get<double>())
        ctx.fail("expected an integer");
    double d = v.get<double>();
    if (d < min || d > max) outOfRange();
    return int(d);
}
// Shortest text that reads back to the same float, as a JSON number.
json floatJson(float f);
// The shortest text itself, in buf; the portable form is what builds without a floating-point
// to_chars use, and must agree with it on the number it names.
std::string_view shortestFloatText(float f, char (&buf)[32]);
std::string_view shortestFloatTextPortable(float f, char (&buf)[32]);
template <int N>
void readFloats(float* out, const json& v, ReadContext& ctx) {
    if (!v.is_array() || v.size() != N) ctx.fail("expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
        ReadContext::Scope s(ctx, size_t(i));
        out[i] = readNumber(v[i], ctx);
    }
}
template <int N>
json writeFloats(const float* in) {
    json a = json::array();
    for (int i = 0; i < N; ++i) a.push_back(floatJson(in[i]));
    return a;
}
}  // namespace detail

template <>
struct FieldIO<bool> {
    static void read(bool& out, const json& v, ReadContext& ctx) {
        if (!v.is_boolean()) ctx.fail("expected true or false");
        out = v.get<bool>();
    }
    static json write(bool b) { return b; }
};

template <>
struct FieldIO<int> {
    static void read(int& out, const json& v, ReadContext& ctx) { out = detail::readInteger(v, ctx); }
    static json write(int i) { return i; }
};

template <>
struct FieldIO<float> {
    static void read(float& out, const json& v, ReadContext& ctx) { out = detail::readNumber(v, ctx); }
    static json write(float f) { return detail::floatJson(f); }
};

template <>
struct FieldIO<std::string> {
    static void read(std::string& out, const json& v, ReadContext& ctx) {
        if (!v.is_string()) ctx.fail("expected a string");
        out = v.get<std::string>();
    }
    static json write(const std::string& s) { return s; }
};

template <>
struct FieldIO<vec2> {
    static void read(vec2& out, const json& v, ReadContext& ctx) { detail::readFloats<2>(&out.x, v, ctx); }
    static json write(const vec2& v) { return detail::writeFloats<2>(&v.x); }
};
template <>
struct FieldIO<vec3> {
    static void read(vec3& out, const json& v, ReadContext& ctx) { detail::readFloats<3>(&out.x, v, ctx); }
    static json write(const vec3& v) { return detail::writeFloats<3>(&v.x); }
};
template <>
struct FieldIO<vec4> {
    static void read(vec4& out, const json& v, ReadContext& ctx) { detail::readFloats<4>(&out.x, v, ctx); }
    static json write(const vec4& v) { return detail::writeFloats<4>(&v.x); }
};
// Rotations are written and read as Euler angles in degrees.
template <>
struct FieldIO<quat> {
    static void read(quat& out, const json& v, ReadContext& ctx) {
        vec3 e;
        detail::readFloats<3>(&e.x, v, ctx);
        out = eulerToQuat(e);
    }
    static json write(const quat& q) {
        vec3 e = quatToEuler(q);
        return detail::writeFloats<3>(&e.x);
    }
};
// Colours are [r, g, b, a] or [r, g, b] (opaque).
template <>
struct FieldIO<Color> {
    static void read(Color& out, const json& v, ReadContext& ctx) {
        if (v.is_array() && v.size() == 3) {
            float c[3];
            detail::readFloats<3>(c, v, ctx);
            out = {c[0], c[1], c[2], 1};
            return;
        }
        detail::readFloats<4>(&out.r, v, ctx);
    }
    static json write(const Color& c) { return detail::writeFloats<4>(&c.r); }
};
// Gradients are [[time, r, g, b, a], ...] sorted by time.
template <>
struct FieldIO<Gradient> {
    static void read(Gradient& out, const json& v, ReadContext& ctx);
    static json write(const Gradient& g);
};
// Layer masks are an integer bit set or a list of layer numbers.
template <>
struct FieldIO<LayerMask> {
    static void read(LayerMask& out, const json& v, ReadContext& ctx);
    static json write(const LayerMask& m) { return int64_t(m.bits); }
};

template <class E>
struct FieldIO<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(E& out, const json& v, ReadContext& ctx) {
        if (!v.is_string()) ctx.fail("expected the name of a value");
        for (auto& [name, value] : EnumNames<E>::values)
            if (v.get<std::string>() == name) {
                out = value;
                return;
            }
        ctx.fail("unknown value \"" + v.get<std::string>() + "\"");
    }
    static json write(E e) {
        for (auto& [name, value] : EnumNames<E>::values)
            if (value == e) return name;
        return int(e);
    }
};

template <class T>
struct FieldIO<std::vector<T>> {
    static void read(std::vector<T>& out, const json& v, ReadContext& ctx) {
        if (!v.is_array()) ctx.fail("expected an array");
        out.clear();
        out.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            ReadContext::Scope s(ctx, i);
            FieldIO<T>::read(out[i], v[i], ctx);
        }
    }
    static json write(const std::vector<T>& vs) {
        json a = json::array();
        for (auto& x : vs) a.push_back(FieldIO<T>::write(x));
        return a;
    }
};
template <class T, size_t N>
struct FieldIO<std::array<T, N>> {
    static void read(std::array<T, N>& out, const json& v, ReadContext& ctx) {
        if (!v.is_array() || v.size() != N) ctx.fail("expected an array of " + std::to_string(N));
        for (size_t i = 0; i < N; ++i) {
            ReadContext::Scope s(ctx, i);
            FieldIO<T>::read(out[i], v[i], ctx);
        }
    }
    static json write(const std::array<T, N>& vs) {
        json a = json::array();
        for (auto& x : vs) a.push_back(FieldIO<T>::write(x));
        return a;
    }
};

// Object references: a path (in data) or a selector (in scenarios); null for none.
template <>
struct FieldIO<Ref<GameObject>> {
    static void read(Ref<GameObject>& out, const json& v, ReadContext& ctx) {
        if (v.is_null()) {
            out.reset();
            return;
        }
        if (!v.is_string()) ctx.fail("expected an object reference");
        ctx.resolveObject(v.get<std::string>(), [&out](GameObject* g) { out = Ref<GameObject>(g); });
    }
    static json write(const Ref<GameObject>& r) { return r ? json(r->path()) : json(nullptr); }
};

// Component references name the object; its first component of the field's type is taken.
template <class T>
struct FieldIO<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void read(Ref<T>& out, const json& v, ReadContext& ctx) {
        if (v.is_null()) {
            out.reset();
            return;
        }
        if (!v.is_string()) ctx.fail("expected an object reference");
        std::string path = ctx.path, file = ctx.file;
        ctx.resolveObject(v.get<std::string>(), [&out, path, file](GameObject* g) {
            T* c = g ? g->getComponent<T>() : nullptr;
            if (g && !c)
                throw DataError(file, path,
                                "object \"" + g->path() + "\" has no component of the field's type");
            out = Ref<T>(c);
        });
    }
    static json write(const Ref<T>& r) { return r ? json(r->gameObject().path()) : json(nullptr); }
};

// Raw component pointers appear as method arguments (selectors in scenario calls).
template <class T>
struct FieldIO<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void read(T*& out, const json& v, ReadContext& ctx) {
        out = nullptr;
        if (v.is_null()) return;
        if (!v.is_string()) ctx.fail("expected an object reference");
        std::string path = ctx.path, file = ctx.file;
        ctx.resolveObject(v.get<std::string>(), [&out, path, file](GameObject* g) {
            out = g ? g->getComponent<T>() : nullptr;
            // A null stand-in would run the method with an argument it was not given.
            if (g && !out)
                throw DataError(file, path,
                                "object \"" + g->path() + "\" has no component of the argument's type");
        });
    }
    static json write(T* const& p) { return p ? json(p->gameObject().path()) : json(nullptr); }
};
template <>
struct FieldIO<GameObject*> {
    static void read(GameObject*& out, const json& v, ReadContext& ctx) {
        out = nullptr;
        if (v.is_null()) return;
        if (!v.is_string()) ctx.fail("expected an object reference");
        ctx.resolveObject(v.get<std::string>(), [&out](GameObject* g) { out = g; });
    }
    static json write(GameObject* const& p) { return p ? json(p->path()) : json(nullptr); }
};

// Shared records by key.
template <class T>
struct FieldIO<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Record, T>>> {
    static void read(std::shared_ptr<T>& out, const json& v, ReadContext& ctx) {
        if (v.is_null()) {
            out.reset();
            return;
        }
        if (!v.is_string()) ctx.fail("expected a record key");
        std::shared_ptr<Record> any;
        try {
            any = ctx.record(v.get<std::string>());
        } catch (const DataError& e) {
            // A missing file or one outside the data folder is this field's fault; errors
            // inside the record's own file keep naming that file.
            if (!e.badName()) throw;
            ctx.fail("no record \"" + v.get<std::string>() + "\" (" + e.what() + ")");
        }
        auto r = std::dynamic_pointer_cast<T>(std::move(any));
        if (!r) ctx.fail("record \"" + v.get<std::string>() + "\" is not of the field's type");
        out = std::move(r);
    }
    static json write(const std::shared_ptr<T>& r) { return r ? json(r->key) : json(nullptr); }
};

template <>
struct FieldIO<TemplateRef> {
    static void read(TemplateRef& out, const json& v, ReadContext& ctx);
    static json write(const TemplateRef& t) { return t.empty() ? json(nullptr) : json(t.key); }
};

// Event lists wired in data: [{"object": path, "component": type, "method": name}, ...]. The
// method takes no argument or the event's argument, or a one-parameter method is given a fixed
// "argument" in the binding (a level button's build index), used in place of the event's own.
void readEventBindings(const json& v, ReadContext& ctx, const std::type_index* argType,
                       const std::function<void(std::function<void(const std::any*)>)>& add);

template <class... Args>
struct FieldIO<EventList<Args...>> {
    static void read(EventList<Args...>& out, const json& v, ReadContext& ctx) {
        const std::type_index* argType = nullptr;
        std::type_index t = typeid(void);
        if constexpr (sizeof...(Args) == 1) {
            t = typeid(std::decay_t<std::tuple_element_t<0, std::tuple<Args...>>>);
            argType = &t;
        }
        readEventBindings(v, ctx, argType, [&out](std::function<void(const std::any*)> call) {
            if constexpr (sizeof...(Args) == 0) {
                out.add([call] { call(nullptr); });
            } else {
                out.add([call](Args... a) {
                    std::any any{std::decay_t<Args>(a)...};  // braces: parentheses declare a function
                    call(&any);
                });
            }
        });
    }
    static json write(const EventList<Args...>& e) { return e.count(); }
};

// Plain records (registered structs stored by value, marked `static constexpr bool tbPlain = true;`):
// a JSON object of their fields.
void readPlain(const TypeDesc& d, void* self, const json& v, ReadContext& ctx);
json writePlain(const TypeDesc& d, const void* self);

template <class T>
struct FieldIO<T, std::enable_if_t<T::tbPlain>> {
    static const TypeDesc& desc() {
        const TypeDesc* d = Registry::get().find(typeid(T));
        if (!d) throw std::logic_error(std::string("type not registered: ") + typeid(T).name());
        return *d;
    }
    static void read(T& out, const json& v, ReadContext& ctx) { readPlain(desc(), &out, v, ctx); }
    static json write(const T& x) { return writePlain(desc(), &x); }
};

}  // namespace tb
