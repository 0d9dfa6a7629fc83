/*
 * Turns member pointers into type-erased callables that work on a void pointer and loose Values.
 * Registry::add() claims the type's slot, fills in name, category and factories, then runs the
 * type's reflect block with a TypeBuilder, which appends FieldInfo and MethodInfo entries to that
 * slot. Conversions between Value and the C++ types go through ValueTypeOf. The pointers handed to
 * the stored callables must point to the level of the hierarchy that registered the member, so
 * callers with a derived object first walk there through toBase.
 */
#pragma once
// The type registry: for every reflected type its base, fields and readable properties
// (name, type, getter / setter), public methods (name, parameter and return types, invoker)
// and markers on members. It serves scene data, data assets, model files, the JSON overwrite
// reader, the console, button bindings, requests by name and the scenario `call` command.
//
// Each type registers itself in one block next to its definition:
//
//   void GameModel::reflect(engine::TypeBuilder<GameModel>& t) {
//       t.base<ZorazModel>();
//       t.field("Money", &GameModel::Money).mark("SaveMe");
//       t.property("DisplayLevel", &GameModel::DisplayLevel);
//       t.method("BeginGame", &GameModel::BeginGame);
//   }
//
// and the start-up list calls Registry::instance().add<GameModel>() once.
#include "platform/reflect/type_info.h"
#include "platform/reflect/value_types.h"

namespace engine {

// Chained marker setter returned by field / property / method registration.
class MemberMarks {
public:
    // Refers to the marker list inside the entry just appended to fields or methods. The next
    // registration may reallocate that vector, so chain the marks at once and do not keep this
    // object.
    explicit MemberMarks(std::vector<Marker>& m) : m_(m) {}
    template <typename... A>
    MemberMarks& mark(std::string kind, A&&... args) {
        // mark("Range", 1, true) stores kind "Range" and the args int64 1 and bool true. The data
        // member stays empty, so as<M>() finds nothing on such a marker.
        m_.push_back(Marker{std::move(kind), {Value(toValueArg(std::forward<A>(args)))...}, {}});
        return *this;
    }
    // A typed marker object (see Marker).
    template <typename M>
        requires requires { M::kMarkerKind; }
    // The constraint keeps mark("SaveMe") out of this overload: M would be deduced as const char*
    // and match better than the std::string parameter above.
    MemberMarks& mark(M marker) {
        m_.push_back(Marker{M::kMarkerKind, {}, std::any(std::move(marker))});
        return *this;
    }

private:
    // Without this overload a string literal would turn into a bool, because a pointer-to-bool
    // conversion is preferred to building a std::string.
    static Value toValueArg(const char* s) { return std::string(s); }
    static Value toValueArg(std::string s) { return s; }
    static Value toValueArg(bool b) { return b; }
    // Plain ints need an exact match, since their conversions to bool, int64_t, double and float
    // rank equally and the call would be ambiguous.
    static Value toValueArg(int i) { return static_cast<int64_t>(i); }
    static Value toValueArg(int64_t i) { return i; }
    static Value toValueArg(double d) { return d; }
    static Value toValueArg(float d) { return static_cast<double>(d); }
    std::vector<Marker>& m_;
};

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}
    TypeInfo& info() { return info_; }

    // Replaces the short name that add() stored as the default. The byName_ entry was made earlier
    // under the short name and does not change.
    TypeBuilder& fullName(std::string n) { info_.fullName = std::move(n); return *this; }

    template <typename B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        // Registers the base on demand, so the start-up list need not name bases first. The
        // pointer stays good because the registry holds each TypeInfo through a unique_ptr.
        info_.base = &Registry::instance().add<B>();
        // The void pointer must go back to T* before the upcast, as B may lie at an offset inside
        // T. With B at offset 16, the result is p + 16.
        info_.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    template <typename F>
    MemberMarks field(std::string name, F T::*member) {
        ensureRegistered<F>();
        FieldInfo f;
        f.name = std::move(name);
        f.type = ValueTypeOf<F>::get();
        f.address = [member](void* p) -> void* { return &(static_cast<T*>(p)->*member); };
        const ValueType* vt = f.type;
        // Kinds without a loose form, such as lists, records and references, inherit ValueType's
        // defaults: the getter then yields an empty Value and the setter returns false. Those are
        // reached through address instead.
        f.getter = [member, vt](const void* p) { return vt->get(&(static_cast<const T*>(p)->*member)); };
        f.setter = [member, vt](void* p, const Value& v) { return vt->set(&(static_cast<T*>(p)->*member), v); };
        info_.fields.push_back(std::move(f));
        return MemberMarks(info_.fields.back().markers);
    }

    // A readable property backed by a getter (and optionally a setter).
    template <typename R>
    MemberMarks property(std::string name, R (T::*getter)() const) {
        // The result type is decayed, so a getter returning const std::string& is described as a
        // string. Passing nullptr leaves FieldInfo::setter empty, which marks the property as
        // read-only.
        return addProperty<std::decay_t<R>>(std::move(name), [getter](const T& t) { return (t.*getter)(); }, nullptr);
    }
    template <typename R, typename S>
    MemberMarks property(std::string name, R (T::*getter)() const, void (T::*setter)(S)) {
        return addProperty<std::decay_t<R>>(std::move(name), [getter](const T& t) { return (t.*getter)(); },
                                            [setter](T& t, std::decay_t<S> v) { (t.*setter)(v); });
    }

    template <typename R, typename... P>
    MemberMarks method(std::string name, R (T::*m)(P...)) {
        // Parameters are taken by decayed value, so a const std::string& parameter binds to a
        // string that lives for the whole call. What a method writes to a non-const reference
        // parameter stays in that copy.
        return addMethod<R, P...>(std::move(name), [m](void* self, std::decay_t<P>... a) -> R {
            return (static_cast<T*>(self)->*m)(a...);
        });
    }
    template <typename R, typename... P>
    MemberMarks method(std::string name, R (T::*m)(P...) const) {
        return addMethod<R, P...>(std::move(name), [m](void* self, std::decay_t<P>... a) -> R {
            return (static_cast<const T*>(self)->*m)(a...);
        });
    }

private:
    // Records used inside members are registered with their first user.
    template <typename F>
    static void ensureRegistered() {
        // Peels containers down to the record inside: a vector of maps from string to Foo ends at
        // Foo. Map keys are not visited, and components and assets are left to their own
        // registration.
        if constexpr (detail::IsVector<F>::value) ensureRegistered<typename F::value_type>();
        else if constexpr (detail::IsMap<F>::value) ensureRegistered<typename F::mapped_type>();
        else if constexpr (std::is_class_v<F> && !std::is_base_of_v<Component, F> && !std::is_base_of_v<Asset, F> &&
                           Reflected<F>)
            Registry::instance().add<F>();
    }

    template <typename V, typename G, typename S>
    MemberMarks addProperty(std::string name, G get, S set) {
        FieldInfo f;
        f.name = std::move(name);
        f.isProperty = true;
        const ValueType* vt = ValueTypeOf<V>::get();
        f.type = vt;
        f.getter = [get, vt](const void* p) {
            // A property has no address, so the result is held in a local for the value type to
            // read from.
            V v = get(*static_cast<const T*>(p));
            return vt->get(&v);
        };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            f.setter = [set, vt](void* p, const Value& val) {
                V v{};
                // Converts into a scratch value first, so a Value that does not fit returns false
                // before the object's setter has run.
                if (!vt->set(&v, val)) return false;
                set(*static_cast<T*>(p), v);
                return true;
            };
        }
        info_.fields.push_back(std::move(f));
        return MemberMarks(info_.fields.back().markers);
    }

    template <typename R, typename... P, typename Call>
    MemberMarks addMethod(std::string name, Call call) {
        MethodInfo m;
        m.name = std::move(name);
        m.owner = &info_;
        m.returnsVoid = std::is_void_v<R>;
        // Stays null for void and shared_ptr results, for which no value type may be instantiated.
        if constexpr (detail::IsLooseResult<std::decay_t<R>>::value) m.returnType = ValueTypeOf<std::decay_t<R>>::get();
        (m.params.push_back(ValueTypeOf<std::decay_t<P>>::get()), ...);
        m.invoker = [call](void* self, const std::vector<Value>& args) -> Result<Value> {
            return invokeWith<R, std::decay_t<P>...>(call, self, args, std::index_sequence_for<P...>{});
        };
        if constexpr (sizeof...(P) == 0 && (std::is_void_v<R> || std::is_copy_constructible_v<std::decay_t<R>>)) {
            m.boxedInvoker = [call](void* self) -> std::any {
                if constexpr (std::is_void_v<R>) {
                    call(self);
                    return {};
                } else {
                    // The decayed copy lets the box outlive a returned reference. Unbox it with
                    // the decayed type: std::string for a method returning const std::string&.
                    return std::any(std::decay_t<R>(call(self)));
                }
            };
        }
        if constexpr (sizeof...(P) == 1) {
            using P0 = std::decay_t<std::tuple_element_t<0, std::tuple<P...>>>;
            // A scene object reference has no loose form and its value type refuses every Value,
            // so such methods are called with the object itself. Their result is dropped.
            if constexpr (std::is_same_v<P0, Ref<SceneObject>>)
                m.objectInvoker = [call](void* self, SceneObject* o) {
                    P0 arg;
                    arg.reset(o);
                    call(self, arg);
                };
        }
        info_.methods.push_back(std::move(m));
        return MemberMarks(info_.methods.back().markers);
    }

    template <typename R, typename... P, typename Call, size_t... I>
    static Result<Value> invokeWith(Call& call, void* self, const std::vector<Value>& args, std::index_sequence<I...>) {
        std::tuple<P...> converted;
        bool ok = true;
        ((ok = ok && ValueTypeOf<P>::get()->set(&std::get<I>(converted), args[I])), ...);
        if (!ok) return fail("", "", "argument does not fit the parameter type");
        if constexpr (std::is_void_v<R>) {
            call(self, std::get<I>(converted)...);
            return Value{};
        } else if constexpr (!detail::IsLooseResult<std::decay_t<R>>::value) {
            call(self, std::get<I>(converted)...);
            return Value{};  // an object result has no loose form: see boxedInvoker
        } else {
            std::decay_t<R> r = call(self, std::get<I>(converted)...);
            return ValueTypeOf<std::decay_t<R>>::get()->get(&r);
        }
    }

    TypeInfo& info_;
};

template <typename T>
TypeInfo& Registry::add() {
    TypeInfo& info = slot(std::type_index(typeid(T)));
    // The name doubles as the "registered" flag. It is set before the reflect block runs, so a
    // record holding a list of itself comes back here and returns instead of recursing without
    // end; that inner caller sees a TypeInfo still being filled.
    if (!info.name.empty()) return info;  // already registered
    info.cpp = std::type_index(typeid(T));
    info.name = reflectedName<T>();
    info.fullName = info.name;
    // A second type with the same short name takes over this entry; both remain reachable by
    // type_index.
    byName_[info.name] = &info;
    if constexpr (std::is_base_of_v<Component, T>) {
        info.category = TypeCategory::Component;
        // Abstract types and those without an accessible default constructor keep an empty
        // factory, so test it before calling.
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
    } else if constexpr (std::is_base_of_v<Asset, T>) {
        info.category = TypeCategory::Asset;
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.createAsset = [] { return std::unique_ptr<Asset>(new T()); };
    } else {
        info.category = TypeCategory::Record;
        info.valueType = ValueTypeOf<T>::get();
    }
    TypeBuilder<T> b(info);
    // Argument-dependent lookup finds the friend that ENGINE_REFLECT defines inside T, because T
    // is a template argument of the builder.
    engineReflect(b);
    return info;
}

template <typename E>
EnumInfo& Registry::addEnum(std::string name, std::vector<std::pair<std::string, int64_t>> values) {
    auto it = enumsByType_.find(std::type_index(typeid(E)));
    // The first registration wins: a repeated call for the same enum drops its name and values and
    // returns the existing table.
    if (it != enumsByType_.end()) return *it->second;
    enums_.push_back(std::make_unique<EnumInfo>(EnumInfo{std::move(name), std::move(values)}));
    enumsByType_[std::type_index(typeid(E))] = enums_.back().get();
    return *enums_.back();
}

// Declares the registration hook and the type's own name inside a class body. It leaves the
// access of what follows as it was: the hook is reached through the friends declared here, so
// it needs no access specifier of its own.
#define ENGINE_REFLECT(Type)                                                              \
    friend constexpr const char* engineReflectedName(const Type*) { return #Type; }      \
    friend void engineReflect(::engine::TypeBuilder<Type>& t) { Type::reflect(t); }       \
    static void reflect(::engine::TypeBuilder<Type>& t);

} // namespace engine
