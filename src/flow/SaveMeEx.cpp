#include "flow/SaveMeEx.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "flow/SaveMeAttribute.h"
#include "flow/save_files.h"
#include "platform/core/log.h"
#include "platform/core/services.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/json/json.h"
#include "platform/scene/data_reader.h"
#include "platform/storage/storage.h"

namespace Kernel {
namespace {

using engine::Kind;

struct MarkedMember {
    const engine::FieldInfo* field;
    const engine::TypeInfo* level;  // the type that declares it (for adjusting the pointer)
};

std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool caseBlindLess(const std::string& a, const std::string& b) { return upper(a) < upper(b); }

// Worked out once per type: saving happens after every change of money or level.
// Kept with the run's engine services, which also own the registry the types live in.
struct MarkedMembersCache {
    std::mutex lock;
    std::map<const engine::TypeInfo*, std::vector<MarkedMember>> byType;
};

const std::vector<MarkedMember>& markedMembers(const engine::TypeInfo& type) {
    MarkedMembersCache& c = engine::Services::current().get<MarkedMembersCache>();
    std::lock_guard<std::mutex> guard(c.lock);
    auto& cache = c.byType;
    auto it = cache.find(&type);
    if (it != cache.end()) return it->second;
    std::vector<MarkedMember> members;
    std::vector<const engine::TypeInfo*> chain;
    for (const engine::TypeInfo* t = &type; t; t = t->base) chain.push_back(t);
    std::reverse(chain.begin(), chain.end());  // base first, like registration order
    for (const engine::TypeInfo* t : chain)
        for (const engine::FieldInfo& f : t->fields)
            if (f.hasMarker(SaveMeAttribute::kMarker)) members.push_back({&f, t});
    std::stable_sort(members.begin(), members.end(), [](const MarkedMember& a, const MarkedMember& b) {
        return caseBlindLess(a.field->name, b.field->name);
    });
    return cache.emplace(&type, std::move(members)).first->second;
}

void writeModelObject(const engine::TypeInfo& type, const void* self, engine::JsonWriter& w);

bool isReference(Kind k) {
    return k == Kind::AssetRef || k == Kind::ComponentRef || k == Kind::ObjectRef || k == Kind::TemplateRef;
}

// Absent (an unset reference) or at the type's default: left out as a member.
bool leftOut(const engine::ValueType& t, const void* p) {
    switch (t.kind) {
    case Kind::String: case Kind::List: case Kind::Map: case Kind::Record: return false;
    default: return t.equalsDefault(p);
    }
}

bool absent(const engine::ValueType& t, const void* p) { return isReference(t.kind) && t.equalsDefault(p); }

void writeEnum(const engine::ValueType& t, int64_t v, engine::JsonWriter& w) {
    const engine::EnumInfo* e = t.enumInfo();
    const std::string* n = e ? e->nameOf(v) : nullptr;
    // A value without a name is kept as its number, which reads back.
    if (n) w.value(*n);
    else w.value(v);
}

// JSON has no number for NaN or the infinities: they are kept as text, which the model
// reader takes back, so such a value never makes the whole file unreadable.
void writeReal(double v, bool single, engine::JsonWriter& w) {
    if (!std::isfinite(v)) w.value(engine::nonFiniteName(v));
    else if (single) w.value(static_cast<float>(v));
    else w.value(v);
}

void writeModelValue(const engine::ValueType& t, const void* src, engine::JsonWriter& w) {
    void* p = const_cast<void*>(src);
    if (absent(t, src)) {
        w.null();
        return;
    }
    switch (t.kind) {
    case Kind::Bool: w.value(std::get<bool>(t.get(src))); break;
    case Kind::Int32: w.value(static_cast<int32_t>(std::get<int64_t>(t.get(src)))); break;
    case Kind::Int64: w.value(std::get<int64_t>(t.get(src))); break;
    case Kind::Float: writeReal(std::get<double>(t.get(src)), true, w); break;
    case Kind::Double: writeReal(std::get<double>(t.get(src)), false, w); break;
    case Kind::String: w.value(std::get<std::string>(t.get(src))); break;
    case Kind::Enum: writeEnum(t, std::get<int64_t>(t.get(src)), w); break;
    case Kind::Vec2: case Kind::Vec3: case Kind::Vec4: case Kind::Quat: case Kind::Color: {
        // Written as their floats, the form the reader takes back.
        w.beginArray();
        const float* f = t.floats(p);
        for (int i = 0; i < t.floatCount(); ++i) writeReal(f[i], true, w);
        w.endArray();
        break;
    }
    case Kind::List:
        w.beginArray();
        if (t.element->kind == Kind::Bool) {
            for (bool b : *static_cast<const std::vector<bool>*>(src)) w.value(b);
        } else {
            for (size_t i = 0; i < t.size(src); ++i) writeModelValue(*t.element, t.at(p, i), w);
        }
        w.endArray();
        break;
    case Kind::Map: {
        std::vector<std::pair<std::string, const void*>> entries;
        t.forEachEntry(src, [&](const std::string& k, const void* v) { entries.emplace_back(k, v); });
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return caseBlindLess(a.first, b.first); });
        w.beginObject();
        for (auto& [k, v] : entries) {
            w.key(k);
            writeModelValue(*t.element, v, w);
        }
        w.endObject();
        break;
    }
    case Kind::Record:
        if (const engine::TypeInfo* rec = t.target()) writeModelObject(*rec, src, w);
        else w.null();
        break;
    case Kind::AssetRef: {
        engine::Asset* a = t.getAsset(src);
        const engine::TypeInfo* ti = engine::Registry::instance().typeOf(*a);
        if (ti) writeModelObject(*ti, engine::Registry::self(a), w);
        else w.null();
        break;
    }
    case Kind::ComponentRef: {
        engine::Component* c = t.getComponent(src);
        const engine::TypeInfo* ti = engine::Registry::instance().typeOf(*c);
        if (ti) writeModelObject(*ti, engine::Registry::self(c), w);
        else w.null();
        break;
    }
    case Kind::ObjectRef:
        w.beginObject();  // a scene object has no marked members
        w.endObject();
        break;
    case Kind::TemplateRef: w.value(t.getPath(src)); break;
    }
}

void writeProperty(const engine::FieldInfo& f, const void* owner, engine::JsonWriter& w, bool& wrote) {
    engine::Value v = f.getter(owner);
    if (std::holds_alternative<std::monostate>(v)) return;
    if (auto* b = std::get_if<bool>(&v)) {
        if (!*b) return;
        w.key(f.name);
        w.value(true);
    } else if (auto* i = std::get_if<int64_t>(&v)) {
        if (*i == 0) return;
        w.key(f.name);
        if (f.type->kind == Kind::Enum) writeEnum(*f.type, *i, w);
        else w.value(*i);
    } else if (auto* d = std::get_if<double>(&v)) {
        if (*d == 0) return;
        w.key(f.name);
        writeReal(*d, f.type->kind == Kind::Float, w);
    } else if (auto* s = std::get_if<std::string>(&v)) {
        w.key(f.name);
        w.value(*s);
    }
    wrote = true;
}

void writeModelObject(const engine::TypeInfo& type, const void* self, engine::JsonWriter& w) {
    w.beginObject();
    void* base = const_cast<void*>(self);
    for (const MarkedMember& m : markedMembers(type)) {
        void* owner = type.adjustTo(m.level, base);
        const engine::FieldInfo& f = *m.field;
        if (f.isProperty) {
            bool wrote = false;
            writeProperty(f, owner, w, wrote);
            continue;
        }
        const void* p = f.address(owner);
        if (leftOut(*f.type, p)) continue;
        w.key(f.name);
        writeModelValue(*f.type, p, w);
    }
    w.endObject();
}

const engine::TypeInfo* typeOf(const ZorazModel& obj) {
    return engine::Registry::instance().typeOf(obj);
}

} // namespace

std::string SaveMeEx::GetSavePath(const ZorazModel& obj) {
    return SaveFiles::path(obj.assetName);
}

std::string SaveMeEx::ToSaveText(const engine::TypeInfo& type, const void* self) {
    engine::JsonWriter w(false);
    writeModelObject(type, self, w);
    return w.str();
}

std::string SaveMeEx::ToSaveText(const ZorazModel& obj) {
    const engine::TypeInfo* t = typeOf(obj);
    if (!t) return "{}";
    return ToSaveText(*t, engine::Registry::self(const_cast<ZorazModel*>(&obj)));
}

bool SaveMeEx::SaveMe(const ZorazModel& obj) {
    const engine::TypeInfo* t = typeOf(obj);
    if (!t) {
        engine::logf(engine::LogLevel::Error, "save model '", obj.assetName, "': its type is not registered");
        return false;
    }
    std::string text = ToSaveText(*t, engine::Registry::self(const_cast<ZorazModel*>(&obj)));
    std::string fileName = SaveFiles::fileName(obj.assetName);
    // writeFileAtomic logs the path and the reason itself and leaves the old file intact;
    // the game goes on and the next save tries again.
    if (!engine::Storage::writeFileAtomic(GetSavePath(obj), text)) return false;
    engine::Trace::record("save").add("file", fileName).add("text", text);
    return true;
}

bool SaveMeEx::LoadMe(ZorazModel& obj) {
    obj.Reset();
    std::string path = GetSavePath(obj);
    if (!engine::Storage::exists(path)) return true;
    std::string why;
    auto text = engine::Storage::readFile(path, &why, engine::Storage::Links::Refuse);
    if (!text) {
        engine::logf(engine::LogLevel::Error, "model file ", path, " cannot be read (", why,
                     "); the model starts from its reset values");
        return false;
    }
    const engine::TypeInfo* t = typeOf(obj);
    if (!t) {
        engine::logf(engine::LogLevel::Error, "model file ", path, ": the model's type is not registered");
        return false;
    }
    std::string error;
    // Only the marked members: a file must not set run-time state (a saved State would
    // otherwise decide what the next start does).
    if (!engine::overwriteFromJson(*t, engine::Registry::self(&obj), *text, &error, SaveMeAttribute::kMarker)) {
        // Nothing of the file is applied; the next save replaces it with a readable one.
        engine::logf(engine::LogLevel::Error, "model file ", path, " is not valid: ", error,
                     "; the model starts from its reset values");
        return false;
    }
    return true;
}

} // namespace Kernel
