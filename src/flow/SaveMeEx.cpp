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
#include "platform/reflect/value_visit.h"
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

void writeEnum(const engine::EnumInfo* e, int64_t v, engine::JsonWriter& w) {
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

void writeModelValue(const engine::ValueType& t, const void* src, engine::JsonWriter& w);

// Model files: non-finite reals as text, maps in case-blind key order, referenced assets and
// components as their own marked members.
struct ModelWriter {
    engine::JsonWriter& w;
    void boolean(bool b) { w.value(b); }
    void int32(int32_t v) { w.value(v); }
    void int64(int64_t v) { w.value(v); }
    void float32(float v) { writeReal(v, true, w); }
    void float64(double v) { writeReal(v, false, w); }
    void text(const std::string& v) { w.value(v); }
    void enumeration(int64_t v, const engine::EnumInfo* e) { writeEnum(e, v, w); }
    void floats(const float* f, int n) {
        // Written as their floats, the form the reader takes back.
        w.beginArray();
        for (int i = 0; i < n; ++i) writeReal(f[i], true, w);
        w.endArray();
    }
    void boolList(const std::vector<bool>& v) {
        w.beginArray();
        for (bool b : v) w.value(b);
        w.endArray();
    }
    void list(const engine::ValueType& t, const void* src) {
        w.beginArray();
        engine::forEachItem(t, src, [&](size_t, const void* item) { writeModelValue(*t.element, item, w); });
        w.endArray();
    }
    void map(const engine::ValueType& t, const void* src) {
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
    }
    void record(const engine::TypeInfo* rec, const void* src) {
        if (rec) writeModelObject(*rec, src, w);
        else w.null();
    }
    // References are never absent here (absent ones are written as null before the visit).
    void assetRef(engine::Asset* a, const std::string&) { referenced(engine::Registry::instance().typeOf(*a), a); }
    void componentRef(engine::Component* c) { referenced(engine::Registry::instance().typeOf(*c), c); }
    void objectRef(engine::SceneObject*) {
        w.beginObject();  // a scene object has no marked members
        w.endObject();
    }
    void templateRef(const std::string& path) { w.value(path); }

    template <typename T>
    void referenced(const engine::TypeInfo* ti, T* target) {
        if (ti) writeModelObject(*ti, engine::Registry::self(target), w);
        else w.null();
    }
};

void writeModelValue(const engine::ValueType& t, const void* src, engine::JsonWriter& w) {
    if (absent(t, src)) {
        w.null();
        return;
    }
    engine::visitValue(t, src, ModelWriter{w});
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
        if (f.type->kind == Kind::Enum) writeEnum(f.type->enumInfo(), *i, w);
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
    // Queued for the writer thread during play (see platform/storage/storage.h): a failure is
    // logged with the path and the reason, the old file stays, and the next save tries again.
    if (!engine::Storage::writeFileLater(GetSavePath(obj), text)) return false;
    engine::Trace::record("save").add("file", fileName).add("text", text);
    return true;
}

bool SaveMeEx::LoadMe(ZorazModel& obj) {
    obj.Reset();
    std::string path = GetSavePath(obj);
    if (!engine::Storage::exists(path)) return true;
    auto text = engine::Storage::readFile(path, engine::Storage::Links::Refuse);
    if (!text) {
        engine::logf(engine::LogLevel::Error, "model file ", path, " cannot be read (", text.problem().text(),
                     "); the model starts from its reset values");
        return false;
    }
    const engine::TypeInfo* t = typeOf(obj);
    if (!t) {
        engine::logf(engine::LogLevel::Error, "model file ", path, ": the model's type is not registered");
        return false;
    }
    // Only the marked members: a file must not set run-time state (a saved State would
    // otherwise decide what the next start does).
    const engine::Result<void> read =
        engine::overwriteFromJson(*t, engine::Registry::self(&obj), *text, SaveMeAttribute::kMarker);
    if (!read) {
        // Nothing of the file is applied; the next save replaces it with a readable one.
        engine::logf(engine::LogLevel::Error, "model file ", path, " is not valid: ", read.problem().text(),
                     "; the model starts from its reset values");
        return false;
    }
    return true;
}

} // namespace Kernel
