/*
 * Finds the JSON files under the data folder, builds or loads what each describes and tests the
 * fields that carry an AssertAttribute. The top-level key picks the path: scenes and templates go
 * through checkTree, which walks the objects and hands each component to checkObject, while a data
 * asset goes to checkObject directly. There meetsCondition gives the verdict and the two texts
 * from which a breach line is made. Lines gather in one list, in file order; an empty list means
 * that no breach was found.
 */
#include "console/ShippedSwitches.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/core/world.h"
#include "platform/json/json.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"

namespace Kernel::Console {

namespace {

using engine::Kind;

bool isReference(Kind k) {
    return k == Kind::ObjectRef || k == Kind::ComponentRef || k == Kind::AssetRef || k == Kind::TemplateRef;
}

// A reference (or text) that points at nothing.
bool isEmpty(const engine::ValueType& t, const void* v) {
    // Kinds not listed here cannot be empty, so an integer 0 counts as set: NonNull holds for it
    // and Null does not.
    switch (t.kind) {
        case Kind::ObjectRef: return t.getObject(v) == nullptr;
        case Kind::ComponentRef: return t.getComponent(v) == nullptr;
        case Kind::AssetRef: return t.getAsset(v) == nullptr;
        case Kind::TemplateRef: return t.getPath(v).empty();
        case Kind::String: return std::get<std::string>(t.get(v)).empty();
        case Kind::List: return t.size(v) == 0;
        default: return false;
    }
}

std::string shownValue(const engine::ValueType& t, const void* v) {
    // References are reported only as empty or set; the target is not named.
    if (isReference(t.kind)) return isEmpty(t, v) ? "empty" : "set";
    engine::Value loose = t.get(v);
    // The quotes keep an empty text visible in the breach line.
    if (t.kind == Kind::String) return "\"" + std::get<std::string>(loose) + "\"";
    if (std::holds_alternative<std::monostate>(loose)) return kindName(t.kind);
    return engine::valueToText(loose);
}

bool sameValue(const engine::Value& a, const engine::Value& b) {
    // Numbers are compared as doubles, so an integer 1 equals a float 1.0. The test is exact: a
    // float field holding 0.1 widens to about 0.100000001 and differs from the double 0.1.
    // Booleans stay out of this, so true does not equal 1.
    double x = 0, y = 0;
    if (engine::valueToDouble(a, x) && engine::valueToDouble(b, y) && !std::holds_alternative<bool>(a) &&
        !std::holds_alternative<bool>(b))
        return x == y;
    return a == b;
}

// Checks the marked fields of one object (a component or a data asset) of type `type`.
void checkObject(const engine::TypeInfo& type, void* self, const std::string& where, std::vector<std::string>& out) {
    type.forEachField(self, [&](const engine::FieldInfo& f, void* owner) {
        const AssertAttribute* a = engine::findMarker<AssertAttribute>(f.markers);
        if (!a || !f.address || !owner) return;
        std::string shown, wanted;
        if (!meetsCondition(*a, *f.type, f.address(owner), shown, wanted))
            out.push_back(where + type.name + "." + f.name + " must " + wanted + " (is " + shown + ")");
    });
}

void checkTree(engine::SceneObject& obj, const std::string& file, std::vector<std::string>& out) {
    // An object's own components are reported before those of its children, which keeps the lines
    // in tree order.
    for (auto& c : obj.components()) {
        const engine::TypeInfo* t = engine::Registry::instance().typeOf(*c);
        if (t) checkObject(*t, engine::Registry::self(c.get()), file + ": " + obj.path() + ": ", out);
    }
    for (engine::Transform* ch : obj.transform().children()) checkTree(ch->object(), file, out);
}

} // namespace

bool meetsCondition(const AssertAttribute& condition, const engine::ValueType& type, const void* value, std::string& shown,
                    std::string& wanted) {
    // Both texts are filled before the verdict, so they are set even when the condition holds.
    shown = shownValue(type, value);
    switch (condition.Type) {
        case AssertionConditionType::True:
            wanted = "be true";
            // The kind is tested first because std::get<bool> throws on another type; a field that
            // is not a bool fails both True and False.
            return type.kind == Kind::Bool && std::get<bool>(type.get(value));
        case AssertionConditionType::False:
            wanted = "be false";
            return type.kind == Kind::Bool && !std::get<bool>(type.get(value));
        case AssertionConditionType::Null:
            wanted = "be empty";
            return isEmpty(type, value);
        case AssertionConditionType::NonNull:
            wanted = "be set";
            return !isEmpty(type, value);
        case AssertionConditionType::Equals:
            wanted = "equal " + (std::holds_alternative<std::string>(condition.Value)
                                     ? "\"" + std::get<std::string>(condition.Value) + "\""
                                     : engine::valueToText(condition.Value));
            return sameValue(type.get(value), condition.Value);
    }
    return false;
}

std::vector<std::string> checkShippedSwitches() {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    fs::path root = engine::Storage::dataFolder();
    std::error_code ec;
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), root).generic_string();
        // The size test comes first so that the compare never starts before the beginning of the
        // name.
        if (it->is_regular_file() && rel.size() > 5 && rel.compare(rel.size() - 5, 5, ".json") == 0) files.push_back(rel);
    }
    // Directory iteration has no fixed order; sorting makes the report the same on each run.
    std::sort(files.begin(), files.end());

    // Built in a world of their own inside a build scope that never closes: nothing is woken,
    // so no game code runs and every field keeps the value the data gave it.
    // Problems in the files themselves are the plain validation's to report, once.
    engine::World scratch;
    scratch.beginBuild();
    for (const std::string& f : files) {
        engine::JsonParseResult parsed = engine::parseJsonFile(engine::Assets::fullPath(f));
        if (!parsed.ok || !parsed.value.is_object()) continue;  // plain validation reports these
        const auto& j = parsed.value;
        if (j.contains("objects")) {
            // With this file alone in the build list, index 0 below means this scene.
            scratch.setBuildList({f});
            scratch.setSceneBuilder([](engine::World& w, engine::Scene& s) { return engine::buildSceneChecked(w, s).empty(); });
            if (engine::Scene* s = scratch.loadScene(0)) {
                // The tree is read before the unload is requested, while its objects still exist.
                // The template branch keeps the same order with destroy.
                for (engine::SceneObject* o : s->roots()) checkTree(*o, f, out);
                scratch.unloadSceneAsync(*s);
            }
            scratch.step(0);
        } else if (j.contains("root")) {
            if (engine::SceneObject* o = engine::spawnTemplateChecked(scratch, engine::TemplateRef{f}).value) {
                checkTree(*o, f, out);
                scratch.destroy(*o);
            }
            scratch.step(0);
        } else if (j.contains("type")) {
            engine::Result<engine::Asset*> loaded = engine::Assets::loadChecked(f).value;
            engine::Asset* a = loaded ? *loaded : nullptr;  // a failed load is validate's to report
            const engine::TypeInfo* t = a ? engine::Registry::instance().typeOf(*a) : nullptr;
            if (t) checkObject(*t, engine::Registry::self(a), f + ": ", out);
        }
    }
    return out;
}

} // namespace Kernel::Console
