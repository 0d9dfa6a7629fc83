#pragma once
// One walk over a reflected value's kind, for everything that writes values out (scene data,
// model files, the binary object format): visitValue reads the value at `src` as its kind and
// calls the visitor's member for it. Lists, maps and records are handed over as they are; the
// visitor walks their items (calling visitValue again) in the order and form its format needs.
//
// A visitor has every one of these members (a missing one does not compile):
//   boolean(bool)   int32(int32_t)   int64(int64_t)   float32(float)   float64(double)
//   text(const std::string&)         enumeration(int64_t value, const EnumInfo* names)
//   floats(const float* f, int n)    Vec2, Vec3, Vec4, Quat, Color
//   boolList(const std::vector<bool>&)             a list of bools (its items have no address)
//   list(const ValueType& t, const void* src)      any other list: see forEachItem
//   map(const ValueType& t, const void* src)       t.forEachEntry walks it
//   record(const TypeInfo* type, const void* src)  type is null when not registered
//   objectRef(SceneObject*)   componentRef(Component*)   assetRef(Asset*, const std::string& path)
//   templateRef(const std::string& path)
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/reflect/type_info.h"

namespace engine {

template <typename Visitor>
void visitValue(const ValueType& t, const void* src, Visitor&& v) {
    void* p = const_cast<void*>(src);
    switch (t.kind) {
    case Kind::Bool: v.boolean(std::get<bool>(t.get(src))); return;
    case Kind::Int32: v.int32(static_cast<int32_t>(std::get<int64_t>(t.get(src)))); return;
    case Kind::Int64: v.int64(std::get<int64_t>(t.get(src))); return;
    case Kind::Float: v.float32(static_cast<float>(std::get<double>(t.get(src)))); return;
    case Kind::Double: v.float64(std::get<double>(t.get(src))); return;
    case Kind::String: v.text(std::get<std::string>(t.get(src))); return;
    case Kind::Enum: v.enumeration(std::get<int64_t>(t.get(src)), t.enumInfo()); return;
    case Kind::Vec2: case Kind::Vec3: case Kind::Vec4: case Kind::Quat: case Kind::Color:
        v.floats(t.floats(p), t.floatCount());
        return;
    case Kind::List:
        if (t.element->kind == Kind::Bool) v.boolList(*static_cast<const std::vector<bool>*>(src));
        else v.list(t, src);
        return;
    case Kind::Map: v.map(t, src); return;
    case Kind::Record: v.record(t.target(), src); return;
    case Kind::ObjectRef: v.objectRef(t.getObject(src)); return;
    case Kind::ComponentRef: v.componentRef(t.getComponent(src)); return;
    case Kind::AssetRef: v.assetRef(t.getAsset(src), t.getPath(src)); return;
    case Kind::TemplateRef: v.templateRef(t.getPath(src)); return;
    }
}

// The items of a list that is not a list of bools, in order: fn(index, item address).
template <typename Fn>
void forEachItem(const ValueType& list, const void* src, Fn&& fn) {
    void* p = const_cast<void*>(src);
    const size_t n = list.size(src);
    for (size_t i = 0; i < n; ++i) fn(i, static_cast<const void*>(list.at(p, i)));
}

} // namespace engine
