#include "platform/scene/scene_data.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <limits>
#include <type_traits>
#include <map>
#include <memory>

#include "platform/core/log.h"
#include "platform/json/json.h"
#include "platform/scene/assets.h"
#include "platform/storage/storage.h"
#include "platform/core/services.h"

namespace engine {
namespace {

Result<const nlohmann::json*> loadTemplate(const std::string& path);

struct Builder {
    World& world;
    Scene* scene;
    DataReader reader;
    std::vector<SceneObject*> roots;  // for path lookups
    int templateDepth = 0;            // template instances inside template instances
    // Set: the objects are built ahead of the scene's load, outside the world, into this.
    World::DetachedObjects* detached = nullptr;

    SceneObject* findByPath(const std::string& path, SceneObject* templateRoot) {
        if (templateRoot) {
            if (path == "." || path.empty()) return templateRoot;
            Transform* t = templateRoot->transform().find(path);
            return t ? &t->object() : nullptr;
        }
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        for (SceneObject* r : roots) {
            if (r->name() != first) continue;
            if (slash == std::string::npos) return r;
            Transform* t = r->transform().find(path.substr(slash + 1));
            if (t) return &t->object();
        }
        return nullptr;
    }

    // The members an object or template instance may have, found in one pass over its
    // members: a level has thousands of objects, and a lookup by name per member was most of
    // the time spent reading them. Each stays null when absent.
    struct ObjectMembers {
        const nlohmann::json* templ = nullptr;
        const nlohmann::json* name = nullptr;
        const nlohmann::json* tag = nullptr;
        const nlohmann::json* position = nullptr;
        const nlohmann::json* rotation = nullptr;
        const nlohmann::json* scale = nullptr;
        const nlohmann::json* components = nullptr;
        const nlohmann::json* children = nullptr;
        const nlohmann::json* active = nullptr;
    };
    static ObjectMembers membersOf(const nlohmann::json& o) {
        ObjectMembers m;
        for (const auto& [key, value] : o.get_ref<const nlohmann::json::object_t&>()) {
            const nlohmann::json** slot = nullptr;
            switch (key.size()) {
                case 3: slot = key == "tag" ? &m.tag : nullptr; break;
                case 4: slot = key == "name" ? &m.name : nullptr; break;
                case 5: slot = key == "scale" ? &m.scale : nullptr; break;
                case 6: slot = key == "active" ? &m.active : nullptr; break;
                case 8: slot = key == "position" ? &m.position : key == "rotation" ? &m.rotation : key == "template" ? &m.templ : key == "children" ? &m.children : nullptr; break;
                case 10: slot = key == "components" ? &m.components : nullptr; break;
                default: break;
            }
            if (slot) *slot = &value;
        }
        return m;
    }

    // An optional text (std::string) or flag (bool) member (null when absent); a value of
    // another type there is reported (and ignored).
    template <typename T>
    bool readOptional(const nlohmann::json* v, const char* key, T& out) {
        constexpr bool flag = std::is_same_v<T, bool>;
        if (!v) return false;
        if (flag ? v->is_boolean() : v->is_string()) {
            out = v->get<T>();
            return true;
        }
        reader.push(key);
        reader.problem(std::string(flag ? "expected a boolean" : "expected a string") + ", found " + v->type_name());
        reader.pop();
        return false;
    }

    bool readVec3(const nlohmann::json* member, const char* key, Vec3& out) {
        if (!member) return false;
        const auto& v = *member;
        reader.push(key);
        bool ok = v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number();
        // Beyond the float range a number would become an infinity and break every transform.
        if (ok)
            for (int i = 0; i < 3; ++i) ok = ok && std::fabs(v[i].get<double>()) <= std::numeric_limits<float>::max();
        if (ok) out = Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
        else reader.problem("expected an array of 3 numbers within the float range");
        reader.pop();
        return ok;
    }

    // Position, rotation and scale of a built object or instance root, in that order.
    void place(SceneObject& obj, const ObjectMembers& m) {
        Vec3 v;
        if (readVec3(m.position, "position", v)) obj.transform().setLocalPosition(v);
        if (readVec3(m.rotation, "rotation", v)) obj.transform().setLocalEulerAngles(v);
        if (readVec3(m.scale, "scale", v)) obj.transform().setLocalScale(v);
    }

    SceneObject* buildObject(const nlohmann::json& o, Transform* parent) {
        if (!o.is_object()) {
            reader.problem(std::string("expected an object, found ") + o.type_name());
            return nullptr;
        }
        const ObjectMembers m = membersOf(o);
        if (m.templ) return buildTemplateInstance(m, parent);
        std::string name = "Object";
        readOptional(m.name, "name", name);
        SceneObject& obj = detached ? world.createDetached(*detached, name, parent)
                           : scene  ? world.createObjectIn(*scene, name, parent)
                                    : world.createObject(name, parent);
        std::string tag;
        if (readOptional(m.tag, "tag", tag)) obj.setTag(tag);
        place(obj, m);
        if (m.components) {
            reader.push("components");
            const auto& comps = *m.components;
            if (!comps.is_array()) reader.problem("expected an array");
            else
                for (size_t i = 0; i < comps.size(); ++i) {
                    reader.pushIndex(i);
                    buildComponent(obj, comps[i]);
                    reader.pop();
                }
            reader.pop();
        }
        if (m.children) {
            reader.push("children");
            const auto& kids = *m.children;
            if (!kids.is_array()) reader.problem("expected an array");
            else
                for (size_t i = 0; i < kids.size(); ++i) {
                    reader.pushIndex(i);
                    buildObject(kids[i], &obj.transform());
                    reader.pop();
                }
            reader.pop();
        }
        // Activation last, so inactive objects are built complete but not woken.
        bool active = true;
        if (readOptional(m.active, "active", active) && !active) obj.setActive(false);
        return &obj;
    }

    // {"template": "templates/X.template.json", "name": ..., "position": ..., "active": ...}:
    // the template's objects built in place, its references resolved inside the template,
    // then the instance's name, placement and active flag applied to the template's root.
    SceneObject* buildTemplateInstance(const ObjectMembers& m, Transform* parent) {
        reader.push("template");
        const nlohmann::json* tpl = nullptr;
        if (!m.templ->is_string()) {
            reader.problem("expected the path of a template file");
        } else {
            Result<const nlohmann::json*> loaded = loadTemplate(m.templ->get<std::string>());
            if (loaded) tpl = *loaded;
            else reader.problem(loaded.problem().file + ": " + loaded.problem().reason);
        }
        reader.pop();
        if (!tpl) return nullptr;
        if (templateDepth >= 8) {
            reader.push("template");
            reader.problem("template instances nest more than 8 deep (does a template contain itself?)");
            reader.pop();
            return nullptr;
        }
        Builder inner{world, scene, {}, {}};
        inner.templateDepth = templateDepth + 1;
        inner.detached = detached;
        inner.reader.ahead = reader.ahead;
        inner.reader.file = m.templ->get<std::string>();
        inner.reader.templateFiles = reader.templateFiles;
        inner.reader.assetsFound = reader.assetsFound;
        SceneObject* root = nullptr;
        inner.reader.findObject = [&inner, &root](const std::string& p) { return root ? inner.findByPath(p, root) : nullptr; };
        inner.reader.push("root");
        root = inner.buildObject((*tpl)["root"], parent);
        inner.reader.pop();
        for (auto& f : inner.reader.deferred) f();
        // The template's problems come here, between this file's before and after them.
        appendProblems(reader.problems, std::move(inner.reader.problems));
        appendProblems(reader.assetProblems, std::move(inner.reader.assetProblems));
        reader.refused = reader.refused || inner.reader.refused;
        if (!root) return nullptr;
        std::string name;
        if (readOptional(m.name, "name", name)) root->setName(name);
        place(*root, m);
        if (m.components) applyInstanceFields(*root, *m.components);
        bool active = true;
        if (readOptional(m.active, "active", active) && !active) root->setActive(false);
        return root;
    }

    // An instance's [{"type": T, "fields": {...}}, ...] overwrite fields of the template root's
    // own component of type T; references in them are paths of the scene, not the template.
    void applyInstanceFields(SceneObject& root, const nlohmann::json& comps) {
        reader.push("components");
        if (!comps.is_array()) reader.problem("expected an array");
        for (size_t i = 0; comps.is_array() && i < comps.size(); ++i) {
            reader.pushIndex(i);
            const auto& c = comps[i];
            const TypeInfo* t = c.is_object() && c.contains("type") && c["type"].is_string()
                                    ? Registry::instance().find(c["type"].get<std::string>())
                                    : nullptr;
            Component* target = nullptr;
            for (auto& comp : root.components())
                if (t && Registry::instance().typeOf(*comp) == t) { target = comp.get(); break; }
            if (!target) reader.problem("the template's root has no component of the type named here");
            else if (c.contains("fields")) {
                reader.push("fields");
                readFields(*t, Registry::self(target), c["fields"], reader);
                reader.pop();
            }
            reader.pop();
        }
        reader.pop();
    }

    void buildComponent(SceneObject& obj, const nlohmann::json& c) {
        // One pass over the members, as for objects.
        const nlohmann::json *type = nullptr, *enabledMember = nullptr, *fields = nullptr;
        if (c.is_object())
            for (const auto& [key, value] : c.get_ref<const nlohmann::json::object_t&>()) {
                if (key == "type") type = &value;
                else if (key == "enabled") enabledMember = &value;
                else if (key == "fields") fields = &value;
            }
        if (!type || !type->is_string()) {
            reader.problem("a component needs a \"type\" member naming its type");
            return;
        }
        const std::string& typeName = type->get_ref<const std::string&>();
        const TypeInfo* t = Registry::instance().find(typeName);
        if (!t || !t->createComponent) {
            reader.push("type");
            reader.problem("unknown component type '" + typeName + "'");
            reader.pop();
            return;
        }
        Component& comp = obj.attach(t->createComponent());
        bool enabled = true;
        if (readOptional(enabledMember, "enabled", enabled) && !enabled) comp.setEnabled(false);
        if (fields) {
            reader.push("fields");
            readFields(*t, Registry::self(&comp), *fields, reader);
            reader.pop();
        }
    }
};

// Parsed template files of the run, by full path (so a new data folder reads its own files).
struct TemplateCache {
    std::map<std::string, nlohmann::json> byPath;
};
std::map<std::string, nlohmann::json>& templateCache() { return Services::current().get<TemplateCache>().byPath; }

// The pictures a scene or template names (texts ending in ".png"), so they can be decoded on
// other threads while the objects are built.
void picturesIn(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.size() > 4 && s.compare(s.size() - 4, 4, ".png") == 0) out.push_back(s);
    } else if (j.is_structured()) {
        for (const auto& v : j) picturesIn(v, out);
    }
}

void loadPicturesAhead(const nlohmann::json& j) {
    std::vector<std::string> pictures;
    picturesIn(j, pictures);
    Assets::loadAhead(pictures);
}

// A scene file as the reading thread leaves it: parsed, and (when it parsed) the pictures it
// names, so the load frame does not walk the whole tree for them.
struct SceneRead {
    JsonParseResult parsed;
    std::optional<std::vector<std::string>> pictures;
    // Template files it names (and those they name) that the run had not parsed when the read
    // was asked for, by full path: a level's first instance of a template, or a template
    // spawned in play, then finds it parsed instead of reading it inside a frame.
    struct Template {
        JsonParseResult parsed;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type changed;  // size and time of change before it was read
    };
    std::map<std::string, Template> templates;
    // Work done for its components (readComponentsAhead), by type name, adopted when the read is taken.
    std::map<std::string, std::unique_ptr<ComponentsAhead>> work;
};

bool stampOf(const std::string& full, std::uintmax_t& size, std::filesystem::file_time_type& changed) {
    std::error_code ec, ec2;
    size = std::filesystem::file_size(full, ec);
    changed = std::filesystem::last_write_time(full, ec2);
    return !ec && !ec2;
}

#ifndef __EMSCRIPTEN__
// The template files a scene or template names (texts ending in ".template.json").
void templatesIn(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_string()) {
        static constexpr std::string_view kEnd = ".template.json";
        const std::string& s = j.get_ref<const std::string&>();
        if (s.size() > kEnd.size() && s.compare(s.size() - kEnd.size(), kEnd.size(), kEnd) == 0) out.push_back(s);
    } else if (j.is_structured()) {
        for (const auto& v : j) templatesIn(v, out);
    }
}

// The reading thread's work comes in pieces of a tenth of a millisecond or so, with the core
// given back between them: on a single core the scheduler would otherwise let it run for a
// whole turn of several milliseconds inside one frame.
void giveCoreBack() { std::this_thread::yield(); }

// Frees a tree a few hundred values at a time.
void freeInPieces(nlohmann::json& j, size_t& freed) {
    if (j.is_structured())
        for (auto& v : j) freeInPieces(v, freed);
    if (++freed % JsonLimits::kPauseEvery == 0) giveCoreBack();
    j = nullptr;
}

// Hands the components of `o` (an object of a scene or template) and of its children to the
// work for their type. A template instance's components only overwrite some fields of the
// template's own, so they are not whole components: the template's tree has those.
// The core is given back after a tenth of a millisecond of this work, not after each component:
// most of a level's components find their work done by an earlier level, and each time the core
// is given back the reading thread waits for the main thread's next turn.
struct Pieces {
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    void next() {
        const auto now = std::chrono::steady_clock::now();
        if (now - since < std::chrono::microseconds(100)) return;
        giveCoreBack();
        since = std::chrono::steady_clock::now();
    }
};

void componentsIn(const nlohmann::json& o, SceneRead& read, Pieces& pieces) {
    if (!o.is_object() || o.contains("template")) return;
    if (auto comps = o.find("components"); comps != o.end() && comps->is_array())
        for (const auto& c : *comps) {
            auto type = c.is_object() ? c.find("type") : c.end();
            if (!c.is_object() || type == c.end() || !type->is_string()) continue;
            auto work = read.work.find(type->get_ref<const std::string&>());
            if (work == read.work.end()) continue;
            auto fields = c.find("fields");
            work->second->read(fields == c.end() ? nullptr : &*fields);
            pieces.next();
        }
    if (auto kids = o.find("children"); kids != o.end() && kids->is_array())
        for (const auto& k : *kids) componentsIn(k, read, pieces);
}

// `folder` is the data folder and `known` the template files already parsed, both as they were
// when the read was asked for: the reading thread reaches no engine service.
SceneRead readScene(const std::string& full, const std::string& folder, const std::vector<std::string>& known,
                    std::map<std::string, std::unique_ptr<ComponentsAhead>> work) {
    JsonLimits limits;
    limits.pause = giveCoreBack;
    SceneRead read{parseUnsavedJsonFile(full, limits), std::nullopt, {}, std::move(work)};
    giveCoreBack();
    if (!read.parsed.ok) return read;
    read.pictures.emplace();
    picturesIn(read.parsed.value, *read.pictures);
    std::vector<std::string> named;
    templatesIn(read.parsed.value, named);
    for (size_t i = 0; i < named.size(); ++i) {  // grows with the templates the templates name
        std::string file = named[i][0] == '/' ? named[i] : Storage::join(folder, named[i]);
        if (read.templates.count(file) || std::find(known.begin(), known.end(), file) != known.end()) continue;
        SceneRead::Template t;
        if (!stampOf(file, t.size, t.changed)) continue;
        t.parsed = parseUnsavedJsonFile(file, limits);
        giveCoreBack();
        // One that does not parse is read again where it is used, which reports it.
        if (!t.parsed.ok) continue;
        templatesIn(t.parsed.value, named);
        read.templates.emplace(std::move(file), std::move(t));
    }
    if (read.work.empty()) return read;
    Pieces pieces;
    if (auto objects = read.parsed.value.find("objects"); objects != read.parsed.value.end() && objects->is_array())
        for (const auto& o : *objects) componentsIn(o, read, pieces);
    for (const auto& [file, t] : read.templates)
        if (auto root = t.parsed.value.find("root"); root != t.parsed.value.end()) componentsIn(*root, read, pieces);
    return read;
}

// The one thread that reads scenes ahead, started by the first read and kept for the run: a
// thread of its own per read cost a thread's creation inside the frame that asked for it.
// Reads are done in the order asked for; the end of the run waits for those still asked for.
class ReadingThread {
public:
    ReadingThread() = default;
    ReadingThread(const ReadingThread&) = delete;
    ReadingThread& operator=(const ReadingThread&) = delete;
    ~ReadingThread() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    template <typename F>
    std::future<SceneRead> run(F&& job) {
        std::packaged_task<SceneRead()> task(std::forward<F>(job));
        std::future<SceneRead> done = task.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(task));
        }
        if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
        else wake_.notify_one();
        return done;
    }

private:
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, with nothing left asked for
            std::packaged_task<SceneRead()> task = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<SceneRead()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};
#endif

// Scene files read ahead (readSceneAhead), by full path, with the file's size and time of
// change when it was asked for.
struct SceneAhead {
    struct Entry {
        std::string full;
        std::string path;  // as asked for (relative to the data folder)
        std::uintmax_t size = 0;
        std::filesystem::file_time_type changed;
        std::future<SceneRead> read;
        unsigned long long asked = 0;  // order of asking (SceneAhead::asks)
    };
    std::vector<Entry> entries;
    unsigned long long asks = 0;
    // How many times a parsed template was forgotten: objects built ahead from one are not used.
    unsigned long long forgotten = 0;
    // Trees of scenes already built, freed by the next read ahead on its own thread: freeing a
    // level's tree costs about as much as a tenth of building its objects.
    std::vector<nlohmann::json> retired;
    // Templates parsed by reads ahead and taken with their scene, until first used.
    std::map<std::string, SceneRead::Template> templates;
    // What each read ahead starts for the components of a type (readComponentsAhead).
    std::map<std::string, std::function<std::unique_ptr<ComponentsAhead>()>> componentWork;
#ifndef __EMSCRIPTEN__
    // Last member: its end waits for the reads still asked for, before the entries go.
    ReadingThread reader;
#endif
};

// Hands the tree of a built scene to the reading thread to free (the web build, which reads
// nothing ahead, frees it here).
void retire(nlohmann::json&& tree) {
#ifdef __EMSCRIPTEN__
    nlohmann::json gone = std::move(tree);
#else
    auto& retired = Services::current().get<SceneAhead>().retired;
    // Builds without reads ahead in between (tests, direct loads) keep no more than two.
    if (retired.size() >= 2) retired.erase(retired.begin());
    retired.push_back(std::move(tree));
#endif
}

bool unchanged(const std::string& full, std::uintmax_t size, std::filesystem::file_time_type changed) {
    std::uintmax_t nowSize = 0;
    std::filesystem::file_time_type nowChanged;
    return stampOf(full, nowSize, nowChanged) && nowSize == size && nowChanged == changed;
}

// Takes entries[i]'s read (waiting for it), unless the file changed since it was asked for.
std::optional<SceneRead> takeEntry(size_t i) {
    SceneAhead& ahead = Services::current().get<SceneAhead>();
    SceneAhead::Entry e = std::move(ahead.entries[i]);
    ahead.entries.erase(ahead.entries.begin() + static_cast<std::ptrdiff_t>(i));
    SceneRead read = e.read.get();
    if (!unchanged(e.full, e.size, e.changed)) return std::nullopt;
    ahead.templates.merge(read.templates);
    for (auto& [type, work] : read.work) work->adopt();
    return read;
}

// The read ahead of this file, unless there is none or the file changed since.
std::optional<SceneRead> takeSceneAhead(const std::string& full) {
    auto& entries = Services::current().get<SceneAhead>().entries;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const SceneAhead::Entry& e) { return e.full == full; });
    if (it == entries.end()) return std::nullopt;
    return takeEntry(static_cast<size_t>(it - entries.begin()));
}

// A template file parsed ahead, unless there is none or the file changed since.
std::optional<JsonParseResult> takeTemplateAhead(const std::string& full) {
    auto& templates = Services::current().get<SceneAhead>().templates;
    auto it = templates.find(full);
    if (it == templates.end()) return std::nullopt;
    SceneRead::Template t = std::move(it->second);
    templates.erase(it);
    if (!unchanged(full, t.size, t.changed)) return std::nullopt;
    return std::move(t.parsed);
}

void report(const std::vector<DataProblem>& problems) {
    for (auto& p : problems) Log::error(p.text());
}

// What stops a scene file's build before any object, if anything.
std::optional<DataProblem> sceneFileProblem(const SceneRead& read, const std::string& path) {
    if (!read.parsed.ok) return DataProblem{path, "", read.parsed.error};
    const auto& j = read.parsed.value;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        return DataProblem{path, "", "a scene file needs an \"objects\" array"};
    return std::nullopt;
}

// The builder of a scene file's objects (in `scene`, or ahead into `detached`), its pictures
// asked for first so they decode while the objects are built.
std::unique_ptr<Builder> startSceneBuild(World& world, Scene* scene, World::DetachedObjects* detached,
                                         const std::string& path, const SceneRead& read) {
    if (read.pictures) Assets::loadAhead(*read.pictures);
    else loadPicturesAhead(read.parsed.value);
    std::unique_ptr<Builder> b(new Builder{world, scene, {}, {}});
    b->detached = detached;
    b->reader.ahead = detached != nullptr;
    b->reader.file = path;
    b->reader.templateFiles = std::make_shared<std::map<std::string, std::string>>();
    b->reader.assetsFound = std::make_shared<std::map<std::string, Asset*, std::less<>>>();
    // Paths are resolved after every object exists (the builder's fixups run then).
    Builder* self = b.get();
    b->reader.findObject = [self](const std::string& p) { return self->findByPath(p, nullptr); };
    return b;
}

// Builds the file's objects from objects[next] on, while `more()` says so before each; true
// when every one is built.
template <typename More>
bool buildRoots(Builder& b, const nlohmann::json& objects, size_t& next, More more) {
    b.reader.push("objects");
    for (; next < objects.size() && more(); ++next) {
        b.reader.pushIndex(next);
        if (SceneObject* o = b.buildObject(objects[next], nullptr)) b.roots.push_back(o);
        b.reader.pop();
    }
    b.reader.pop();
    return next == objects.size();
}

// A scene file's objects built ahead of its load, outside the world.
struct BuiltAhead {
    std::string full;
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type changed;  // the file's when its read was asked for
    unsigned long long asked = 0;             // SceneAhead::Entry::asked
    unsigned long long forgotten = 0;         // SceneAhead::forgotten when begun
    unsigned long long assetClears = 0;       // Assets::clears() when begun
    SceneRead read;
    World::DetachedObjects objects;
    std::unique_ptr<Builder> builder;  // null: the file does not build (its load says why)
    size_t next = 0;                   // the next of the file's objects to build
    bool done = false;                 // every object built and every reference resolved
    bool givenUp = false;              // met what cannot be built ahead; no objects kept
};

// Builds the scene file read ahead last (readSceneAhead) before its load asks for it, a slice
// at the end of each frame, so the frame that loads it only hands the objects to the world.
// What the load then finds is what building there and then would have made: the objects are
// detached until adopted, so nothing the frames in between do sees them or is seen by them.
// Builds that meet what cannot wait (a property's setter, which is code) are given up for an
// ordinary build at load.
class BuildAhead final : public System {
public:
    // A slice's length (give or take one of the file's top objects). Building a level takes
    // about a millisecond and a half, so this spreads it over a dozen or two of the level's
    // frames, each of which stays as cheap as a busy frame of play.
    static constexpr double kSliceUs = 100;

    explicit BuildAhead(World& world) : world_(world) {}

    void endOfFrame(World& w) override {
        if (&w == &world_) work(kSliceUs);
    }

    // Starts on the newest finished read if there is one, then builds until `budgetUs` is spent
    // (at least one of the file's objects per call).
    void work(double budgetUs) {
        const auto start = std::chrono::steady_clock::now();
        beginNewest();
        if (!built_ || built_->done || built_->givenUp || !built_->builder) return;
        BuiltAhead& b = *built_;
        const nlohmann::json& objects = b.read.parsed.value["objects"];
        auto more = [&, first = true]() mutable {
            if (std::exchange(first, false)) return true;
            return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() < budgetUs;
        };
        const bool all = buildRoots(*b.builder, objects, b.next, more) && !b.builder->reader.refused;
        if (all) {
            for (auto& f : b.builder->reader.deferred) f();
            b.builder->reader.deferred.clear();
            b.done = true;
        }
        if (b.builder->reader.refused) giveUp();
    }

    // The build ahead of the scene file `path` (`full` on disk), finished now if it was not,
    // when it is still good: none when there is none of that file, or the file, a template or
    // the assets changed since. One given up, or of a file that does not build, comes with its
    // read and without objects (done false).
    std::unique_ptr<BuiltAhead> take(const std::string& full, const std::string& path) {
        if (!built_ || built_->full != full || built_->path != path) return nullptr;
        const SceneAhead& ahead = Services::current().get<SceneAhead>();
        if (!unchanged(full, built_->size, built_->changed) || built_->forgotten != ahead.forgotten ||
            built_->assetClears != Assets::clears()) {
            drop();
            return nullptr;
        }
        if (!built_->done && !built_->givenUp && built_->builder) work(std::numeric_limits<double>::infinity());
        return std::move(built_);
    }

private:
    // A read newer than the one built (or none) that has finished replaces it: the newest read
    // is the scene the game asked for last.
    void beginNewest() {
        SceneAhead& ahead = Services::current().get<SceneAhead>();
        size_t pick = ahead.entries.size();
        for (size_t i = 0; i < ahead.entries.size(); ++i) {
            const SceneAhead::Entry& e = ahead.entries[i];
            if ((!built_ || e.asked > built_->asked) && e.read.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
                (pick == ahead.entries.size() || e.asked > ahead.entries[pick].asked))
                pick = i;
        }
        if (pick == ahead.entries.size()) return;
        // On the heap and never moved: the builder keeps the address of its objects.
        auto b = std::make_unique<BuiltAhead>();
        b->full = ahead.entries[pick].full;
        b->path = ahead.entries[pick].path;
        b->size = ahead.entries[pick].size;
        b->changed = ahead.entries[pick].changed;
        b->asked = ahead.entries[pick].asked;
        b->forgotten = ahead.forgotten;
        b->assetClears = Assets::clears();
        std::optional<SceneRead> read = takeEntry(pick);
        drop();
        if (!read) return;  // changed since: its load reads it again
        b->read = std::move(*read);
        if (!sceneFileProblem(b->read, b->path))
            b->builder = startSceneBuild(world_, nullptr, &b->objects, b->path, b->read);
        built_ = std::move(b);
    }

    void giveUp() {
        built_->objects.objects.clear();
        built_->givenUp = true;
    }

    // Throws a build ahead away (another read replaced it, or what it was built from changed).
    // The problems of the data assets it loaded are logged now: those assets will not report
    // them again to the build that replaces it.
    void drop() {
        if (!built_) return;
        if (built_->builder) report(built_->builder->reader.assetProblems);
        built_->objects.objects.clear();
        retire(std::move(built_->read.parsed.value));
        built_.reset();
    }

    World& world_;
    std::unique_ptr<BuiltAhead> built_;
};

} // namespace

bool buildSceneFromFile(World& world, Scene& scene) {
    std::vector<DataProblem> problems = buildSceneChecked(world, scene);
    report(problems);
    return problems.empty();
}

std::vector<DataProblem> buildSceneChecked(World& world, Scene& scene) {
    const std::string full = Assets::fullPath(scene.path());
    std::optional<SceneRead> taken;
    std::vector<DataProblem> problems;
    if (BuildAhead* ahead = world.system<BuildAhead>()) {
        std::unique_ptr<BuiltAhead> built = ahead->take(full, scene.path());
        if (built && built->done) {
            world.beginBuild();
            world.adoptDetached(scene, std::move(built->objects));
            world.endBuild();
            retire(std::move(built->read.parsed.value));
            return std::move(built->builder->reader.problems);
        }
        if (built) {  // given up: built here from its read, with what its assets reported
            if (built->builder) problems = std::move(built->builder->reader.assetProblems);
            taken = std::move(built->read);
        }
    }
    if (!taken) taken = takeSceneAhead(full);
    SceneRead read = taken ? std::move(*taken) : SceneRead{parseJsonFile(full), std::nullopt, {}, {}};
    if (std::optional<DataProblem> p = sceneFileProblem(read, scene.path())) return {*p};
    std::unique_ptr<Builder> b = startSceneBuild(world, &scene, nullptr, scene.path(), read);
    b->reader.problems = std::move(problems);
    world.beginBuild();
    size_t next = 0;
    buildRoots(*b, read.parsed.value["objects"], next, [] { return true; });
    for (auto& f : b->reader.deferred) f();
    world.endBuild();
    retire(std::move(read.parsed.value));
    return std::move(b->reader.problems);
}

void buildAhead(World& world, double budgetUs) {
    if (BuildAhead* ahead = world.system<BuildAhead>()) ahead->work(budgetUs);
}

void finishBuildsAhead(World& world) {
    finishReadsAhead();
    if (BuildAhead* ahead = world.system<BuildAhead>()) ahead->work(std::numeric_limits<double>::infinity());
}

namespace {
// The parsed template file (kept for later spawns).
Result<const nlohmann::json*> loadTemplate(const std::string& path) {
    auto& cache = templateCache();
    const std::string full = Assets::fullPath(path);
    auto it = cache.find(full);
    if (it == cache.end()) {
        std::optional<JsonParseResult> ahead = takeTemplateAhead(full);
        JsonParseResult parsed = ahead ? std::move(*ahead) : parseJsonFile(full);
        if (!parsed.ok) return fail(path, "", parsed.error);
        if (!parsed.value.is_object() || !parsed.value.contains("root"))
            return fail(path, "", "a template file needs a \"root\" object");
        it = cache.emplace(full, std::move(parsed.value)).first;
        loadPicturesAhead(it->second);
    }
    return static_cast<const nlohmann::json*>(&it->second);
}
} // namespace

SceneObject* spawnTemplate(World& world, const TemplateRef& tpl, Transform* parent) {
    Checked<SceneObject*> spawned = spawnTemplateChecked(world, tpl, parent);
    report(spawned.problems);
    return spawned.value;
}

Checked<SceneObject*> spawnTemplateChecked(World& world, const TemplateRef& tpl, Transform* parent) {
    Result<const nlohmann::json*> loaded = loadTemplate(tpl.path);
    if (!loaded) return {nullptr, {loaded.problem()}};
    const nlohmann::json* parsedTemplate = *loaded;
    Builder b{world, nullptr, {}, {}};
    b.reader.file = tpl.path;
    b.reader.templateFiles = std::make_shared<std::map<std::string, std::string>>();
    b.reader.assetsFound = std::make_shared<std::map<std::string, Asset*, std::less<>>>();
    SceneObject* root = nullptr;
    b.reader.findObject = [&b, &root](const std::string& p) { return root ? b.findByPath(p, root) : nullptr; };
    world.beginBuild();
    b.reader.push("root");
    root = b.buildObject((*parsedTemplate)["root"], parent);
    b.reader.pop();
    for (auto& f : b.reader.deferred) f();
    world.endBuild();
    return {root, std::move(b.reader.problems)};
}

void readSceneAhead(const std::string& path) {
#ifdef __EMSCRIPTEN__
    (void)path;
#else
    SceneAhead& ahead = Services::current().get<SceneAhead>();
    auto& entries = ahead.entries;
    SceneAhead::Entry e;
    e.full = Assets::fullPath(path);
    e.path = path;
    if (!stampOf(e.full, e.size, e.changed)) return;  // the build reports a missing file
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->full == e.full) {
            if (it->size == e.size && it->changed == e.changed) return;
            entries.erase(it);  // changed since: read again
            break;
        }
    // The oldest gives way once it is done; the game never waits here for a file it may not need.
    if (entries.size() >= 2) {
        if (entries.front().read.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        entries.erase(entries.begin());
    }
    std::vector<std::string> known;
    for (const auto& [file, tree] : templateCache()) known.push_back(file);
    for (const auto& [file, t] : ahead.templates) known.push_back(file);
    std::map<std::string, std::unique_ptr<ComponentsAhead>> work;
    for (const auto& [type, start] : ahead.componentWork)
        if (std::unique_ptr<ComponentsAhead> w = start()) work.emplace(type, std::move(w));
    e.read = ahead.reader.run([full = e.full, folder = Storage::dataFolder(), known = std::move(known),
                               retired = std::move(ahead.retired), work = std::move(work)]() mutable {
        size_t freed = 0;
        for (nlohmann::json& tree : retired) freeInPieces(tree, freed);
        retired.clear();
        giveCoreBack();
        return readScene(full, folder, known, std::move(work));
    });
    e.asked = ++ahead.asks;
    entries.push_back(std::move(e));
#endif
}

void readComponentsAhead(const std::string& type, std::function<std::unique_ptr<ComponentsAhead>()> start) {
    Services::current().get<SceneAhead>().componentWork[type] = std::move(start);
}

void finishReadsAhead() {
#ifndef __EMSCRIPTEN__
    for (const SceneAhead::Entry& e : Services::current().get<SceneAhead>().entries) e.read.wait();
#endif
}

void forgetTemplate(const std::string& path) {
    ++Services::current().get<SceneAhead>().forgotten;
    templateCache().erase(Assets::fullPath(path));
    Services::current().get<SceneAhead>().templates.erase(Assets::fullPath(path));
}

bool installSceneData(World& world, const std::string& buildListPath) {
    JsonParseResult parsed = parseJsonFile(Assets::fullPath(buildListPath));
    if (!parsed.ok) {
        logf(LogLevel::Error, buildListPath, ": ", parsed.error);
        return false;
    }
    const auto& j = parsed.value;
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        logf(LogLevel::Error, buildListPath, ": the build list needs a \"scenes\" array of scene file paths");
        return false;
    }
    std::vector<std::string> scenes;
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        if (!j["scenes"][i].is_string()) {
            logf(LogLevel::Error, buildListPath, ": scenes[", i, "]: expected a string");
            return false;
        }
        scenes.push_back(j["scenes"][i].get<std::string>());
    }
    world.setBuildList(std::move(scenes));
    // Saves still on their way to disk are finished before the new scene's components wake:
    // the state that made them is over once another scene starts (the next level, a restart).
    // The objects are built first, still asleep, so the building and the disk's wait overlap
    // instead of adding up; nothing of the new scene runs before the flush has returned (the
    // world wakes what a build made only after the builder returns).
    if (!world.system<BuildAhead>()) world.addOwnedSystem(std::make_unique<BuildAhead>(world));
    world.setSceneBuilder([](World& w, Scene& s) {
        const bool built = buildSceneFromFile(w, s);
        // Deliveries of analytics events already on disk may wait until after the wake.
        Storage::flushWrites(Storage::IdleJobs::Leave);
        return built;
    });
    return true;
}

std::vector<DataProblem> validateData() {
    std::vector<DataProblem> problems;
    namespace fs = std::filesystem;
    fs::path root = Storage::dataFolder();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        problems.push_back({root.string(), "", "the data folder does not exist"});
        return problems;
    }
    std::vector<std::string> files;
    auto isJson = [](const std::string& rel) { return rel.size() > 5 && rel.compare(rel.size() - 5, 5, ".json") == 0; };
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code typeEc;
        const bool folder = it->is_directory(typeEc);
        std::string rel = fs::relative(it->path(), root, typeEc).generic_string();
        if (!isJson(rel) || folder) continue;
        // A FIFO or device named like a data file would block the game that opens it.
        if (!it->is_regular_file(typeEc)) {
            problems.push_back({rel, "", Storage::regularFileProblem(it->path().string())});
            continue;
        }
        files.push_back(rel);
    }
    if (ec) problems.push_back({root.string(), "", "cannot list the data folder: " + ec.message()});
    std::sort(files.begin(), files.end());

    // Every JSON file must parse; then each is checked by what it holds.
    // Objects are built into a world of their own inside a build scope that never closes, so
    // no component is woken: checking data must not run game code.
    World scratch;
    scratch.beginBuild();
    for (const std::string& f : files) {
        JsonParseResult parsed = parseJsonFile(Assets::fullPath(f));
        if (!parsed.ok) {
            problems.push_back({f, "", parsed.error});
            continue;
        }
        const auto& j = parsed.value;
        if (j.is_object() && j.contains("objects")) {
            scratch.setBuildList({f});
            Scene* s = nullptr;
            scratch.setSceneBuilder([&problems](World& w, Scene& sc) {
                appendProblems(problems, buildSceneChecked(w, sc));
                return problems.empty();
            });
            s = scratch.loadScene(0);
            if (s) scratch.unloadSceneAsync(*s);
            scratch.step(0);
        } else if (j.is_object() && j.contains("root")) {
            Checked<SceneObject*> spawned = spawnTemplateChecked(scratch, TemplateRef{f});
            appendProblems(problems, std::move(spawned.problems));
            if (spawned.value) scratch.destroy(*spawned.value);
            scratch.step(0);
        } else if (j.is_object() && j.contains("type")) {
            Checked<Result<Asset*>> a = Assets::loadChecked(f);
            appendProblems(problems, std::move(a.problems));
            if (!a.value) problems.push_back(a.value.problem());
        } else if (j.is_object() && j.contains("scenes")) {
            for (size_t i = 0; j["scenes"].is_array() && i < j["scenes"].size(); ++i) {
                const std::string where = "scenes[" + std::to_string(i) + "]";
                if (!j["scenes"][i].is_string()) {
                    problems.push_back({f, where, "expected a string naming a scene file"});
                    continue;
                }
                const std::string scene = j["scenes"][i].get<std::string>();
                const std::string why = Storage::regularFileProblem(Assets::fullPath(scene));
                if (!why.empty()) problems.push_back({f, where, "scene file '" + scene + "': " + why});
            }
        }
        // Other JSON files (fonts metadata, level lists) are checked by their owners.
    }
    return problems;
}

} // namespace engine
