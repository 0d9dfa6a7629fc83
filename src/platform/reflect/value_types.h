/*
 * Gives each C++ member type one shared ValueType object that reads, writes, creates and destroys
 * values of that type through a void pointer. ValueTypeOf<T>::get() picks the implementation at
 * compile time: specialisations cover basic types, float vectors and references, and the primary
 * template sorts out enums, vectors and maps and takes the rest as records. Containers ask
 * ValueTypeOf for their element type while being built, so nested types resolve recursively. The
 * objects are function-local statics, made on first use. A pointer passed to one must point to
 * exactly the type it describes, as nothing checks it at run time.
 */
#pragma once
// ValueTypeOf<T>::get(): the ValueType describing a C++ type used in reflected members.
// Most code reaches it through registry.h.
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/core/component.h"
#include "platform/reflect/type_info.h"

namespace engine {

// Declared early because the container types below name it before its specialisations exist.
template <typename T> struct ValueTypeOf;

namespace detail {

// Results that methods called by name can hand back as a loose value. Shared objects (a
// selector list, ...) are handed back boxed only (MethodInfo::boxedInvoker).
template <typename T> struct IsLooseResult : std::true_type {};
// Without this, a shared_ptr result would reach the primary ValueTypeOf, be taken for a record and
// fail to compile for want of a reflected name.
template <typename T> struct IsLooseResult<std::shared_ptr<T>> : std::false_type {};
template <> struct IsLooseResult<void> : std::false_type {};

// Supplies what depends on T alone. Derived classes override just the accessors that suit their
// kind; the others keep ValueType's defaults, which report failure or nothing.
template <typename T>
class TypedValueType : public ValueType {
public:
    TypedValueType(Kind k, std::string n) {
        kind = k;
        name = std::move(n);
        cpp = std::type_index(typeid(T));
    }
    // The caller owns the result and must hand it to destroy() of the same value type, since only
    // that one knows which T to delete.
    void* create() const override { return new T(); }
    void destroy(void* p) const override { delete static_cast<T*>(p); }
    // The source is left moved-from but still alive, so a scratch value needs destroy() afterwards
    // as well.
    void moveAssign(void* dst, void* src) const override { *static_cast<T*>(dst) = std::move(*static_cast<T*>(src)); }
    // Types without operator== report false, so they count as differing from their default. For
    // floats the comparison is with zero, which -0.0 also equals.
    bool equalsDefault(const void* p) const override {
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) return *static_cast<const T*>(p) == T(0);
        else if constexpr (requires(const T& a, const T& b) { a == b; }) return *static_cast<const T*>(p) == T{};
        else return false;
    }
    // Keeps the C++ type rather than a TypeInfo pointer, so a description can be built before the
    // type it refers to is registered.
    void setTarget(std::type_index t) { targetType_ = t; }
};

template <typename T>
class IntType final : public TypedValueType<T> {
public:
    using TypedValueType<T>::TypedValueType;
    Value get(const void* p) const override { return static_cast<int64_t>(*static_cast<const T*>(p)); }
    bool set(void* p, const Value& v) const override {
        int64_t i;
        if (!valueToInt(v, i)) return false;
        // The range is checked before narrowing: for int32_t, 3000000000 exceeds 2147483647 and is
        // refused instead of wrapping. On refusal the target keeps its old value. For int64_t both
        // tests pass for every input.
        if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) || i > static_cast<int64_t>(std::numeric_limits<T>::max()))
            return false;
        *static_cast<T*>(p) = static_cast<T>(i);
        return true;
    }
};

template <typename T>
class RealType final : public TypedValueType<T> {
public:
    using TypedValueType<T>::TypedValueType;
    // Widening a float shows its stored value, so 0.1f reads back as roughly 0.100000001.
    Value get(const void* p) const override { return static_cast<double>(*static_cast<const T*>(p)); }
    bool set(void* p, const Value& v) const override {
        double d;
        // Integers are accepted, so 3 sets 3.0; bools and text are refused and leave the target as
        // it was.
        if (!valueToDouble(v, d)) return false;
        *static_cast<T*>(p) = static_cast<T>(d);
        return true;
    }
};

class BoolType final : public TypedValueType<bool> {
public:
    BoolType() : TypedValueType<bool>(Kind::Bool, "bool") {}
    Value get(const void* p) const override { return *static_cast<const bool*>(p); }
    bool set(void* p, const Value& v) const override {
        // Takes a real bool only. The integers 0 and 1 are refused, although valueToBool would
        // accept them.
        if (auto* b = std::get_if<bool>(&v)) { *static_cast<bool*>(p) = *b; return true; }
        return false;
    }
};

class StringType final : public TypedValueType<std::string> {
public:
    StringType() : TypedValueType<std::string>(Kind::String, "string") {}
    Value get(const void* p) const override { return *static_cast<const std::string*>(p); }
    bool set(void* p, const Value& v) const override {
        // Numbers are not turned into text. The literal 12 parses as an integer and is refused
        // here, while "12" in quotes parses as a string and fits.
        if (auto* s = std::get_if<std::string>(&v)) { *static_cast<std::string*>(p) = *s; return true; }
        return false;
    }
    // An empty string is a value, not an absence.
    bool equalsDefault(const void*) const override { return false; }
};

template <typename E>
class EnumType final : public TypedValueType<E> {
public:
    // The target type is what lets enumInfo() look up the table registered with addEnum.
    EnumType() : TypedValueType<E>(Kind::Enum, "enum") { this->setTarget(std::type_index(typeid(E))); }
    Value get(const void* p) const override { return static_cast<int64_t>(*static_cast<const E*>(p)); }
    bool set(void* p, const Value& v) const override {
        int64_t i;
        // Text is looked up as a value name and needs the enum to be registered; other values go
        // through valueToInt and are stored without consulting the table. With High = 1 in the
        // table, both "High" and 1 give High, and an unknown name returns false.
        if (auto* s = std::get_if<std::string>(&v)) {
            const EnumInfo* info = this->enumInfo();
            if (!info || !info->valueOf(*s, i)) return false;
        } else if (!valueToInt(v, i)) {
            return false;
        }
        *static_cast<E*>(p) = static_cast<E>(i);
        return true;
    }
};

// Has no loose form: get() and set() keep their defaults, and readers go through floats() for
// floatCount() components.
template <typename T, int N>
class FloatsType final : public TypedValueType<T> {
public:
    using TypedValueType<T>::TypedValueType;
    int floatCount() const override { return N; }
    // Relies on T holding its N floats side by side from its first byte.
    float* floats(void* p) const override { return reinterpret_cast<float*>(p); }
};

template <typename T>
class ListType final : public TypedValueType<std::vector<T>> {
public:
    // Fetching the element type here builds it first, so a list of lists is described from the
    // inside out.
    ListType() : TypedValueType<std::vector<T>>(Kind::List, "list") { this->element = ValueTypeOf<T>::get(); }
    size_t size(const void* p) const override { return static_cast<const std::vector<T>*>(p)->size(); }
    void* at(void* p, size_t i) const override {
        // Callers must be ready for null here even when the index is in range.
        if constexpr (std::is_same_v<T, bool>) return nullptr;  // vector<bool> has no addressable elements
        else return &(*static_cast<std::vector<T>*>(p))[i];
    }
    // Added elements are value-initialised and surplus ones are dropped from the end.
    void resize(void* p, size_t n) const override { static_cast<std::vector<T>*>(p)->resize(n); }
    bool equalsDefault(const void*) const override { return false; }  // a list is never absent
};

// Declared ahead because MapType calls both, while their definitions follow it.
template <typename K> bool keyFromText(const std::string& text, K& out);
template <typename K> std::string keyToText(const K& k);

template <typename K, typename V>
class MapType final : public TypedValueType<std::map<K, V>> {
public:
    MapType() : TypedValueType<std::map<K, V>>(Kind::Map, "map") {
        this->element = ValueTypeOf<V>::get();
        this->key = ValueTypeOf<K>::get();
    }
    void clear(void* p) const override { static_cast<std::map<K, V>*>(p)->clear(); }
    void forEachEntry(const void* p, const std::function<void(const std::string&, const void*)>& f) const override {
        // Entries come in key order. The key text is a temporary that lasts only for the callback,
        // so copy it to keep it.
        for (auto& [k, v] : *static_cast<const std::map<K, V>*>(p)) f(keyToText<K>(k), &v);
    }
    void* entry(void* p, const std::string& text) const override {
        K k{};
        // The key is converted before the map is touched, so bad text adds no entry. In a map
        // keyed by int, "12" finds or creates entry 12 with a default value, while "abc" parses as
        // text, does not fit an int and gives null.
        if (!keyFromText<K>(text, k)) return nullptr;
        return &(*static_cast<std::map<K, V>*>(p))[k];
    }
    // Even an empty map counts as a value, as with lists and strings.
    bool equalsDefault(const void*) const override { return false; }
};

template <typename T>
class RecordType final : public TypedValueType<T> {
public:
    // Needs T to declare ENGINE_REFLECT. The constructor notes only the name and type and does not
    // visit members; those are reached through target().
    RecordType() : TypedValueType<T>(Kind::Record, reflectedName<T>()) { this->setTarget(std::type_index(typeid(T))); }
    bool equalsDefault(const void*) const override { return false; }
};

template <typename T>
class ComponentRefType final : public TypedValueType<Ref<T>> {
public:
    ComponentRefType() : TypedValueType<Ref<T>>(Kind::ComponentRef, "component") { this->setTarget(std::type_index(typeid(T))); }
    bool setComponent(void* p, Component* c) const override {
        // Null clears the reference and counts as success. A component of another type returns
        // false and leaves the reference unchanged.
        if (!c) { static_cast<Ref<T>*>(p)->reset(); return true; }
        // A bit test for kinded types: templates spawned during play resolve their references here.
        T* t = componentAs<T>(c);
        if (!t) return false;
        static_cast<Ref<T>*>(p)->reset(t);
        return true;
    }
    Component* getComponent(const void* p) const override { return static_cast<const Ref<T>*>(p)->get(); }
    bool equalsDefault(const void* p) const override { return static_cast<const Ref<T>*>(p)->get() == nullptr; }
};

// ValueTypeOf<Ref<T>> chooses this for SceneObject only, so there is no type to check and setting
// cannot fail.
template <typename T>
class ObjectRefType final : public TypedValueType<Ref<T>> {
public:
    ObjectRefType() : TypedValueType<Ref<T>>(Kind::ObjectRef, "object") {}
    void setObject(void* p, SceneObject* o) const override { static_cast<Ref<T>*>(p)->reset(o); }
    SceneObject* getObject(const void* p) const override { return static_cast<const Ref<T>*>(p)->get(); }
    bool equalsDefault(const void* p) const override { return static_cast<const Ref<T>*>(p)->get() == nullptr; }
};

template <typename T>
class AssetRefType final : public TypedValueType<AssetRef<T>> {
public:
    AssetRefType() : TypedValueType<AssetRef<T>>(Kind::AssetRef, "asset") { this->setTarget(std::type_index(typeid(T))); }
    bool setAsset(void* p, Asset* a, const std::string& path) const override {
        auto* r = static_cast<AssetRef<T>*>(p);
        // Pointer and path change together: null clears both, and an asset of the wrong type
        // returns false with both left as they were.
        if (!a) { r->ptr = nullptr; r->path.clear(); return true; }
        T* t = dynamic_cast<T*>(a);
        if (!t) return false;
        r->ptr = t;
        r->path = path;
        return true;
    }
    Asset* getAsset(const void* p) const override { return static_cast<const AssetRef<T>*>(p)->ptr; }
    std::string getPath(const void* p) const override { return static_cast<const AssetRef<T>*>(p)->path; }
    // Judged by the pointer alone: a reference that has a path but no asset still counts as
    // default.
    bool equalsDefault(const void* p) const override { return static_cast<const AssetRef<T>*>(p)->ptr == nullptr; }
};

// Holds a path and no object pointer, so it is read and written through getPath() and
// setTemplate().
class TemplateRefType final : public TypedValueType<TemplateRef> {
public:
    TemplateRefType() : TypedValueType<TemplateRef>(Kind::TemplateRef, "template") {}
    void setTemplate(void* p, const std::string& path) const override { static_cast<TemplateRef*>(p)->path = path; }
    std::string getPath(const void* p) const override { return static_cast<const TemplateRef*>(p)->path; }
    bool equalsDefault(const void* p) const override { return !static_cast<const TemplateRef*>(p)->valid(); }
};

template <typename T> struct IsVector : std::false_type {};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {};
// Matches maps with the default comparator and allocator only. A map with another comparator would
// be taken for a record by the primary ValueTypeOf.
template <typename T> struct IsMap : std::false_type {};
template <typename K, typename V> struct IsMap<std::map<K, V>> : std::true_type {};

template <typename K>
bool keyFromText(const std::string& text, K& out) {
    if constexpr (std::is_same_v<K, std::string>) {
        // String keys are taken verbatim. Going through parseLiteral would turn the key 12 into an
        // integer, which StringType refuses.
        out = text;
        return true;
    } else if constexpr (std::is_enum_v<K>) {
        // Wrapped as a string so that EnumType::set looks the text up as a value name.
        return ValueTypeOf<K>::get()->set(&out, Value(text));
    } else {
        // The key type's own set() still applies its checks, so an int32_t key beyond its range is
        // refused.
        return ValueTypeOf<K>::get()->set(&out, parseLiteral(text));
    }
}

template <typename K>
std::string keyToText(const K& k) {
    if constexpr (std::is_same_v<K, std::string>) {
        return k;
    } else if constexpr (std::is_enum_v<K>) {
        const EnumInfo* info = ValueTypeOf<K>::get()->enumInfo();
        const std::string* n = info ? info->nameOf(static_cast<int64_t>(k)) : nullptr;
        // A value missing from the table, or an enum that is not registered, is written as its
        // number.
        return n ? *n : std::to_string(static_cast<int64_t>(k));
    } else {
        return std::to_string(k);
    }
}

} // namespace detail

// The static instance is built once on the first call, which C++ makes thread-safe, and its
// address stays the same, so others may keep the pointer.
#define ENGINE_VALUE_TYPE(T, Impl, ...)                  \
    template <> struct ValueTypeOf<T> {                  \
        static const ValueType* get() {                  \
            static const Impl instance{__VA_ARGS__};     \
            return &instance;                            \
        }                                                \
    };

// Other arithmetic types have no description: a short or unsigned member falls through to
// RecordType and fails to compile because it has no reflected name.
ENGINE_VALUE_TYPE(bool, detail::BoolType)
ENGINE_VALUE_TYPE(int32_t, detail::IntType<int32_t>, Kind::Int32, "int")
ENGINE_VALUE_TYPE(int64_t, detail::IntType<int64_t>, Kind::Int64, "long")
ENGINE_VALUE_TYPE(float, detail::RealType<float>, Kind::Float, "float")
ENGINE_VALUE_TYPE(double, detail::RealType<double>, Kind::Double, "double")
ENGINE_VALUE_TYPE(std::string, detail::StringType)
ENGINE_VALUE_TYPE(TemplateRef, detail::TemplateRefType)
#undef ENGINE_VALUE_TYPE

// Vectors and colours as their floats; quaternions as x, y, z, w (glm's own storage order).
template <> struct ValueTypeOf<Vec2> {
    // ENGINE_VALUE_TYPE cannot express this one, as the comma in FloatsType<Vec2, 2> would split
    // the macro's arguments.
    static const ValueType* get() {
        static const detail::FloatsType<Vec2, 2> instance{Kind::Vec2, "vec2"};
        return &instance;
    }
};
template <> struct ValueTypeOf<Vec3> {
    static const ValueType* get() {
        static const detail::FloatsType<Vec3, 3> instance{Kind::Vec3, "vec3"};
        return &instance;
    }
};
template <> struct ValueTypeOf<Vec4> {
    static const ValueType* get() {
        static const detail::FloatsType<Vec4, 4> instance{Kind::Vec4, "vec4"};
        return &instance;
    }
};
template <> struct ValueTypeOf<Color> {
    static const ValueType* get() {
        // Four floats like Vec4, but with a kind of its own so that readers can tell the two
        // apart.
        static const detail::FloatsType<Color, 4> instance{Kind::Color, "color"};
        return &instance;
    }
};
template <> struct ValueTypeOf<Quat> {
    static const ValueType* get() {
        static const detail::FloatsType<Quat, 4> instance{Kind::Quat, "quat"};
        return &instance;
    }
};

template <typename T>
struct ValueTypeOf {
    static const ValueType* get() {
        // Only the branch that fits T is instantiated, so an enum or a container is not asked for
        // a reflected name.
        if constexpr (std::is_enum_v<T>) {
            static const detail::EnumType<T> instance;
            return &instance;
        } else if constexpr (detail::IsVector<T>::value) {
            static const detail::ListType<typename T::value_type> instance;
            return &instance;
        } else if constexpr (detail::IsMap<T>::value) {
            static const detail::MapType<typename T::key_type, typename T::mapped_type> instance;
            return &instance;
        } else {
            // The last resort for whatever nothing above matched. Since RecordType does not look
            // at its members, a record containing a list of itself ends the recursion here.
            static const detail::RecordType<T> instance;
            return &instance;
        }
    }
};

template <typename T>
struct ValueTypeOf<Ref<T>> {
    static const ValueType* get() {
        // A scene object is described by its own kind because it is set through setObject(), while
        // other targets need the type check in setComponent().
        if constexpr (std::is_same_v<T, SceneObject>) {
            static const detail::ObjectRefType<T> instance;
            return &instance;
        } else {
            static const detail::ComponentRefType<T> instance;
            return &instance;
        }
    }
};

template <typename T>
struct ValueTypeOf<AssetRef<T>> {
    static const ValueType* get() {
        // Each asset type T gets its own instance, so the type check in setAsset() is against that
        // T.
        static const detail::AssetRefType<T> instance;
        return &instance;
    }
};

} // namespace engine
