#pragma once
// The registry's data: value kinds, markers, value types, type descriptions and the Registry
// itself. Most code includes registry.h, which adds the builders used by reflect() blocks.
#include <any>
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
#include "platform/core/callable.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/result.h"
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

// A marker on a member: a kind with optional loose arguments ("SaveMe", ("HideInEditor")), or
// a typed marker object that game code defines and reads back with as<T>(). A typed marker
// type names its kind with `static constexpr const char* kMarkerKind`.
struct Marker {
    std::string kind;
    std::vector<Value> args;
    std::any data;  // the typed marker object, if any

    template <typename M> const M* as() const { return std::any_cast<M>(&data); }
};

// The first marker of type M among `markers`.
template <typename M>
const M* findMarker(const std::vector<Marker>& markers) {
    for (auto& m : markers)
        if (const M* t = m.as<M>()) return t;
    return nullptr;
}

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
    Callable<void*(void*)> address;
    // Properties (and fields, through the address): read / write as a loose value.
    Callable<Value(const void*)> getter;
    Callable<bool(void*, const Value&)> setter;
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
    // The result as a loose value; null when the method returns nothing or something that is
    // no loose value (an object such as a selector list: see boxedInvoker).
    const ValueType* returnType = nullptr;
    bool returnsVoid = true;
    std::vector<const ValueType*> params;
    // Refuses (with the problem) arguments that do not fit the parameter types.
    Callable<Result<Value>(void*, const std::vector<Value>&)> invoker;
    // Parameterless methods only: calls it and returns its result as it is, boxed (empty for
    // a method that returns nothing). Null for methods with parameters, and for results that
    // cannot be copied into a box.
    Callable<std::any(void*)> boxedInvoker;
    // Set for methods whose one parameter is a scene object reference: requests that carry an
    // object (SceneObject::sendRequest with an argument) call them through this.
    Callable<void(void*, SceneObject*)> objectInvoker;
    std::vector<Marker> markers;
    const TypeInfo* owner = nullptr;

    const Marker* marker(std::string_view kind) const {
        for (auto& m : markers) if (m.kind == kind) return &m;
        return nullptr;
    }
    // `self` is a pointer to the most derived object (as returned by Registry::self()).
    // Arguments come from data (scene bindings, scenario lines): a wrong number of them, or
    // one that does not fit its parameter, is the problem ("Add takes 2 argument(s), got 1").
    Result<Value> invoke(void* self, const std::vector<Value>& args) const;
    Result<Value> invoke(Component* c, const std::vector<Value>& args) const;
    // Parameterless methods only (boxedInvoker set): the result boxed as it is.
    std::any invokeBoxed(Component* c) const;
    // Methods with objectInvoker set only.
    void invokeWithObject(Component* c, SceneObject* arg) const;
};

enum class TypeCategory { Record, Component, Asset };

struct TypeInfo {
    std::string name;      // without namespace ("GameController")
    std::string fullName;  // with namespace ("Controllers.GameController")
    std::type_index cpp = typeid(void);
    TypeCategory category = TypeCategory::Record;
    const TypeInfo* base = nullptr;
    Callable<void*(void*)> toBase;  // this type's pointer -> base type's pointer
    std::vector<FieldInfo> fields;       // own members, in registration order
    std::vector<MethodInfo> methods;
    const ValueType* valueType = nullptr;  // for records used as values

    Callable<std::unique_ptr<Component>()> createComponent;
    Callable<std::unique_ptr<Asset>()> createAsset;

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

// A type that declares ENGINE_REFLECT (found through the type itself, whatever the access).
template <typename T>
concept Reflected = requires(const T* p) { engineReflectedName(p); };

// The name ENGINE_REFLECT(T) gave a type.
template <typename T>
constexpr const char* reflectedName() {
    return engineReflectedName(static_cast<const T*>(nullptr));
}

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
