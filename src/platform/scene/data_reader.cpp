/*
 * Converts between JSON and values described by reflection. Reading is a recursion: readFields
 * matches an object's members to fields, readValue switches on the kind of each value, and a
 * record leads back to readFields. One DataReader goes through the whole read and carries the
 * current path, the problems found and the queued fixups. References to scene objects are only
 * queued in `deferred`, so whoever owns the reader runs them once the objects exist. Writing goes
 * the opposite way through DataWriter, and overwriteFromJson reads into scratch values first so
 * that a failed read leaves the target alone.
 */
#include "platform/scene/data_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/json/json.h"
#include "platform/reflect/value_visit.h"
#include "platform/scene/assets.h"
#include "platform/storage/storage.h"

namespace engine {

// Writes the index over the slot's old text, so 12 becomes "[12]". The buffer holds the 20 digits
// of the largest 64-bit index, and no terminator is needed because the end pointer bounds the
// append.
void DataReader::pushIndex(size_t i) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    std::string& part = slot();
    part.assign(1, '[');
    part.append(digits, end);
    part += ']';
}

std::string DataReader::path() const {
    std::string p;
    // Stops at depth_, not at path_.size(): entries beyond it are left over from earlier pops. The
    // parts "objects", "[2]", "name" join to "objects[2].name", since an index takes no dot before
    // it.
    for (size_t i = 0; i < depth_; ++i) {
        const std::string& part = path_[i];
        if (!p.empty() && part[0] != '[') p += '.';
        p += part;
    }
    return p;
}

// Returning false lets callers write `return r.problem(...)`. The failure is counted apart from
// the list because `problems` also takes in entries from assets loaded on the way, so its size
// does not tell whether this read failed.
bool DataReader::problem(const std::string& reason) {
    ++failures_;
    // Kept separately because the front of `problems` may belong to the file of an asset loaded
    // earlier in this read.
    if (!first_) first_ = Problem{file, path(), reason};
    problems.push_back({file, path(), reason});
    return false;
}

Problem DataReader::firstProblem() const {
    if (!first_) return fail("", "", "invalid value");
    // The file is the caller's to name: the reader's own text is "path: reason".
    return fail("", first_->path, first_->reason);
}

namespace {

const char* jsonTypeName(const nlohmann::json& j) { return j.type_name(); }

bool wrongType(DataReader& r, const ValueType& t, const nlohmann::json& j) {
    return r.problem(std::string("expected ") + kindName(t.kind) + ", found " + jsonTypeName(j));
}

// "#RRGGBB" or "#RRGGBBAA".
bool parseHexColor(const std::string& s, float out[4]) {
    // The length test comes first: it keeps s[0] and the digit pairs read below inside the text.
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    // Reads two digits starting at i, the high one first: "80" gives 8, then 8 * 16 + 0 = 128,
    // which becomes 128 / 255, about 0.502.
    auto hex = [&](size_t i, float& v) {
        unsigned x = 0;
        for (size_t k = i; k < i + 2; ++k) {
            char c = s[k];
            x <<= 4;
            if (c >= '0' && c <= '9') x |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') x |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') x |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        v = static_cast<float>(x) / 255.0f;
        return true;
    };
    // Alpha is preset to opaque because the seven-character form skips the last pair. A bad digit
    // can leave `out` partly filled, so callers should pass a temporary, as readValue does.
    out[3] = 1;
    return hex(1, out[0]) && hex(3, out[1]) && hex(5, out[2]) && (s.size() == 7 || hex(7, out[3]));
}

Value jsonToValue(const nlohmann::json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) return j.get<int64_t>();
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return static_cast<double>(u);
        return static_cast<int64_t>(u);
    }
    if (j.is_number_float()) return j.get<double>();
    if (j.is_string()) return j.get<std::string>();
    // Null, arrays and objects end up here as an empty Value, and the setter that receives it
    // decides what to do with it.
    return {};
}

// "NaN", "Infinity", "-Infinity" when the reader takes them; false for anything else.
bool nonFiniteFromText(const nlohmann::json& j, const DataReader& r, double& out) {
    // Without nonFiniteText the text "NaN" is an ordinary string, which readReal then reports as a
    // wrong type. `out` is untouched whenever this returns false.
    if (!r.nonFiniteText || !j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "NaN") out = std::numeric_limits<double>::quiet_NaN();
    else if (s == "Infinity") out = std::numeric_limits<double>::infinity();
    else if (s == "-Infinity") out = -std::numeric_limits<double>::infinity();
    else return false;
    return true;
}

// A number for a float member: finite JSON numbers beyond the float range would turn into
// infinities that break geometry later, so they are refused here, naming the value.
bool readReal(Kind kind, const nlohmann::json& j, DataReader& r, double& out) {
    // Has to come before the number test, because these values arrive as JSON strings.
    if (nonFiniteFromText(j, r, out)) return true;
    if (!j.is_number()) return r.problem(std::string("expected ") + kindName(kind) + ", found " + jsonTypeName(j));
    out = j.get<double>();
    // 1e39 is a valid double but lies above the float maximum of about 3.4e38, so it is refused
    // for a float and accepted for Kind::Double. `out` is already set by then, so callers must
    // look at the result before using it.
    if (kind != Kind::Double && std::isfinite(out) && std::fabs(out) > std::numeric_limits<float>::max())
        return r.problem("number " + j.dump() + " is out of range for float");
    return true;
}

std::string numberText(const Value& v) {
    if (auto* d = std::get_if<double>(&v)) return formatDouble(*d);
    return valueToText(v);
}

// The Range and OneOf markers of a field, checked against the JSON value before it is read.
bool checkMarkers(const FieldInfo& f, const nlohmann::json& j, DataReader& r) {
    // Looks only at a number given directly as the member's value. Numbers inside an array are not
    // compared with the range, and a value of another type goes on to readValue's own checks.
    if (const Marker* m = f.marker("Range"); m && m->args.size() == 2 && j.is_number()) {
        double lo = 0, hi = 0;
        valueToDouble(m->args[0], lo);
        valueToDouble(m->args[1], hi);
        const double d = j.get<double>();
        // Both ends are allowed: with a range of 0..10, the value 10 passes and 10.5 is refused.
        if (!(d >= lo && d <= hi))
            return r.problem("value " + j.dump() + " is outside the allowed range " + numberText(m->args[0]) + ".." +
                             numberText(m->args[1]));
    }
    if (const Marker* m = f.marker("OneOf"); m && j.is_string()) {
        // Collected during the search, so the message can list the choices when none matches.
        std::string names;
        for (const Value& a : m->args) {
            const std::string n = valueToText(a);
            if (n == j.get_ref<const std::string&>()) return true;
            names += (names.empty() ? "" : ", ") + n;
        }
        return r.problem("unknown value " + j.dump() + " (expected one of: " + names + ")");
    }
    return true;
}

// Why the template file at `path` cannot be used, as the end of a problem's text ("" when it
// can): a folder or FIFO in place of a template would only fail (or block) when spawned.
std::string templateFileProblem(const std::string& path, DataReader& r) {
    // A hit may be the empty text, which means the file was already found usable.
    if (r.templateFiles)
        if (auto known = r.templateFiles->find(path); known != r.templateFiles->end()) return known->second;
    std::string why;
    if (!Assets::exists(path)) why = " not found";
    else if (std::string kind = Storage::regularFileProblem(Assets::fullPath(path)); !kind.empty()) why = ": " + kind;
    // Good and bad answers are both kept, so later fields naming the same path get the same result
    // for as long as the map is shared.
    if (r.templateFiles) r.templateFiles->emplace(path, why);
    return why;
}

// Null clears the reference, assets and templates are settled at once, and object and component
// references are checked for form here but resolved later by a queued fixup.
bool readReference(const ValueType& t, void* dst, const nlohmann::json& j, DataReader& r) {
    if (j.is_null()) {
        if (t.kind == Kind::ObjectRef) t.setObject(dst, nullptr);
        else if (t.kind == Kind::ComponentRef) t.setComponent(dst, nullptr);
        else if (t.kind == Kind::AssetRef) t.setAsset(dst, nullptr, "");
        else t.setTemplate(dst, "");
        return true;
    }
    if (t.kind == Kind::AssetRef || t.kind == Kind::TemplateRef) {
        // The path may be a plain string or sit in an object under "asset" or "template". Either
        // key is accepted for both kinds.
        std::string path;
        if (j.is_string()) path = j.get<std::string>();
        else if (j.is_object() && j.contains("asset") && j["asset"].is_string()) path = j["asset"].get<std::string>();
        else if (j.is_object() && j.contains("template") && j["template"].is_string()) path = j["template"].get<std::string>();
        else return wrongType(r, t, j);
        if (t.kind == Kind::TemplateRef) {
            const std::string why = templateFileProblem(path, r);
            if (!why.empty()) return r.problem("template file '" + path + "'" + why);
            t.setTemplate(dst, path);
            return true;
        }
        Asset* a = nullptr;
        if (r.assetsFound)
            if (auto known = r.assetsFound->find(path); known != r.assetsFound->end()) a = known->second;
        if (!a) {
            Checked<Result<Asset*>> checked = Assets::loadChecked(path);
            // Copied before the next line moves the same problems into the main list; the other
            // order would leave nothing to copy.
            if (r.ahead) r.assetProblems.insert(r.assetProblems.end(), checked.problems.begin(), checked.problems.end());
            // These entries do not raise the failure count: an asset that loads despite problems
            // in its own file still satisfies this reference.
            appendProblems(r.problems, std::move(checked.problems));
            Result<Asset*>& loaded = checked.value;
            if (!loaded) return r.problem("asset '" + path + "': " + loaded.problem().reason);
            a = *loaded;
            if (r.assetsFound) r.assetsFound->emplace(path, a);
        }
        // A refusal means that the asset loaded but is of the wrong type for this field. It stays
        // in assetsFound, where a field of a fitting type can still pick it up.
        if (!t.setAsset(dst, a, path)) {
            const TypeInfo* want = t.target();
            return r.problem("asset '" + path + "' is not a " + (want ? want->name : std::string("fitting type")));
        }
        return true;
    }
    // Object and component references: "path/in/scene" or {"object": path, "component": Type}.
    std::string objPath, compType;
    if (j.is_string()) objPath = j.get<std::string>();
    else if (j.is_object() && j.contains("object") && j["object"].is_string()) {
        objPath = j["object"].get<std::string>();
        if (j.contains("component") && j["component"].is_string()) compType = j["component"].get<std::string>();
    } else return wrongType(r, t, j);
    if (!r.findObject) return r.problem("object references are not allowed here");
    // Saved as text now, because the reader will have popped these parts by the time the fixup
    // runs.
    std::string where = r.path();
    // Holds `dst` as a raw pointer and the value type and reader by reference. All three must stay
    // alive and in place until the deferred fixups have run; the texts are copies.
    auto resolve = [&t, dst, objPath, compType, where, &r]() {
        SceneObject* o = r.findObject(objPath);
        DataReader& rr = r;
        if (!o) {
            // Pushed directly with the saved path, since problem() would use the reader's position
            // at that later time. It therefore shows up in `problems` but not in failed().
            rr.problems.push_back({rr.file, where, "no object at path '" + objPath + "'"});
            return;
        }
        if (t.kind == Kind::ObjectRef) {
            t.setObject(dst, o);
            return;
        }
        for (auto& c : o->components()) {
            // A named type must equal the component's registered type name exactly. Without one,
            // the first component that setComponent accepts is taken, in the object's own order.
            if (!compType.empty()) {
                const TypeInfo* ti = Registry::instance().typeOf(*c);
                if (!ti || ti->name != compType) continue;
            }
            if (t.setComponent(dst, c.get())) return;
        }
        const TypeInfo* want = t.target();
        rr.problems.push_back({rr.file, where,
                                    "object '" + objPath + "' has no " +
                                        (compType.empty() ? (want ? want->name : std::string("fitting")) : compType) +
                                        " component"});
    };
    r.deferred.push_back(resolve);
    return true;
}

} // namespace

// Single values and groups of floats are checked before `dst` is written. Lists other than bool
// lists, maps and records are filled in place, so a failure can leave them partly read; a caller
// that needs all or nothing must read into a scratch value.
bool readValue(const ValueType& t, void* dst, const nlohmann::json& j, DataReader& r) {
    switch (t.kind) {
    case Kind::Bool:
        if (!j.is_boolean()) return wrongType(r, t, j);
        return t.set(dst, j.get<bool>());
    case Kind::Int32:
    case Kind::Int64: {
        if (!j.is_number()) return wrongType(r, t, j);
        // A number written with a fraction part is fine if it is whole: 3.0 passes and 3.5 is
        // refused. Testing this first lets a refusal by set() below be reported as a range
        // problem.
        if (j.is_number_float()) {
            double d = j.get<double>();
            if (!std::isfinite(d) || std::floor(d) != d) return r.problem("expected a whole number, found " + j.dump());
        }
        if (!t.set(dst, jsonToValue(j))) return r.problem("number " + j.dump() + " is out of range for " + kindName(t.kind));
        return true;
    }
    case Kind::Float:
    case Kind::Double: {
        double d = 0;
        if (!readReal(t.kind, j, r, d)) return false;
        return t.set(dst, d);
    }
    case Kind::String:
        if (!j.is_string()) return wrongType(r, t, j);
        return t.set(dst, j.get<std::string>());
    case Kind::Enum: {
        // Accepts the name or the integer value, which matches DataWriter: it falls back to the
        // number when a value has no name.
        if (!j.is_string() && !j.is_number_integer()) return wrongType(r, t, j);
        if (!t.set(dst, jsonToValue(j))) {
            const EnumInfo* e = t.enumInfo();
            std::string names;
            if (e) for (auto& [n, v] : e->values) names += (names.empty() ? "" : ", ") + n;
            return r.problem("unknown value " + j.dump() + (names.empty() ? "" : " (expected one of: " + names + ")"));
        }
        return true;
    }
    case Kind::Vec2:
    case Kind::Vec3:
    case Kind::Vec4:
    case Kind::Quat:
    case Kind::Color: {
        int n = t.floatCount();
        // The last slot starts at 1 so that a colour given as three numbers is opaque: [1, 0.5, 0]
        // is stored as 1, 0.5, 0, 1.
        float tmp[4] = {0, 0, 0, 1};
        if (t.kind == Kind::Color && j.is_string()) {
            if (!parseHexColor(j.get<std::string>(), tmp)) return r.problem("colour text must be #RRGGBB or #RRGGBBAA");
        } else {
            if (!j.is_array()) return wrongType(r, t, j);
            size_t need = static_cast<size_t>(n);
            bool colorRgb = t.kind == Kind::Color && j.size() == 3;
            if (j.size() != need && !colorRgb)
                return r.problem("expected " + std::to_string(n) + " numbers, found " + std::to_string(j.size()));
            for (size_t i = 0; i < j.size(); ++i) {
                double d = 0;
                r.pushIndex(i);
                const bool ok = readReal(Kind::Float, j[i], r, d);
                // Popped before the result is tested, so the early return leaves the path
                // balanced.
                r.pop();
                if (!ok) return false;
                tmp[i] = static_cast<float>(d);
            }
        }
        // Reached only when the whole group was read, so a bad third number does not leave two new
        // ones in `dst`.
        float* f = t.floats(dst);
        for (int i = 0; i < n; ++i) f[i] = tmp[i];
        return true;
    }
    case Kind::List: {
        if (!j.is_array()) return wrongType(r, t, j);
        const ValueType& el = *t.element;
        if (el.kind == Kind::Bool) {
            // vector<bool> has no addressable elements: read through scratch values.
            auto* v = static_cast<std::vector<bool>*>(dst);
            // Filled on the side and moved in at the end, so a wrong element leaves the old list
            // as it was.
            std::vector<bool> out;
            for (size_t i = 0; i < j.size(); ++i) {
                if (!j[i].is_boolean()) { r.pushIndex(i); wrongType(r, el, j[i]); r.pop(); return false; }
                out.push_back(j[i].get<bool>());
            }
            *v = std::move(out);
            return true;
        }
        // Sized once before any element is read: fixups queued by the elements keep their
        // addresses, which a later resize could invalidate.
        t.resize(dst, j.size());
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            r.pushIndex(i);
            // readValue stands left of && so that it still runs after an earlier element failed,
            // and one read reports the problems of several elements.
            ok = readValue(el, t.at(dst, i), j[i], r) && ok;
            r.pop();
        }
        return ok;
    }
    case Kind::Map: {
        if (!j.is_object()) return wrongType(r, t, j);
        // The JSON must still be an object, but the entries at `dst` stay as they are.
        // overwriteFromJson skips maps itself only at the top level; this covers those inside
        // records and lists.
        if (!r.readMaps) return true;
        // Entries missing from the JSON disappear, unlike the fields of a record, which keep their
        // value when not named.
        t.clear(dst);
        bool ok = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            r.push(it.key());
            // Null means that the key's text does not fit the map's key type. The remaining
            // entries are still read.
            void* slot = t.entry(dst, it.key());
            if (!slot) ok = r.problem("'" + it.key() + "' is not a valid key");
            else ok = readValue(*t.element, slot, it.value(), r) && ok;
            r.pop();
        }
        return ok;
    }
    case Kind::Record: {
        const TypeInfo* rec = t.target();
        if (!rec) return r.problem("record type " + t.name + " is not registered");
        if (!j.is_object()) return wrongType(r, t, j);
        return readFields(*rec, dst, j, r);
    }
    case Kind::ObjectRef:
    case Kind::ComponentRef:
    case Kind::AssetRef:
    case Kind::TemplateRef:
        return readReference(t, dst, j, r);
    }
    return false;
}

// Goes on after a bad member, so one call can report several problems. The exception is a property
// met while building ahead, which ends the read at once.
bool readFields(const TypeInfo& type, void* self, const nlohmann::json& obj, DataReader& r) {
    if (!obj.is_object()) return r.problem(std::string("expected object, found ") + obj.type_name());
    bool ok = true;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        void* owner = self;
        // May change `owner` from `self` to the part of the object that holds the field, so
        // addresses and setters below must use `owner`.
        const FieldInfo* f = type.findField(it.key(), &owner);
        // Skips silently and before the push, so the path needs no pop. The marker travels with
        // the reader and so applies inside nested records too.
        if (f && !r.onlyMarked.empty() && !f->hasMarker(r.onlyMarked)) continue;
        r.push(it.key());
        if (!f) {
            if (r.unknownFieldsAreProblems) ok = r.problem(type.name + " has no field '" + it.key() + "'");
        } else if (!checkMarkers(*f, it.value(), r)) {
            ok = false;
        } else if (f->isProperty) {
            // Returns false without recording a problem; callers tell this case apart by
            // `refused`. The pop is needed here because the return bypasses the one at the end of
            // the loop.
            if (r.ahead) {
                r.refused = true;
                r.pop();
                return false;
            }
            if (!f->setter) ok = r.problem("'" + it.key() + "' is read-only");
            else if (!f->setter(owner, jsonToValue(it.value()))) ok = r.problem("value does not fit '" + it.key() + "'");
        } else {
            ok = readValue(*f->type, f->address(owner), it.value(), r) && ok;
        }
        r.pop();
    }
    return ok;
}

namespace {
// Scene data as a designer writes it: enums by name, references by path, null for none.
struct DataWriter {
    JsonWriter& w;
    void boolean(bool b) { w.value(b); }
    void int32(int32_t v) { w.value(v); }
    void int64(int64_t v) { w.value(v); }
    void float32(float v) { w.value(v); }
    void float64(double v) { w.value(v); }
    void text(const std::string& v) { w.value(v); }
    void enumeration(int64_t v, const EnumInfo* e) {
        // A value without a name, or an enum without information, is written as its number, which
        // readValue takes back.
        const std::string* n = e ? e->nameOf(v) : nullptr;
        if (n) w.value(*n);
        else w.value(v);
    }
    void floats(const float* f, int n) {
        w.beginArray();
        for (int i = 0; i < n; ++i) w.value(f[i]);
        w.endArray();
    }
    void boolList(const std::vector<bool>& v) {
        w.beginArray();
        for (bool b : v) w.value(b);
        w.endArray();
    }
    void list(const ValueType& t, const void* src) {
        w.beginArray();
        forEachItem(t, src, [&](size_t, const void* item) { writeValue(*t.element, item, w); });
        w.endArray();
    }
    void map(const ValueType& t, const void* src) {
        w.beginObject();
        t.forEachEntry(src, [&](const std::string& k, const void* v) {
            w.key(k);
            writeValue(*t.element, v, w);
        });
        w.endObject();
    }
    void record(const TypeInfo* rec, const void* src) {
        if (rec) writeFields(*rec, src, w);
        else w.null();
    }
    void objectRef(SceneObject* o) {
        if (o) w.value(o->path()); else w.null();
    }
    void componentRef(Component* c) {
        // Only the object's path is written, not the component's type. Reading it back takes the
        // first component on that object that fits the field.
        if (c) w.value(c->object().path()); else w.null();
    }
    void assetRef(Asset*, const std::string& path) { templateRef(path); }
    void templateRef(const std::string& path) {
        // An empty path stands for no reference. It is written as null, which readReference turns
        // back into an empty path.
        if (path.empty()) w.null(); else w.value(path);
    }
};
} // namespace

void writeValue(const ValueType& t, const void* src, JsonWriter& w) { visitValue(t, src, DataWriter{w}); }

void writeFields(const TypeInfo& type, const void* self, JsonWriter& w) {
    w.beginObject();
    type.forEachField(const_cast<void*>(self), [&](const FieldInfo& f, void* owner) {
        // Properties are left out although readFields accepts them through their setter, so one
        // given in hand-written JSON does not appear in the output.
        if (f.isProperty) return;
        w.key(f.name);
        writeValue(*f.type, f.address(owner), w);
    });
    w.endObject();
}

std::string recordToJson(const TypeInfo& type, const void* self, bool indent) {
    JsonWriter w(indent);
    writeFields(type, self, w);
    return w.str();
}

const char* nonFiniteName(double v) {
    // Tested first because NaN > 0 is false and would come out as "-Infinity". Call this only for
    // non-finite values: 1.5 would give "Infinity".
    if (std::isnan(v)) return "NaN";
    return v > 0 ? "Infinity" : "-Infinity";
}

Result<void> overwriteFromJson(const TypeInfo& type, void* self, std::string_view text, const std::string& onlyMarked) {
    JsonParseResult parsed = parseJson(text);
    if (!parsed.ok) return fail("", "", parsed.error);
    if (!parsed.value.is_object()) return fail("", "", std::string("expected an object, found ") + parsed.value.type_name());
    // Read every named field into a scratch value first; apply only when all of them fit.
    struct Pending { const ValueType* type; void* target; void* scratch; };
    // Owns the scratch values through raw pointers until the last loop destroys them. A return
    // added in between would leak them.
    std::vector<Pending> pending;
    DataReader r;
    r.readMaps = false;
    r.unknownFieldsAreProblems = false;
    r.onlyMarked = onlyMarked;
    r.nonFiniteText = true;
    for (auto it = parsed.value.begin(); it != parsed.value.end(); ++it) {
        void* owner = self;
        const FieldInfo* f = type.findField(it.key(), &owner);
        // Properties are passed over because a setter acts at once and could not be held back
        // until the other fields have been read.
        if (!f || f->isProperty) continue;
        if (!onlyMarked.empty() && !f->hasMarker(onlyMarked)) continue;
        if (f->type->kind == Kind::Map) continue;  // maps are not read back
        void* scratch = f->type->create();
        pending.push_back({f->type, f->address(owner), scratch});
        r.push(it.key());
        // A failure is recorded in `r` and the loop carries on; whether anything is applied is
        // decided once, after the last member.
        if (checkMarkers(*f, it.value(), r)) readValue(*f->type, scratch, it.value(), r);
        r.pop();
    }
    // Assets first loaded by this read keep the problems of their own files; nobody else will
    // see those, so they are logged here (this reader's own problems are the result).
    for (auto& p : r.problems)
        if (p.file != r.file) Log::error(p.text());
    // Asks for this reader's own failures, not for an empty problem list: a newly loaded asset
    // with problems in its file does not block the overwrite.
    bool ok = !r.failed();
    for (auto& p : pending) {
        if (ok) p.type->moveAssign(p.target, p.scratch);
        // Runs on success and on failure alike, since a moved-from scratch value still has to be
        // destroyed.
        p.type->destroy(p.scratch);
    }
    if (!ok) return r.firstProblem();
    return {};
}

} // namespace engine
