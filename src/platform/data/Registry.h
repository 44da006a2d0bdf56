#pragma once
// Field and method registration. Each component, shared record and plain record type lists
// its fields and data-callable methods once, beside the class:
//
//   TB_REGISTER(PlayerController) {
//       t.field("MoveSpeed", &PlayerController::MoveSpeed);
//       t.method("OnGround", &PlayerController::OnGround);
//   }
//
// The same registration serves scene loading, event relays, animation events and the scenario
// runner's set / call / dump; fields marked `.persisted()` make the type's save file.
#include <any>
#include <array>
#include <cassert>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/data/DataError.h"
#include "platform/data/ReadPath.h"
#include "platform/data/Record.h"

namespace tb {

using json = nlohmann::ordered_json;

struct TypeDesc;

// Where values are being read from, for error messages and for resolving references.
class ReadContext : public ReadPath {
  public:
    explicit ReadContext(Engine& engine, std::string file) : ReadPath(std::move(file)), engine(engine) {}
    virtual ~ReadContext() = default;

    Engine& engine;

    // Resolves an object reference; `bind` runs now or once every object of the file exists.
    // A reference that cannot be resolved is an error.
    virtual void resolveObject(const std::string& ref, std::function<void(GameObject*)> bind) = 0;
    // The shared record under `key`, loaded once per engine.
    virtual std::shared_ptr<Record> record(const std::string& key);
    // Fails when no template file exists under `key` (no check where there is no data folder).
    virtual void checkTemplate(const std::string& key) { (void)key; }
};

template <class E>
struct EnumNames;  // specialised by TB_ENUM

// How a value of type T is read from and written to JSON.
template <class T, class Enable = void>
struct FieldIO;
// How a value of type T is written to and read from a save file (platform/data/SaveIO.h).
template <class T, class Enable = void>
struct SaveIO;
class SaveReader;

struct FieldDesc {
    std::string name;
    std::type_index type = typeid(void);
    std::function<void(void* self, const json& value, ReadContext& ctx)> read;
    std::function<json(const void* self)> write;
    // Whether a reference field holds something (empty for other fields), and whether loading
    // requires it to (see FieldBuilder::required).
    std::function<bool(const void* self)> present;
    bool required = false;
    // Set for persisted fields only. readSaved reads and checks a saved value without touching the
    // field and returns the step that stores it; writeSaved throws DataError naming `file` for a
    // value a save file cannot hold.
    std::function<std::function<void(void* self)>(const json& value, SaveReader& in)> readSaved;
    std::function<json(const void* self, const std::string& file)> writeSaved;
    bool persisted() const { return bool(writeSaved); }
};

struct MethodDesc {
    std::string name;
    std::vector<std::type_index> params;
    bool returnsSequence = false;
    // Arguments given as a JSON array (scenario calls). Wrong arguments throw DataError and
    // nothing runs.
    std::function<void(void* self, const json& args, ReadContext& ctx)> callJson;
    // Zero or one argument held in an std::any of the parameter's decayed type (event relays,
    // animation events). No value gives a one-parameter method its parameter's default; a value
    // of another type runs nothing.
    std::function<void(void* self, const std::any* arg)> callAny;
    // One-parameter methods: a JSON value read as the parameter, for callAny (fixed arguments of
    // event bindings). Throws DataError through ctx for a value of the wrong type.
    std::function<std::any(const json& value, ReadContext& ctx)> readArgument;

    // Empty when callAny runs the method with this value (or with no value), else why not;
    // load checks of bindings ask it before anything runs.
    std::string argumentProblem(const std::any* arg) const;
};

enum class TypeKind { Component, Record, Plain };

// Notification hooks of Component a registered type overrides, as bits of TypeDesc::hooks.
enum ComponentHook : uint32_t {
    kHookTriggerEnter = 1u << 0,
    kHookTriggerStay = 1u << 1,
    kHookTriggerExit = 1u << 2,
    kHookContactEnter = 1u << 3,
    kHookContactStay = 1u << 4,
    kHookContactExit = 1u << 5,
    kAllHooks = (1u << 6) - 1,
};

struct TypeDesc {
    std::string name;
    TypeKind kind = TypeKind::Plain;
    std::type_index type = typeid(void);
    std::type_index baseType = typeid(void);  // resolved on lookup: registration order is free
    const TypeDesc* base() const;
    std::function<std::shared_ptr<Component>()> createComponent;
    std::function<std::shared_ptr<Record>()> createRecord;
    uint32_t hooks = kAllHooks;  // ComponentHook bits; all for types that cannot tell
    // For Component and Record kinds, `self` pointers are EngineObject* of the object.
    std::vector<FieldDesc> fields;
    std::vector<MethodDesc> methods;
    // Runs once a file holding a component or record of this type is read and its references are bound;
    // fails through ctx, whose path is the object's. Checks of base types run too.
    std::function<void(const void* self, ReadContext& ctx)> check;

    const FieldDesc* field(std::string_view n) const;    // own, then base types
    const MethodDesc* method(std::string_view n) const;  // own, then base types
    bool isA(std::string_view typeName) const;
};

class Registry {
  public:
    static Registry& get();
    TypeDesc& add(std::string name, std::type_index type);
    const TypeDesc* find(std::string_view name) const;
    const TypeDesc* find(std::type_index type) const;
    // The most derived registered type of an object (walks the C++ type, not the base chain).
    const TypeDesc* typeOf(const Component& c) const { return find(typeid(c)); }
    const TypeDesc* typeOf(const Record& r) const { return find(typeid(r)); }
    const std::vector<std::unique_ptr<TypeDesc>>& all() const { return types_; }

  private:
    std::vector<std::unique_ptr<TypeDesc>> types_;
};

// The component of the named registered type on an object (the type or a subtype).
Component* findComponentByType(const GameObject& go, std::string_view typeName);
// Runs the load checks of `type` and its base types on `self`.
void runTypeChecks(const TypeDesc& type, const void* self, ReadContext& ctx);
// A parameter or value type as designers know it: int, float, bool, string or a registered name.
std::string typeLabel(std::type_index type);

template <class T>
constexpr bool isHandleType = std::is_base_of_v<EngineObject, T>;

template <class T>
T* selfAs(void* p) {
    if constexpr (isHandleType<T>)
        return dynamic_cast<T*>(static_cast<EngineObject*>(p));
    else
        return static_cast<T*>(p);
}
template <class T>
const T* selfAs(const void* p) {
    return selfAs<T>(const_cast<void*>(p));
}

// Modifiers of the field just registered: `t.field("music", &SettingsPreset::music).persisted();`
template <class T, class C, class M>
class FieldBuilder {
  public:
    FieldBuilder(FieldDesc& f, M C::*member) : f_(f), member_(member) {}

    // Saved to and read back from the type's save file, in registration order. Needs
    // platform/data/SaveIO.h (or the game's save form of M) where the field is registered.
    FieldBuilder& persisted() {
        auto member = member_;
        f_.readSaved = [member](const json& v, SaveReader& in) -> std::function<void(void*)> {
            M value{};
            SaveIO<M>::read(value, v, in);
            return [member, value = std::move(value)](void* self) { selfAs<T>(self)->*member = value; };
        };
        f_.writeSaved = [member](const void* self, const std::string& file) {
            return SaveIO<M>::write(selfAs<T>(self)->*member, file);
        };
        return *this;
    }

    // A plain value with a rule of its own: `problem` says what is wrong with a value, or gives
    // nothing. Loading and a scenario's `set` refuse a wrong value with an error naming the file
    // and the value's JSON path, and the field keeps what it held. Values set in code are not checked.
    FieldBuilder& validated(std::string (*problem)(const M&)) {
        assert(!f_.present && "validated() is for plain values, not references bound later");
        auto member = member_;
        f_.read = [member, problem](void* self, const json& v, ReadContext& ctx) {
            M value{};
            FieldIO<M>::read(value, v, ctx);
            if (std::string why = problem(value); !why.empty()) ctx.fail(why);
            selfAs<T>(self)->*member = std::move(value);
        };
        return *this;
    }

    // A reference the type cannot work without: an object loaded from data without it is a load
    // error naming the file and the field's JSON path.
    FieldBuilder& required() {
        assert(f_.present && "required() is for reference fields");
        f_.required = true;
        return *this;
    }

  private:
    FieldDesc& f_;
    M C::*member_;
};

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeDesc& d) : d_(d) {}

    template <class C, class M>
    FieldBuilder<T, C, M> field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldDesc f;
        f.name = name;
        f.type = typeid(M);
        f.read = [member](void* self, const json& v, ReadContext& ctx) {
            FieldIO<M>::read(selfAs<T>(self)->*member, v, ctx);
        };
        f.write = [member](const void* self) { return FieldIO<M>::write(selfAs<T>(self)->*member); };
        if constexpr (std::is_constructible_v<bool, const M&> && !std::is_arithmetic_v<M>)
            f.present = [member](const void* self) { return bool(selfAs<T>(self)->*member); };
        d_.fields.push_back(std::move(f));
        return {d_.fields.back(), member};
    }

    // A value reached through a getter and a setter (a property); no setter makes it read-only.
    template <class V>
    TypeBuilder& property(const char* name, std::function<V(const T&)> get, std::function<void(T&, V)> set) {
        FieldDesc f;
        f.name = name;
        f.type = typeid(V);
        f.read = [set, name](void* self, const json& v, ReadContext& ctx) {
            if (!set) ctx.fail(std::string("\"") + name + "\" is read-only");
            V value{};
            FieldIO<V>::read(value, v, ctx);
            set(*selfAs<T>(self), std::move(value));
        };
        f.write = [get](const void* self) { return FieldIO<V>::write(get(*selfAs<T>(self))); };
        d_.fields.push_back(std::move(f));
        return *this;
    }

    template <class C, class R, class... A>
    TypeBuilder& method(const char* name, R (C::*fn)(A...)) {
        static_assert(std::is_base_of_v<C, T>);
        MethodDesc m;
        m.name = name;
        m.params = {std::type_index(typeid(std::decay_t<A>))...};
        m.returnsSequence = std::is_same_v<R, Sequence>;
        m.callJson = [fn](void* self, const json& args, ReadContext& ctx) {
            std::tuple<std::decay_t<A>...> values{};
            if (!args.is_array() || args.size() != sizeof...(A))
                ctx.fail("expected " + std::to_string(sizeof...(A)) + " argument(s)");
            readArgs(values, args, ctx, std::index_sequence_for<A...>{});  // all read before any runs
            T* obj = selfAs<T>(self);
            if constexpr (std::is_same_v<R, Sequence>) {
                obj->startSequence(std::apply([&](auto&... a) { return (obj->*fn)(a...); }, values));
            } else {
                std::apply([&](auto&... a) { (obj->*fn)(a...); }, values);
            }
        };
        if constexpr (sizeof...(A) <= 1) {
            m.callAny = [fn](void* self, const std::any* arg) {
                T* obj = selfAs<T>(self);
                auto run = [&](auto&&... a) {
                    if constexpr (std::is_same_v<R, Sequence>)
                        obj->startSequence((obj->*fn)(a...));
                    else
                        (obj->*fn)(a...);
                };
                if constexpr (sizeof...(A) == 0) {
                    run();
                } else {
                    using P = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
                    if (!arg || !arg->has_value())
                        run(P{});
                    else if (arg->type() == typeid(P))
                        run(std::any_cast<P>(*arg));
                    // A value of another type is a wrong call: nothing runs (callChecked says why).
                }
            };
        }
        if constexpr (sizeof...(A) == 1) {
            m.readArgument = [](const json& v, ReadContext& ctx) -> std::any {
                std::decay_t<std::tuple_element_t<0, std::tuple<A...>>> value{};
                FieldIO<decltype(value)>::read(value, v, ctx);
                return value;
            };
        }
        d_.methods.push_back(std::move(m));
        return *this;
    }

    // A load check of the whole object (see TypeDesc::check).
    TypeBuilder& check(std::function<void(const T&, ReadContext&)> fn) {
        d_.check = [fn = std::move(fn)](const void* self, ReadContext& ctx) { fn(*selfAs<T>(self), ctx); };
        return *this;
    }

    template <class B>
    TypeBuilder& base();

  private:
    template <class Tuple, size_t... I>
    static void readArgs(Tuple& t, const json& args, ReadContext& ctx, std::index_sequence<I...>) {
        (readArg(std::get<I>(t), args[I], ctx, I), ...);
    }
    template <class V>
    static void readArg(V& v, const json& j, ReadContext& ctx, size_t i) {
        ReadContext::Scope s(ctx, i);
        FieldIO<V>::read(v, j, ctx);
    }
    TypeDesc& d_;
};

// A hook counts as overridden unless name lookup in T finds Component's own; a field of the
// same name or a hidden override counts as overridden, which only costs a call.
#define TB_HOOK_BIT(name, bit, arg) \
    (requires { requires std::is_same_v<decltype(&T::name), void (Component::*)(arg)>; } ? 0u : uint32_t(bit))

template <class T>
constexpr uint32_t overriddenHooks() {
    return TB_HOOK_BIT(onTriggerEnter, kHookTriggerEnter, Collider&) |
           TB_HOOK_BIT(onTriggerStay, kHookTriggerStay, Collider&) |
           TB_HOOK_BIT(onTriggerExit, kHookTriggerExit, Collider&) |
           TB_HOOK_BIT(onContactEnter, kHookContactEnter, const Collision&) |
           TB_HOOK_BIT(onContactStay, kHookContactStay, const Collision&) |
           TB_HOOK_BIT(onContactExit, kHookContactExit, const Collision&);
}
#undef TB_HOOK_BIT

template <class T>
bool registerType(const char* name, void (*describe)(TypeBuilder<T>&)) {
    TypeDesc& d = Registry::get().add(name, typeid(T));
    if constexpr (std::is_base_of_v<Component, T>) {
        d.kind = TypeKind::Component;
        Component::nameType(typeid(T), d.name);
        d.hooks = overriddenHooks<T>();
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            d.createComponent = [] { return Component::make<T>(); };
    } else if constexpr (std::is_base_of_v<Record, T>) {
        d.kind = TypeKind::Record;
        if constexpr (!std::is_abstract_v<T>) d.createRecord = [] { return std::make_shared<T>(); };
    }
    TypeBuilder<T> b(d);
    describe(b);
    return true;
}

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::base() {
    static_assert(std::is_base_of_v<B, T>);
    d_.baseType = typeid(B);
    return *this;
}

}  // namespace tb

// Registers T under its own name; the block that follows describes it through `t`.
#define TB_REGISTER(T)                                                                                \
    static void tbDescribe_##T(::tb::TypeBuilder<T>& t);                                              \
    [[maybe_unused]] static const bool tbRegistered_##T = ::tb::registerType<T>(#T, &tbDescribe_##T); \
    static void tbDescribe_##T([[maybe_unused]] ::tb::TypeBuilder<T>& t)

// Names the values of an enumeration for data and dumps. Use at global scope.
//   TB_ENUM(tb::ButtonType, {"Toggle", tb::ButtonType::Toggle}, {"NonToggle", tb::ButtonType::NonToggle})
#define TB_ENUM(E, ...)                                                      \
    template <>                                                              \
    struct tb::EnumNames<E> {                                                \
        static constexpr std::pair<const char*, E> values[] = {__VA_ARGS__}; \
    };

#include "platform/data/FieldIO.h"
