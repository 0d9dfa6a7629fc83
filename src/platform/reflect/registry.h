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
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/reflect/value.h"

namespace engine {

class SceneObject;
struct TypeInfo;
struct EnumInfo;

enum class Kind {
    Bool, Int32, Int64, Float, Double, String, Enum,
    Vec2, Vec3, Vec4, Quat, Color,
    List, Map, Record,
    ObjectRef, ComponentRef, AssetRef, TemplateRef,
};
const char* kindName(Kind k);

// A marker on a member, with optional arguments: "SaveMe", ("ConsoleCommand", "Win level", "W").
struct Marker {
    std::string kind;
    std::vector<Value> args;
};

// Describes a value type and how to reach inside a value of it through a void pointer.
class ValueType {
public:
    virtual ~ValueType() = default;
    Kind kind = Kind::Int32;
    std::string name;
    const ValueType* element = nullptr;  // list element, map value
    const ValueType* key = nullptr;      // map key
    std::type_index cpp = typeid(void);
    // Record: its type. Component / asset references: the referenced type (null: any).
    const TypeInfo* target() const;
    const EnumInfo* enumInfo() const;

    // Scratch values, so readers can change nothing until a whole text has been read.
    virtual void* create() const = 0;
    virtual void destroy(void* p) const = 0;
    virtual void moveAssign(void* dst, void* src) const = 0;
    virtual bool equalsDefault(const void* p) const = 0;

    // Scalars (Bool, Int32, Int64, Float, Double, String, Enum as its integer).
    virtual Value get(const void*) const { return {}; }
    virtual bool set(void*, const Value&) const { return false; }
    // Vec2..Color: their float components.
    virtual int floatCount() const { return 0; }
    virtual float* floats(void*) const { return nullptr; }
    // List.
    virtual size_t size(const void*) const { return 0; }
    virtual void* at(void*, size_t) const { return nullptr; }
    virtual void resize(void*, size_t) const {}
    // Map.
    virtual void clear(void*) const {}
    virtual void forEachEntry(const void*, const std::function<void(const std::string&, const void*)>&) const {}
    // Inserts (or finds) the entry with this key text; null when the text is no valid key.
    virtual void* entry(void*, const std::string&) const { return nullptr; }
    // References.
    virtual void setObject(void*, SceneObject*) const {}
    virtual SceneObject* getObject(const void*) const { return nullptr; }
    virtual bool setComponent(void*, Component*) const { return false; }
    virtual Component* getComponent(const void*) const { return nullptr; }
    virtual bool setAsset(void*, Asset*, const std::string& path) const { (void)path; return false; }
    virtual Asset* getAsset(const void*) const { return nullptr; }
    virtual void setTemplate(void*, const std::string&) const {}
    virtual std::string getPath(const void*) const { return {}; }

protected:
    std::type_index targetType_ = typeid(void);
    friend struct ValueTypes;
    template <typename T> friend struct ValueTypeOf;
};

struct FieldInfo {
    std::string name;
    const ValueType* type = nullptr;
    // Fields: the member's address inside an object of the owning type. Null for properties.
    std::function<void*(void*)> address;
    // Properties (and fields, through the address): read / write as a loose value.
    std::function<Value(const void*)> getter;
    std::function<bool(void*, const Value&)> setter;
    std::vector<Marker> markers;
    bool isProperty = false;

    const Marker* marker(std::string_view kind) const {
        for (auto& m : markers) if (m.kind == kind) return &m;
        return nullptr;
    }
    bool hasMarker(std::string_view kind) const { return marker(kind) != nullptr; }
};

struct MethodInfo {
    std::string name;
    const ValueType* returnType = nullptr;  // null: returns nothing
    std::vector<const ValueType*> params;
    std::function<Value(void*, const std::vector<Value>&)> invoker;
    std::vector<Marker> markers;
    const TypeInfo* owner = nullptr;

    const Marker* marker(std::string_view kind) const {
        for (auto& m : markers) if (m.kind == kind) return &m;
        return nullptr;
    }
    // `self` is a pointer to the most derived object (as returned by Registry::self()).
    Value invoke(void* self, const std::vector<Value>& args) const;
    Value invoke(Component* c, const std::vector<Value>& args) const;
};

enum class TypeCategory { Record, Component, Asset };

struct TypeInfo {
    std::string name;      // without namespace ("GameController")
    std::string fullName;  // with namespace ("Controllers.GameController")
    std::type_index cpp = typeid(void);
    TypeCategory category = TypeCategory::Record;
    const TypeInfo* base = nullptr;
    std::function<void*(void*)> toBase;  // this type's pointer -> base type's pointer
    std::vector<FieldInfo> fields;       // own members, in registration order
    std::vector<MethodInfo> methods;
    const ValueType* valueType = nullptr;  // for records used as values

    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::unique_ptr<Asset>()> createAsset;

    bool isA(const TypeInfo* other) const {
        for (const TypeInfo* t = this; t; t = t->base) if (t == other) return true;
        return false;
    }
    // Visits own and inherited members, base first; `self` is adjusted for each level.
    void forEachField(void* self, const std::function<void(const FieldInfo&, void* owner)>& f) const;
    void forEachField(const std::function<void(const FieldInfo&)>& f) const;
    // Finds a member here or in a base; `self` (optional) is adjusted to the owning level.
    const FieldInfo* findField(std::string_view name, void** self = nullptr) const;
    const MethodInfo* findMethod(std::string_view name) const;
    const MethodInfo* findMethod(std::string_view name, size_t paramCount) const;
    // Owner-adjusted pointer for a member found on a base.
    void* adjustTo(const TypeInfo* level, void* self) const;
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int64_t>> values;
    const std::string* nameOf(int64_t v) const {
        for (auto& [n, x] : values) if (x == v) return &n;
        return nullptr;
    }
    bool valueOf(std::string_view n, int64_t& out) const {
        for (auto& [k, x] : values) if (k == n) { out = x; return true; }
        return false;
    }
};

template <typename T> class TypeBuilder;

class Registry {
public:
    static Registry& instance();

    // Registers T (once) by calling T::reflect(TypeBuilder<T>&).
    template <typename T> TypeInfo& add();
    template <typename E> EnumInfo& addEnum(std::string name, std::vector<std::pair<std::string, int64_t>> values);

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index t) const;
    template <typename T> const TypeInfo* find() const { return find(std::type_index(typeid(T))); }
    const TypeInfo* typeOf(const Component& c) const { return find(std::type_index(typeid(c))); }
    const TypeInfo* typeOf(const Asset& a) const { return find(std::type_index(typeid(a))); }
    const EnumInfo* findEnum(std::type_index t) const;
    const EnumInfo* findEnum(std::string_view name) const;
    std::vector<const TypeInfo*> all() const;

    // Pointer to the most derived object, the form that TypeInfo members expect.
    static void* self(Component* c) { return dynamic_cast<void*>(c); }
    static void* self(Asset* a) { return dynamic_cast<void*>(a); }

private:
    TypeInfo& slot(std::type_index t);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::map<std::string, TypeInfo*, std::less<>> byName_;
    std::vector<std::unique_ptr<EnumInfo>> enums_;
    std::unordered_map<std::type_index, EnumInfo*> enumsByType_;
};

} // namespace engine

#include "platform/reflect/value_types.h"

namespace engine {

// Chained marker setter returned by field / property / method registration.
class MemberMarks {
public:
    explicit MemberMarks(std::vector<Marker>& m) : m_(m) {}
    template <typename... A>
    MemberMarks& mark(std::string kind, A&&... args) {
        m_.push_back(Marker{std::move(kind), {Value(toValueArg(std::forward<A>(args)))...}});
        return *this;
    }

private:
    static Value toValueArg(const char* s) { return std::string(s); }
    static Value toValueArg(std::string s) { return s; }
    static Value toValueArg(bool b) { return b; }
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

    TypeBuilder& fullName(std::string n) { info_.fullName = std::move(n); return *this; }

    template <typename B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        info_.base = &Registry::instance().add<B>();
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
        f.getter = [member, vt](const void* p) { return vt->get(&(static_cast<const T*>(p)->*member)); };
        f.setter = [member, vt](void* p, const Value& v) { return vt->set(&(static_cast<T*>(p)->*member), v); };
        info_.fields.push_back(std::move(f));
        return MemberMarks(info_.fields.back().markers);
    }

    // A readable property backed by a getter (and optionally a setter).
    template <typename R>
    MemberMarks property(std::string name, R (T::*getter)() const) {
        return addProperty<std::decay_t<R>>(std::move(name), [getter](const T& t) { return (t.*getter)(); }, nullptr);
    }
    template <typename R, typename S>
    MemberMarks property(std::string name, R (T::*getter)() const, void (T::*setter)(S)) {
        return addProperty<std::decay_t<R>>(std::move(name), [getter](const T& t) { return (t.*getter)(); },
                                            [setter](T& t, std::decay_t<S> v) { (t.*setter)(v); });
    }

    template <typename R, typename... P>
    MemberMarks method(std::string name, R (T::*m)(P...)) {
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
        if constexpr (detail::IsVector<F>::value) ensureRegistered<typename F::value_type>();
        else if constexpr (detail::IsMap<F>::value) ensureRegistered<typename F::mapped_type>();
        else if constexpr (std::is_class_v<F> && !std::is_base_of_v<Component, F> && !std::is_base_of_v<Asset, F> &&
                           requires { F::reflect; })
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
            V v = get(*static_cast<const T*>(p));
            return vt->get(&v);
        };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            f.setter = [set, vt](void* p, const Value& val) {
                V v{};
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
        if constexpr (!std::is_void_v<R>) m.returnType = ValueTypeOf<std::decay_t<R>>::get();
        (m.params.push_back(ValueTypeOf<std::decay_t<P>>::get()), ...);
        m.invoker = [call](void* self, const std::vector<Value>& args) -> Value {
            return invokeWith<R, std::decay_t<P>...>(call, self, args, std::index_sequence_for<P...>{});
        };
        info_.methods.push_back(std::move(m));
        return MemberMarks(info_.methods.back().markers);
    }

    template <typename R, typename... P, typename Call, size_t... I>
    static Value invokeWith(Call& call, void* self, const std::vector<Value>& args, std::index_sequence<I...>) {
        std::tuple<P...> converted;
        bool ok = true;
        ((ok = ok && ValueTypeOf<P>::get()->set(&std::get<I>(converted), args[I])), ...);
        if (!ok) throw std::invalid_argument("argument does not fit the parameter type");
        if constexpr (std::is_void_v<R>) {
            call(self, std::get<I>(converted)...);
            return {};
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
    if (!info.name.empty()) return info;  // already registered
    info.cpp = std::type_index(typeid(T));
    info.name = T::kTypeName;
    info.fullName = info.name;
    byName_[info.name] = &info;
    if constexpr (std::is_base_of_v<Component, T>) {
        info.category = TypeCategory::Component;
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
    T::reflect(b);
    return info;
}

template <typename E>
EnumInfo& Registry::addEnum(std::string name, std::vector<std::pair<std::string, int64_t>> values) {
    auto it = enumsByType_.find(std::type_index(typeid(E)));
    if (it != enumsByType_.end()) return *it->second;
    enums_.push_back(std::make_unique<EnumInfo>(EnumInfo{std::move(name), std::move(values)}));
    enumsByType_[std::type_index(typeid(E))] = enums_.back().get();
    return *enums_.back();
}

// Declares the registration hook and the type's own name inside a class body.
#define ENGINE_REFLECT(Type)                                 \
public:                                                      \
    static constexpr const char* kTypeName = #Type;          \
    static void reflect(::engine::TypeBuilder<Type>& t);     \
                                                             \
private:

} // namespace engine
