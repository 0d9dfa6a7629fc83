/*
 * Finds described types, fields, methods and enums at run time and calls methods through those
 * descriptions. Each TypeInfo links to its base, and an object's address is converted level by
 * level along that chain, because a base part may lie at another address than the whole object.
 * Lookups go from the derived type towards the root. The registry owns the descriptions and comes
 * from the current Services, so a lookup depends on which services are current.
 */
#include "platform/reflect/registry.h"
#include "platform/core/services.h"

namespace engine {

const char* kindName(Kind k) {
    switch (k) {
    case Kind::Bool: return "bool";
    case Kind::Int32: return "int";
    case Kind::Int64: return "long";
    case Kind::Float: return "float";
    case Kind::Double: return "double";
    case Kind::String: return "string";
    case Kind::Enum: return "enum";
    case Kind::Vec2: return "vec2";
    case Kind::Vec3: return "vec3";
    case Kind::Vec4: return "vec4";
    case Kind::Quat: return "quat";
    case Kind::Color: return "color";
    case Kind::List: return "list";
    case Kind::Map: return "map";
    case Kind::Record: return "record";
    case Kind::ObjectRef: return "object reference";
    case Kind::ComponentRef: return "component reference";
    case Kind::AssetRef: return "asset reference";
    case Kind::TemplateRef: return "template reference";
    }
    // Reached only by a value that is none of the cases above. There is no default case, so a
    // compiler that checks enum switches can report a new Kind left out here.
    return "?";
}

// Looked up at each call, so the target type may be registered later than this description is
// made. The result is null until then.
const TypeInfo* ValueType::target() const { return Registry::instance().find(targetType_); }
const EnumInfo* ValueType::enumInfo() const { return Registry::instance().findEnum(targetType_); }

// Checks only the number of arguments; their kinds are left to the invoker. `self` must already be
// the address at the level that declared the method.
Result<Value> MethodInfo::invoke(void* self, const std::vector<Value>& args) const {
    if (args.size() != params.size())
        return fail("", "", name + " takes " + std::to_string(params.size()) + " argument(s), got " +
                                std::to_string(args.size()));
    return invoker(self, args);
}

namespace {
// The component's address as the level that declared the method sees it.
void* selfAt(const TypeInfo* owner, Component* c) {
    const TypeInfo* t = Registry::instance().typeOf(*c);
    void* self = Registry::self(c);
    // If the type or the owner is unknown, the address is passed on unadjusted.
    if (t && owner) self = t->adjustTo(owner, self);
    return self;
}
} // namespace

Result<Value> MethodInfo::invoke(Component* c, const std::vector<Value>& args) const {
    return invoke(selfAt(owner, c), args);
}

std::any MethodInfo::invokeBoxed(Component* c) const {
    ENGINE_ASSERT(boxedInvoker, "invokeBoxed of a method with parameters or an uncopyable result");
    return boxedInvoker(selfAt(owner, c));
}

void MethodInfo::invokeWithObject(Component* c, SceneObject* arg) const {
    ENGINE_ASSERT(objectInvoker, "invokeWithObject of a method that takes no scene object");
    const TypeInfo* t = Registry::instance().typeOf(*c);
    void* self = Registry::self(c);
    if (t && owner) self = t->adjustTo(owner, self);
    objectInvoker(self, arg);
}

// Walks from this type to `level` and converts the address at each step. Gives null if `level` is
// neither this type nor one of its bases.
void* TypeInfo::adjustTo(const TypeInfo* level, void* self) const {
    const TypeInfo* t = this;
    while (t && t != level) {
        if (!t->base) return nullptr;
        // toBase belongs to the level being left, so it has to be called before `t` moves on.
        self = t->toBase(self);
        t = t->base;
    }
    return t ? self : nullptr;
}

// Base fields come first, so the order runs from the root down to this type. A null `self` stays
// null at each level, which allows a walk without an object.
void TypeInfo::forEachField(void* self, const std::function<void(const FieldInfo&, void*)>& f) const {
    if (base) base->forEachField(self ? toBase(self) : nullptr, f);
    for (auto& fi : fields) f(fi, self);
}

void TypeInfo::forEachField(const std::function<void(const FieldInfo&)>& f) const {
    if (base) base->forEachField(f);
    for (auto& fi : fields) f(fi);
}

// A field here hides one of the same name in a base. `*self` is converted with each step up and so
// fits the field that is found; after a null result it has been moved to the root level and no
// longer fits this type.
const FieldInfo* TypeInfo::findField(std::string_view n, void** self) const {
    for (auto& fi : fields)
        if (fi.name == n) return &fi;
    if (!base) return nullptr;
    if (self && *self) *self = toBase(*self);
    return base->findField(n, self);
}

const MethodInfo* TypeInfo::findMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

// The count tells overloads apart: a method of the same name with another count is passed over,
// and the search goes on into the bases.
const MethodInfo* TypeInfo::findMethod(std::string_view n, size_t paramCount) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n && m.params.size() == paramCount) return &m;
    return nullptr;
}

Registry& Registry::instance() { return Services::current().get<Registry>(); }

// Finds or creates the entry for a type. Entries are held by pointer, so references and the
// addresses in byType_ stay valid as the list grows. A new entry has no name yet.
TypeInfo& Registry::slot(std::type_index t) {
    auto it = byType_.find(t);
    if (it != byType_.end()) return *it->second;
    types_.push_back(std::make_unique<TypeInfo>());
    byType_[t] = types_.back().get();
    return *types_.back();
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(std::type_index t) const {
    auto it = byType_.find(t);
    // An entry without a name was created by slot but not described yet, so it is treated as not
    // found.
    return it == byType_.end() || it->second->name.empty() ? nullptr : it->second;
}

const EnumInfo* Registry::findEnum(std::type_index t) const {
    auto it = enumsByType_.find(t);
    return it == enumsByType_.end() ? nullptr : it->second;
}

const EnumInfo* Registry::findEnum(std::string_view name) const {
    for (auto& e : enums_) if (e->name == name) return e.get();
    return nullptr;
}

// Lists named types in the order their entries were created, which need not be the order in which
// they were described.
std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& t : types_) if (!t->name.empty()) out.push_back(t.get());
    return out;
}

} // namespace engine
