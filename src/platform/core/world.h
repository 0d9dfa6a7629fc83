#pragma once
// The running world: scenes and their objects, the frame loop, time, input, routines and the
// engine modules (systems). One world is current at a time (World::current()).
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/input.h"
#include "platform/core/routine.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/system.h"
#include "platform/core/time.h"

namespace engine {

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world being run (Services::current().world()); null when none is. The first world
    // made while none is current becomes current; its owner may also say so with makeCurrent().
    static World* current();
    void makeCurrent();

    // ---- Frame loop -------------------------------------------------------------------------
    // Runs one frame of `dt` seconds. The order is documented in world.cpp next to step().
    void step(float dt);
    const Time& time() const { return time_; }
    Time& timeSettings() { return time_; }
    // Input for the next frames; the front-end writes it before step().
    InputState& input() { return input_; }
    const InputState& input() const { return input_; }

    void addSystem(System* s) {
        systems_.push_back(s);
        systemLookups_.clear();
    }
    // As addSystem, for a module the world owns: it goes first when the world goes, before any
    // scene, so what it holds of the world can still reach the world.
    void addOwnedSystem(std::unique_ptr<System> s) {
        addSystem(s.get());
        ownedSystems_.push_back(std::move(s));
    }
    void removeSystem(System* s);
    // The first system of type T, or null. Components ask for theirs every frame, so the answer
    // is remembered per type until the systems change.
    template <typename T> T* system() const;

    // ---- Objects ----------------------------------------------------------------------------
    // Creates an object in the active scene (or under `parent`, in the parent's scene).
    SceneObject& createObject(std::string name, Transform* parent = nullptr);
    SceneObject& createObjectIn(Scene& scene, std::string name, Transform* parent = nullptr);
    // Deferred to the end of the frame; the object and its components read as gone at once.
    void destroy(SceneObject& obj);
    void destroy(Component& c);
    // Moves a root object into the scene of kept objects, which no unload touches.
    void keepAcrossUnloads(SceneObject& obj);

    // Objects made outside every scene, so that a scene's objects can be built over earlier
    // frames and the frame that loads the scene only hands them over. Nothing sees them until
    // then: they have no id, are on no list, get no hook and move no version; the components
    // attached to them are only kept in order, and an inactive flag only marks them. A build
    // must attach each object's components before it makes the next object (scene and
    // template builds do), because adoptDetached() attaches them in that order.
    struct DetachedObjects {
        std::vector<std::unique_ptr<SceneObject>> objects;  // creation order
    };
    SceneObject& createDetached(DetachedObjects& into, std::string name, Transform* parent = nullptr);
    // Hands detached objects to `scene`, in the order they were made, doing for each what
    // createObjectIn() and attaching its components would have done at this moment: the world
    // is then as if they had been built here and now (ids, creation order, the components'
    // waking, which a build scope left open defers as usual). `objs` is left empty.
    void adoptDetached(Scene& scene, DetachedObjects&& objs);

    // While a build scope is open (scene or template being built) new components are not
    // woken; closing the outermost scope wakes them all, ordered by priority then creation.
    void beginBuild();
    void endBuild();

    // ---- Scenes -----------------------------------------------------------------------------
    // Build index -> scene file (relative to the data folder).
    void setBuildList(std::vector<std::string> paths) { buildList_ = std::move(paths); }
    const std::vector<std::string>& buildList() const { return buildList_; }
    // Fills a new scene's objects from its file; returns false (and logs) on failure. Set by the
    // scene-data module so the core does not know the file format.
    using SceneBuilder = std::function<bool(World&, Scene&)>;
    void setSceneBuilder(SceneBuilder b) { sceneBuilder_ = std::move(b); }

    // Loads at once (used for the boot scene before the first frame).
    Scene* loadScene(int buildIndex);
    // Loads added to the open scenes; completes on a later frame. Null for an unknown index
    // (logged).
    AsyncOperationPtr loadSceneAsync(int buildIndex);
    AsyncOperationPtr unloadSceneAsync(Scene& scene);
    bool setActiveScene(Scene& scene);
    // Holds a scene still: its components' first-frame, per-frame, fixed and late hooks are
    // skipped until it is resumed, while other scenes (the screens) go on. Much game logic
    // moves things per frame rather than by the frame time, so a time scale of 0 alone does
    // not stop it. Routines and tweens follow the time scale as usual.
    void setScenePaused(Scene& scene, bool paused) { scene.paused_ = paused; }
    Scene* activeScene() const { return active_; }
    // Loaded scenes in load order (the scene of kept objects is not listed).
    std::vector<Scene*> loadedScenes() const;
    Scene* sceneByBuildIndex(int buildIndex) const;
    // The build index of a scene named by its file name without folder and ".scene.json"
    // ("ProtoUIDemo") or by its path in the build list; -1 when the list has no such scene.
    int buildIndexOf(std::string_view name) const;
    // The scene names of the build list, in build order (for messages).
    std::vector<std::string> buildSceneNames() const;
    // Opens a scene of the build list by name in place of everything loaded: it loads in the
    // background, becomes the active scene, and then every other loaded scene is unloaded
    // (kept objects stay). Null, with a logged error listing the names, for an unknown name.
    AsyncOperationPtr openScene(std::string_view name);
    Scene& persistentScene() { return *persistent_; }
    // (previous, new)
    Event<Scene*, Scene*> activeSceneChanged;
    Event<Scene*> sceneLoaded;

    // ---- Lookup -----------------------------------------------------------------------------
    // Over the loaded scenes (and kept objects) in load order, objects in creation order. For
    // a component type they read the world's kept list of the type (componentsOf), so only the
    // first look for a type goes through every component; a mixin that is not a component is
    // looked for by a scan.
    template <typename T>
    T* findFirst(bool includeInactive = false) const {
        if constexpr (std::is_base_of_v<Component, T>) {
            for (T* t : componentsOf<T>())
                if (findable(*t, includeInactive)) return t;
            return nullptr;
        } else {
            T* found = nullptr;
            forEachComponent(includeInactive, [&](Component* c) {
                if (auto* t = dynamic_cast<T*>(c)) { found = t; return false; }
                return true;
            });
            return found;
        }
    }
    template <typename T>
    std::vector<T*> findAll(bool includeInactive = false) const {
        std::vector<T*> out;
        if constexpr (std::is_base_of_v<Component, T>) {
            for (T* t : componentsOf<T>())
                if (findable(*t, includeInactive)) out.push_back(t);
        } else {
            forEachComponent(includeInactive, [&](Component* c) {
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
                return true;
            });
        }
        return out;
    }
    SceneObject* findObject(std::string_view name) const;
    // Changes whenever a component is added or destroyed, so modules can keep what they found
    // among the components and look again only when the set changed.
    unsigned long long structureVersion() const { return structureVersion_; }
    // Changes with structureVersion() and whenever an object gets another parent: what a
    // component found by walking up its parents (a collider's body) holds while it is the same.
    unsigned long long hierarchyVersion() const { return structureVersion_ + reparents_; }
    // Changes with structureVersion() and whenever a component is enabled or disabled, an
    // object turns active or inactive in the tree, or a destroy is asked for: while it is the
    // same, inFrame(c) && c.enabled() gives every listed component the answer it gave before.
    unsigned long long activityVersion() const { return structureVersion_ + activityChanges_; }
    // Tells this world from any other of the run, also from one made later at the same
    // address: caches that keep pointers into a world check it before they trust them.
    unsigned long long serial() const { return serial_; }
    // Visits components until the visitor returns false.
    void forEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) const;
    // Every component of type T (inactive objects included) in findAll's order. The first call
    // for a type scans the world once; from then on the world keeps the list as components are
    // added and freed, so the per-frame modules need no scan and no cast. Which lists a
    // component belongs to is worked out once per concrete type. The list may still hold
    // components whose destroy is pending: take the ones inFrame() (what findAll() would
    // return) or isLive().
    template <typename T>
    const std::vector<T*>& componentsOf() const;
    // Not destroyed, on an object that is active and not destroyed.
    static bool inFrame(const Component& c) { return findable(c, false); }
    // What forEachComponent visits: not destroyed, on an object that is not destroyed and
    // (unless inactive ones are asked for) active.
    static bool findable(const Component& c, bool includeInactive) {
        return !c.isDestroyed() && !c.object().isDestroyed() && (includeInactive || c.object().activeInTree());
    }

    // ---- Application notifications ----------------------------------------------------------
    void notifyFocus(bool focused);
    void notifyQuit();
    Event<bool> focusChanged;
    Event<> quitting;
    bool quitRequested() const { return quitRequested_; }

    // ---- Routines (used by Component) -------------------------------------------------------
    RoutineId startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineId id);
    void stopRoutinesOf(const Component& owner);
    size_t runningRoutineCount() const;

    // Calls a hook, catching and logging anything it throws (type and hook name).
    template <typename F>
    void safeCall(Component& c, const char* hook, F&& f);

private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;

    void placeUnder(SceneObject& obj, Transform* parent);  // a new object's parent, if any
    void wake(Component& c);             // onCreate (once) then onEnable, for an active object
    void componentAttached(Component& c);
    void objectActivated(SceneObject& o);
    void objectDeactivated(SceneObject& o);
    void componentEnabledChanged(Component& c);
    void runStarts();
    void runUpdates(void (Component::*hook)(), const char* name, unsigned char bit);
    void completeLoads();
    void processDestroys();
    void processUnloads();
    void destroyNow(SceneObject& o);
    void freeTornDown();
    void freeBuried(size_t atLeast);
    Scene& newScene(int buildIndex, const std::string& path);
    bool buildScene(Scene& s);
    void logHookError(Component& c, const char* hook, const char* what);
    std::vector<std::pair<Component*, std::weak_ptr<void>>> liveComponents() const;
    void moveToScene(SceneObject& o, Scene* to);

    Time time_;
    InputState input_;
    std::vector<System*> systems_;
    std::vector<std::unique_ptr<System>> ownedSystems_;
    double fixedAccumulator_ = 0;

    std::vector<std::string> buildList_;
    SceneBuilder sceneBuilder_;
    std::vector<std::unique_ptr<Scene>> scenes_;  // load order; persistent_ is kept apart
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    int nextSceneHandle_ = 1;
    struct PendingLoad { int buildIndex; AsyncOperationPtr op; unsigned long long requestedFrame; };
    std::vector<PendingLoad> pendingLoads_;
    struct PendingUnload { Scene* scene; AsyncOperationPtr op; };
    std::vector<PendingUnload> pendingUnloads_;

    unsigned long long nextObjectId_ = 1;
    unsigned long long nextComponentSeq_ = 1;
    int buildDepth_ = 0;
    std::vector<Component*> builtComponents_;

    // Components with per-frame hooks, ordered by (priority, creation). New ones wait in
    // pendingUpdate_ until the next first-frame slot so a running iteration is never disturbed.
    std::vector<Component*> updateList_;
    std::vector<Component*> pendingUpdate_;
    std::vector<Component*> mergedUpdate_;  // runStarts' merge target, kept to reuse its memory
    std::vector<Component*> pendingStart_;
    bool updateListDirty_ = false;
    // Per hook (fixed, per-frame, late; index: the hook's bit / 2), the members of updateList_
    // that have not shown that they leave it unused, in the same order, so a pass visits only
    // the components that do something in it. Made again from updateList_ after it changed or
    // a component turned out to leave the hook unused.
    std::vector<Component*> hookLists_[3];
    bool hookListsStale_[3] = {true, true, true};
    void hookListsChanged() { hookListsStale_[0] = hookListsStale_[1] = hookListsStale_[2] = true; }

    std::vector<SceneObject*> pendingDestroyObjects_;
    std::vector<Component*> pendingDestroyComponents_;
    std::vector<SceneObject*> tornDown_;
    // Torn-down objects whose memory is not given back yet: a level's worth of frees in one
    // frame is most of the frame that unloads it, so freeTornDown() buries them here and every
    // frame frees a slice, oldest first. Nothing in the world reaches them any more (their
    // lives have ended, they are off every list and out of their scene), and what their
    // destructors still do (members freeing memory, handlers taken off events that already
    // skip an ended life) is seen by no one.
    std::vector<SceneObject*> buried_;
    size_t buriedFreed_ = 0;  // buried_[0, buriedFreed_) are freed; compacted as the slices go

    RoutineScheduler routines_{time_};

    bool quitRequested_ = false;
    unsigned long long structureVersion_ = 1;
    unsigned long long reparents_ = 0;
    unsigned long long activityChanges_ = 0;
    unsigned long long serial_ = 0;

    // ---- Per-type lists (componentsOf) ----
    // Where a component stands in findAll's order: its scene in load order (the kept objects
    // last), its object's place in that scene, its own creation order.
    struct ListKey {
        unsigned long long scene, object, component;
        bool operator<(const ListKey& o) const {
            if (scene != o.scene) return scene < o.scene;
            if (object != o.object) return object < o.object;
            return component < o.component;
        }
    };
    ListKey listKey(const Component& c) const;
    struct TypeListBase {
        virtual ~TypeListBase() = default;
        // Whether `c` is one of the list's type (a cast, asked once per concrete type).
        virtual bool holds(const Component& c) const = 0;
        virtual void insert(const World& w, Component& c) = 0;
        virtual void remove(const World& w, const Component& c) = 0;
        // Drops the components of torn-down objects in one pass, keeping the others' order.
        virtual void removeTornDown() = 0;
        virtual void append(Component& c) = 0;  // during a scan, which goes in order
        virtual void clear() = 0;
        const void* type = nullptr;  // &TypeKey<T>::key
    };
    template <typename T>
    struct TypeList final : TypeListBase {
        std::vector<T*> items;
        static T* cast(Component& c) {
            if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(&c);
            else return dynamic_cast<T*>(&c);
        }
        static const Component& base(const T* t) {
            if constexpr (std::is_base_of_v<Component, T>) return *t;
            else return *dynamic_cast<const Component*>(t);
        }
        bool holds(const Component& c) const override { return dynamic_cast<const T*>(&c) != nullptr; }
        void insert(const World& w, Component& c) override {
            const ListKey k = w.listKey(c);
            auto at = std::upper_bound(items.begin(), items.end(), k,
                                       [&w](const ListKey& key, const T* t) { return key < w.listKey(base(t)); });
            items.insert(at, cast(c));
        }
        void remove(const World& w, const Component& c) override {
            const ListKey k = w.listKey(c);
            auto at = std::lower_bound(items.begin(), items.end(), k,
                                       [&w](const T* t, const ListKey& key) { return w.listKey(base(t)) < key; });
            if (at != items.end() && &base(*at) == &c) items.erase(at);
        }
        void removeTornDown() override {
            std::erase_if(items, [](const T* t) { return base(t).object().torndown_; });
        }
        void append(Component& c) override { items.push_back(cast(c)); }
        void clear() override { items.clear(); }
    };
    TypeListBase& typeList(const void* key, std::unique_ptr<TypeListBase> (*make)()) const;
    // Per concrete type, per list: 0 not asked yet, 1 not a member, 2 a member.
    const std::vector<unsigned char>& membershipOf(const Component& c) const;
    void listComponent(Component& c);
    void unlistComponent(const Component& c);
    void refillTypeLists() const;
    mutable std::vector<std::unique_ptr<TypeListBase>> typeLists_;
    mutable std::unordered_map<const std::type_info*, std::vector<unsigned char>> membership_;
    // Set when an order can no longer be kept up piece by piece (objects moved to another
    // scene): the next read refills every list with one scan.
    mutable bool typeListsStale_ = false;
    unsigned long long nextSceneSlot_ = 1;  // an object's place in its scene (ListKey::object)

    // One address per type, compared instead of type_info (whose comparison may compare names).
    template <typename T>
    struct TypeKey {
        static constexpr char key = 0;
    };
    struct SystemLookup {
        const void* key;
        void* system;  // the T* found (null: none)
    };
    mutable std::vector<SystemLookup> systemLookups_;
};

template <typename T>
T* World::system() const {
    const void* key = &TypeKey<T>::key;
    for (const SystemLookup& l : systemLookups_)
        if (l.key == key) return static_cast<T*>(l.system);
    T* found = nullptr;
    for (System* s : systems_)
        if ((found = dynamic_cast<T*>(s))) break;
    systemLookups_.push_back({key, found});
    return found;
}

template <typename T>
const std::vector<T*>& World::componentsOf() const {
    const void* key = &TypeKey<T>::key;
    if (!typeListsStale_)
        for (auto& l : typeLists_)
            if (l->type == key) return static_cast<TypeList<T>*>(l.get())->items;
    return static_cast<TypeList<T>&>(typeList(key, [] { return std::unique_ptr<TypeListBase>(new TypeList<T>()); })).items;
}

template <typename F>
void World::safeCall(Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        logHookError(c, hook, e.what());
    } catch (...) {
        logHookError(c, hook, "unknown exception");
    }
}

} // namespace engine
