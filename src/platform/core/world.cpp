#include "platform/core/world.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/core/log.h"
#include "platform/core/services.h"
#include "platform/core/trace.h"

namespace engine {

namespace {
bool byPriority(const Component* a, const Component* b) {
    int pa = a->executionPriority(), pb = b->executionPriority();
    if (pa != pb) return pa < pb;
    return false;  // stable sort keeps creation order
}

// Objects whose memory a frame gives back, at the least, from those torn down in earlier
// frames: a few dozen are lost in a frame's noise, and a level's objects are back long before
// the next level ends.
constexpr size_t kBuriedFreedPerFrame = 48;

// How many worlds the run has made, for World::serial().
struct WorldSerials {
    unsigned long long made = 0;
};
} // namespace

World::World() {
    serial_ = ++Services::current().get<WorldSerials>().made;
    persistent_ = std::make_unique<Scene>(0, -1, "KeptAcrossUnloads");
    persistent_->loaded_ = true;
    // Convenience for a world's owner: the first world of a run becomes current by itself; a
    // scratch world made while another runs leaves the current one alone.
    Services& s = Services::current();
    if (!s.world()) s.setWorld(this);
}

World::~World() {
    for (auto& s : ownedSystems_) std::erase(systems_, s.get());
    ownedSystems_.clear();
    // Tear down without running hooks of half-destroyed neighbours: routines first, then scenes.
    typeLists_.clear();
    membership_.clear();
    routines_.clear();
    freeBuried(buried_.size());
    scenes_.clear();
    persistent_.reset();
    Services& s = Services::current();
    if (s.world() == this) s.setWorld(nullptr);
}

World* World::current() { return Services::current().world(); }

void World::makeCurrent() { Services::current().setWorld(this); }

void World::removeSystem(System* s) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
    systemLookups_.clear();
}

void World::logHookError(Component& c, const char* hook, const char* what) {
    logf(LogLevel::Error, "exception in ", c.typeName(), ".", hook, ": ", what);
}

// ---------------------------------------------------------------------------------------------
// One frame, in this order:
//   1. poll input and application notifications (systems' pollInput: pointer callbacks)
//   2. fixed physics steps of 0.02 s, as many as the elapsed time asks, each followed by the
//      components' fixed hooks; trigger callbacks run inside the physics step
//   3. first-frame hooks of components that have not started yet
//   4. per-frame hooks
//   5. routines waiting for the next frame or for seconds of game time
//   6. finished background operations (scene loads) complete and resume their waiters
//   7. tweens
//   8. late hooks
//   9. render
//  10. routines waiting for the end of the frame
//  11. memory of objects torn down in earlier frames (a slice), deferred destroys, then scene
//      unloads
// Components of a paused scene (setScenePaused) are left out of 2 (their fixed hooks), 3, 4
// and 8.
// ---------------------------------------------------------------------------------------------
void World::step(float dt) {
    // The world that runs a frame is the one its components' static helpers reach.
    makeCurrent();
    time_.frameCount += 1;
    time_.realFrameTime = dt;
    float capped = std::min(dt, time_.longestFrameTime);
    time_.frameTime = capped * time_.timeScale;
    time_.unscaledTime += dt;
    time_.time += time_.frameTime;

    // 1
    for (System* s : systems_) s->pollInput(*this);

    // 2
    fixedAccumulator_ += time_.frameTime;
    int guard = 0;
    while (fixedAccumulator_ + 1e-9 >= time_.fixedStepTime && guard++ < 100) {
        fixedAccumulator_ -= time_.fixedStepTime;
        time_.fixedTime += time_.fixedStepTime;
        for (System* s : systems_) s->fixedStep(*this, time_.fixedStepTime);
        runUpdates(&Component::onFixedStep, "onFixedStep", Component::kFixedHook);
    }

    // 3, 4
    runStarts();
    runUpdates(&Component::onUpdate, "onUpdate", Component::kUpdateHook);

    // 5, 6
    routines_.resume(WaitKind::NextFrame);
    completeLoads();
    routines_.resume(WaitKind::Operation);

    // 7, 8, 9
    for (System* s : systems_) s->tweenStep(*this, time_.frameTime);
    runUpdates(&Component::onLateFrame, "onLateFrame", Component::kLateHook);
    for (System* s : systems_) s->render(*this);

    // 10
    routines_.resume(WaitKind::EndOfFrame);

    // 11
    for (System* s : systems_) s->endOfFrame(*this);
    freeBuried(kBuriedFreedPerFrame);
    processDestroys();
    processUnloads();
}

// ---- Objects --------------------------------------------------------------------------------

SceneObject& World::createObject(std::string name, Transform* parent) {
    Scene* s = parent ? parent->object().scene() : active_;
    if (!s) s = persistent_.get();
    return createObjectIn(*s, std::move(name), parent);
}

SceneObject& World::createObjectIn(Scene& scene, std::string name, Transform* parent) {
    auto obj = std::make_unique<SceneObject>(*this, &scene, std::move(name));
    obj->id_ = nextObjectId_++;
    obj->sceneSlot_ = nextSceneSlot_++;
    SceneObject& ref = *obj;
    scene.objects_.push_back(std::move(obj));
    placeUnder(ref, parent);
    return ref;
}

void World::placeUnder(SceneObject& obj, Transform* parent) {
    if (!parent) return;
    obj.transform_.parent_ = parent;
    parent->children_.push_back(&obj.transform_);
    obj.activeInTree_ = parent->object().activeInTree();
}

SceneObject& World::createDetached(DetachedObjects& into, std::string name, Transform* parent) {
    // No scene marks the object as detached (every other object has one).
    auto obj = std::make_unique<SceneObject>(*this, nullptr, std::move(name));
    SceneObject& ref = *obj;
    into.objects.push_back(std::move(obj));
    placeUnder(ref, parent);
    return ref;
}

void World::adoptDetached(Scene& scene, DetachedObjects&& objs) {
    scene.objects_.reserve(scene.objects_.size() + objs.objects.size());
    std::vector<std::unique_ptr<SceneObject>> objects = std::move(objs.objects);
    objs.objects.clear();
    for (auto& o : objects) {
        SceneObject& ref = *o;
        ref.scene_ = &scene;
        ref.id_ = nextObjectId_++;
        ref.sceneSlot_ = nextSceneSlot_++;
        scene.objects_.push_back(std::move(o));
        // Inactive objects and disabled components need no word of their own: every component
        // attached moves the structure version, which the activity version includes. Only the
        // components built ahead: one a wake outside a build scope adds is attached as it comes.
        const size_t built = ref.components_.size();
        for (size_t i = 0; i < built; ++i) componentAttached(*ref.components_[i]);
    }
}

void World::componentAttached(Component& c) {
    c.seq_ = nextComponentSeq_++;
    ++structureVersion_;
    listComponent(c);
    if (buildDepth_ > 0) {
        builtComponents_.push_back(&c);
        return;
    }
    if (c.object().activeInTree()) wake(c);
}

void World::beginBuild() { ++buildDepth_; }

void World::endBuild() {
    if (buildDepth_ == 0 || --buildDepth_ > 0) return;
    std::vector<Component*> built;
    built.swap(builtComponents_);
    std::stable_sort(built.begin(), built.end(), byPriority);
    std::vector<std::weak_ptr<void>> lives;
    lives.reserve(built.size());
    for (Component* c : built) lives.push_back(c->lifeToken());
    for (size_t i = 0; i < built.size(); ++i) {
        if (lives[i].expired()) continue;
        Component* c = built[i];
        if (!c->isDestroyed() && c->object().activeInTree()) wake(*c);
    }
}

void World::wake(Component& c) {
    if (c.isDestroyed()) return;
    std::weak_ptr<void> life = c.lifeToken();
    if (!c.created_) {
        c.created_ = true;
        pendingUpdate_.push_back(&c);
        pendingStart_.push_back(&c);
        safeCall(c, "onCreate", [&] { c.onCreate(); });
        if (life.expired()) return;
    }
    if (c.enabled_ && !c.enabledCalled_ && c.object().activeInTree() && !c.isDestroyed()) {
        c.enabledCalled_ = true;
        safeCall(c, "onEnable", [&] { c.onEnable(); });
    }
}

void World::objectActivated(SceneObject& o) {
    // Wake in priority order, like a scene load does.
    std::vector<Component*> comps;
    for (auto& c : o.components_) comps.push_back(c.get());
    std::stable_sort(comps.begin(), comps.end(), byPriority);
    for (Component* c : comps) wake(*c);
}

void World::objectDeactivated(SceneObject& o) {
    for (auto& c : o.components_) {
        stopRoutinesOf(*c);
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            Component& ref = *c;
            safeCall(ref, "onDisable", [&] { ref.onDisable(); });
        }
    }
}

void World::componentEnabledChanged(Component& c) {
    ++activityChanges_;
    if (!c.created_ || !c.object().activeInTree() || c.isDestroyed()) return;
    if (c.enabled_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        safeCall(c, "onEnable", [&] { c.onEnable(); });
    } else if (!c.enabled_ && c.enabledCalled_) {
        c.enabledCalled_ = false;
        safeCall(c, "onDisable", [&] { c.onDisable(); });
    }
}

void World::runStarts() {
    // Merge components created since the last frame into the per-frame list.
    if (!pendingUpdate_.empty()) {
        auto before = [](const Component* a, const Component* b) {
            if (!a || !b) return false;
            int pa = a->executionPriority(), pb = b->executionPriority();
            if (pa != pb) return pa < pb;
            return a->seq_ < b->seq_;
        };
        for (Component* c : pendingUpdate_) c->inUpdateList_ = true;
        // The order is by (priority, creation), which no two components share: the newcomers
        // sorted and merged in give what sorting the whole list would, in one pass. A list no
        // longer in order (a priority that changed) is sorted whole.
        std::sort(pendingUpdate_.begin(), pendingUpdate_.end(), before);
        if (std::is_sorted(updateList_.begin(), updateList_.end(), before)) {
            mergedUpdate_.clear();
            mergedUpdate_.reserve(updateList_.size() + pendingUpdate_.size());
            std::merge(updateList_.begin(), updateList_.end(), pendingUpdate_.begin(), pendingUpdate_.end(),
                       std::back_inserter(mergedUpdate_), before);
            updateList_.swap(mergedUpdate_);
        } else {
            updateList_.insert(updateList_.end(), pendingUpdate_.begin(), pendingUpdate_.end());
            std::stable_sort(updateList_.begin(), updateList_.end(), before);
        }
        pendingUpdate_.clear();
        hookListsChanged();
    }
    if (pendingStart_.empty()) return;
    std::vector<Component*> starting;
    starting.swap(pendingStart_);
    std::stable_sort(starting.begin(), starting.end(), byPriority);
    std::vector<std::weak_ptr<void>> lives;
    for (Component* c : starting) lives.push_back(c->lifeToken());
    for (size_t i = 0; i < starting.size(); ++i) {
        if (lives[i].expired()) continue;
        Component* c = starting[i];
        if (c->started_ || c->isDestroyed()) continue;
        if (!c->isLive() || c->object().scene()->isPaused()) {
            pendingStart_.push_back(c);  // starts when it is first active and enabled
            continue;
        }
        c->started_ = true;
        safeCall(*c, "onStart", [&] { c->onStart(); });
    }
}

void World::runUpdates(void (Component::*hook)(), const char* name, unsigned char bit) {
    std::vector<Component*>& list = hookLists_[bit >> 1];
    bool& stale = hookListsStale_[bit >> 1];
    if (stale) {
        list.clear();
        for (Component* c : updateList_)
            if (c && !(c->unusedHooks_ & bit)) list.push_back(c);
        stale = false;
    }
    // Index loop up to the count at the start: the list changes only between passes, and
    // destroyed components are skipped, never freed, during the frame.
    bool dropped = false;
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || (c->unusedHooks_ & bit) || !c->started_ || c->destroyRequested_ || !c->enabledCalled_) continue;
        if (c->object().scene()->isPaused()) continue;
        safeCall(*c, name, [&] { (c->*hook)(); });
        dropped |= (c->unusedHooks_ & bit) != 0;
    }
    if (dropped) stale = true;
}

void World::destroy(SceneObject& obj) {
    if (obj.destroyRequested_) return;
    ++activityChanges_;
    std::vector<SceneObject*> stack{&obj};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->destroyRequested_ = true;
        for (auto& c : o->components_) {
            c->destroyRequested_ = true;
            stopRoutinesOf(*c);  // a destroyed object counts as none from now on
        }
        for (Transform* ch : o->transform_.children_) stack.push_back(&ch->object());
    }
    pendingDestroyObjects_.push_back(&obj);
}

void World::destroy(Component& c) {
    if (c.destroyRequested_) return;
    ++activityChanges_;
    c.destroyRequested_ = true;
    stopRoutinesOf(c);
    pendingDestroyComponents_.push_back(&c);
}

void World::keepAcrossUnloads(SceneObject& obj) {
    SceneObject* root = &obj.transform_.root()->object();
    if (root != &obj) logf(LogLevel::Warning, "keepAcrossUnloads: '", obj.name(), "' is not a root object; keeping its root");
    moveToScene(*root, persistent_.get());
}

void World::moveToScene(SceneObject& top, Scene* to) {
    // Moves the object and every descendant; ownership follows the scene.
    std::vector<SceneObject*> all{&top};
    for (size_t i = 0; i < all.size(); ++i)
        for (Transform* ch : all[i]->transform_.children_) all.push_back(&ch->object());
    for (SceneObject* o : all) {
        Scene* from = o->scene_;
        if (from == to) continue;
        auto& v = from->objects_;
        auto it = std::find_if(v.begin(), v.end(), [o](auto& p) { return p.get() == o; });
        if (it == v.end()) continue;
        to->objects_.push_back(std::move(*it));
        v.erase(it);
        o->scene_ = to;
        o->sceneSlot_ = nextSceneSlot_++;
        typeListsStale_ = true;  // the lists in load order have a new order
    }
    ++structureVersion_;
}

void World::destroyNow(SceneObject& o) {
    // Children first, so a parent's onDestroy still sees a consistent world above it.
    std::vector<Transform*> kids = o.transform_.children_;
    for (Transform* ch : kids) destroyNow(ch->object());
    for (auto& c : o.components_) {
        stopRoutinesOf(*c);
        Component& ref = *c;
        if (ref.enabledCalled_) {
            ref.enabledCalled_ = false;
            safeCall(ref, "onDisable", [&] { ref.onDisable(); });
        }
        if (ref.created_) safeCall(ref, "onDestroy", [&] { ref.onDestroy(); });
    }
    o.transform_.detachFromParent();
    // Taken out of the frame lists and its scene in one sweep per pass (freeTornDown), so
    // unloading a scene of N objects stays linear.
    o.torndown_ = true;
    tornDown_.push_back(&o);
}

void World::freeTornDown() {
    if (tornDown_.empty()) return;
    // Each removal from a kept list is a search and an erase that moves the list's tail, so
    // once more components go than there are lists (a scene unloading) one filtering pass per
    // list is the cheaper way.
    size_t goneComponents = 0;
    for (SceneObject* o : tornDown_) goneComponents += o->components_.size();
    if (!typeLists_.empty() && !typeListsStale_ && goneComponents >= typeLists_.size()) {
        for (auto& l : typeLists_) l->removeTornDown();
    } else {
        for (SceneObject* o : tornDown_)
            for (auto& c : o->components_) unlistComponent(*c);
    }
    auto gone = [](const Component* c) { return c && c->object().torndown_; };
    for (Component*& c : updateList_)
        if (gone(c)) { c = nullptr; updateListDirty_ = true; }
    hookListsChanged();
    std::erase_if(pendingUpdate_, gone);
    std::erase_if(pendingStart_, gone);
    std::vector<Scene*> scenes;
    for (SceneObject* o : tornDown_)
        if (std::find(scenes.begin(), scenes.end(), o->scene_) == scenes.end()) scenes.push_back(o->scene_);
    for (Scene* s : scenes) {
        auto& v = s->objects_;
        auto keep = std::stable_partition(v.begin(), v.end(), [](auto& p) { return !p->torndown_; });
        for (auto it = keep; it != v.end(); ++it) (void)it->release();  // buried below
        v.erase(keep, v.end());
    }
    // Gone for everyone from here on, as if freed: lives end (references, event handlers and
    // tweens read them as gone) and an object a teardown hook hung below one of them loses its
    // parent. Only the memory waits, in the order torn down (children before their parent).
    for (SceneObject* o : tornDown_) {
        for (auto& c : o->components_) c->endLife();
        o->endLife();
        for (Transform* ch : o->transform_.children_) ch->parent_ = nullptr;
        o->transform_.children_.clear();
    }
    buried_.insert(buried_.end(), tornDown_.begin(), tornDown_.end());
    tornDown_.clear();
}

void World::freeBuried(size_t atLeast) {
    size_t waiting = buried_.size() - buriedFreed_;
    // The slice grows with what waits, so objects destroyed faster than the base slice still
    // cannot pile up.
    size_t n = std::min(waiting, std::max(atLeast, waiting / 64));
    for (size_t i = 0; i < n; ++i) delete buried_[buriedFreed_++];
    if (buriedFreed_ == buried_.size() || buriedFreed_ > 4096) {
        buried_.erase(buried_.begin(), buried_.begin() + static_cast<std::ptrdiff_t>(buriedFreed_));
        buriedFreed_ = 0;
    }
}

void World::processDestroys() {
    if (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) ++structureVersion_;
    // Destroys requested by onDestroy hooks run in the same pass.
    while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
        ++structureVersion_;
        std::vector<Component*> comps;
        comps.swap(pendingDestroyComponents_);
        for (Component* c : comps) {
            SceneObject& o = c->object();
            if (o.destroyRequested_) continue;  // goes with its object
            stopRoutinesOf(*c);
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                safeCall(*c, "onDisable", [&] { c->onDisable(); });
            }
            if (c->created_) safeCall(*c, "onDestroy", [&] { c->onDestroy(); });
            auto it = std::find(updateList_.begin(), updateList_.end(), c);
            if (it != updateList_.end()) { *it = nullptr; updateListDirty_ = true; }
            hookListsChanged();
            std::erase(pendingUpdate_, c);
            std::erase(pendingStart_, c);
            unlistComponent(*c);
            auto& v = o.components_;
            v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
        }
        std::vector<SceneObject*> objs;
        objs.swap(pendingDestroyObjects_);
        // An object whose ancestor is also pending goes with the ancestor.
        std::vector<std::weak_ptr<void>> lives;
        for (SceneObject* o : objs) lives.push_back(o->lifeToken());
        for (size_t i = 0; i < objs.size(); ++i)
            if (!lives[i].expired() && !objs[i]->torndown_) destroyNow(*objs[i]);
        freeTornDown();
    }
    if (updateListDirty_) {
        std::erase(updateList_, nullptr);
        updateListDirty_ = false;
    }
}

// ---- Routines -------------------------------------------------------------------------------

RoutineId World::startRoutine(Component& owner, Routine routine) {
    if (!routine.valid()) return 0;
    if (owner.isDestroyed() || !owner.object().activeInTree()) {
        logf(LogLevel::Error, "routine not started: the object '", owner.object().name(), "' of ", owner.typeName(),
             " is inactive");
        return 0;
    }
    return routines_.start(owner, std::move(routine));
}

void World::stopRoutine(RoutineId id) { routines_.stop(id); }
void World::stopRoutinesOf(const Component& owner) { routines_.stopAllOf(owner); }
size_t World::runningRoutineCount() const { return routines_.runningCount(); }

// ---- Scenes ---------------------------------------------------------------------------------

Scene& World::newScene(int buildIndex, const std::string& path) {
    scenes_.push_back(std::make_unique<Scene>(nextSceneHandle_++, buildIndex, path));
    return *scenes_.back();
}

bool World::buildScene(Scene& s) {
    bool ok = true;
    beginBuild();
    if (sceneBuilder_) ok = sceneBuilder_(*this, s);
    s.loaded_ = true;
    Trace::scene("load", s.buildIndex(), s.path());
    if (!active_) setActiveScene(s);
    endBuild();
    sceneLoaded.raise(&s);
    return ok;
}

Scene* World::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        logf(LogLevel::Error, "load scene: no scene with build index ", buildIndex, " (the build list has ",
             buildList_.size(), ")");
        return nullptr;
    }
    Scene& s = newScene(buildIndex, buildList_[buildIndex]);
    buildScene(s);
    return &s;
}

AsyncOperationPtr World::loadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        logf(LogLevel::Error, "load scene: no scene with build index ", buildIndex, " (the build list has ",
             buildList_.size(), ")");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    pendingLoads_.push_back({buildIndex, op, time_.frameCount});
    return op;
}

void World::completeLoads() {
    // Loads requested in an earlier frame are built now; a load never completes in the frame
    // that asked for it.
    std::vector<PendingLoad> due;
    for (auto it = pendingLoads_.begin(); it != pendingLoads_.end();) {
        if (it->requestedFrame < time_.frameCount) { due.push_back(*it); it = pendingLoads_.erase(it); }
        else ++it;
    }
    for (auto& p : due) {
        Scene& s = newScene(p.buildIndex, buildList_[p.buildIndex]);
        buildScene(s);
        p.op->complete();
    }
}

namespace {
std::string sceneNameOfPath(const std::string& path) {
    std::string n = path.substr(path.find_last_of('/') + 1);
    const std::string ext = ".scene.json";
    if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0) n.resize(n.size() - ext.size());
    return n;
}
} // namespace

int World::buildIndexOf(std::string_view name) const {
    if (name.empty()) return -1;
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == name || sceneNameOfPath(buildList_[i]) == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> World::buildSceneNames() const {
    std::vector<std::string> out;
    for (const std::string& p : buildList_) out.push_back(sceneNameOfPath(p));
    return out;
}

AsyncOperationPtr World::openScene(std::string_view name) {
    int ix = buildIndexOf(name);
    if (ix < 0) {
        std::string names;
        for (const std::string& n : buildSceneNames()) names += (names.empty() ? "" : ", ") + n;
        logf(LogLevel::Error, "open scene: no scene named '", name, "' in the build list (", names, ")");
        return nullptr;
    }
    AsyncOperationPtr load = loadSceneAsync(ix);
    auto done = std::make_shared<AsyncOperation>();
    load->onComplete([this, ix, done] {
        // The newest scene of that index is the one just built.
        Scene* opened = nullptr;
        for (auto& s : scenes_)
            if (s->buildIndex() == ix && s->isLoaded() && !s->unloadRequested_) opened = s.get();
        if (opened) setActiveScene(*opened);
        for (auto& s : scenes_)
            if (s.get() != opened) unloadSceneAsync(*s);
        done->complete();
    });
    return done;
}

AsyncOperationPtr World::unloadSceneAsync(Scene& scene) {
    auto op = std::make_shared<AsyncOperation>();
    if (scene.unloadRequested_ || scene.isPersistent()) { op->complete(); return op; }
    scene.unloadRequested_ = true;
    pendingUnloads_.push_back({&scene, op});
    return op;
}

void World::processUnloads() {
    std::vector<PendingUnload> due;
    due.swap(pendingUnloads_);
    for (auto& u : due) {
        Scene* s = u.scene;
        auto it = std::find_if(scenes_.begin(), scenes_.end(), [s](auto& p) { return p.get() == s; });
        if (it == scenes_.end()) { u.op->complete(); continue; }
        for (SceneObject* r : s->roots()) destroy(*r);
        processDestroys();
        std::string path = s->path();
        int ix = s->buildIndex();
        std::unique_ptr<Scene> dead = std::move(*it);
        scenes_.erase(it);
        Trace::scene("unload", ix, path);
        // Objects a teardown hook made in the dying scene go with it, unlisted.
        if (!dead->objects_.empty()) typeListsStale_ = true;
        if (active_ == s) {
            active_ = nullptr;
            Scene* next = scenes_.empty() ? nullptr : scenes_.front().get();
            if (next) setActiveScene(*next);
        }
        dead.reset();
        u.op->complete();
    }
}

bool World::setActiveScene(Scene& scene) {
    if (!scene.isLoaded() || scene.isPersistent()) return false;
    if (active_ == &scene) return true;
    Scene* prev = active_;
    active_ = &scene;
    Trace::scene("active", scene.buildIndex(), scene.path());
    activeSceneChanged.raise(prev, &scene);
    return true;
}

std::vector<Scene*> World::loadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_) if (s->isLoaded()) out.push_back(s.get());
    return out;
}

Scene* World::sceneByBuildIndex(int buildIndex) const {
    for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it)
        if ((*it)->buildIndex() == buildIndex && !(*it)->unloadRequested_) return it->get();
    return nullptr;
}

void World::forEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) const {
    auto scan = [&](const Scene& s) {
        for (auto& o : s.objects_) {
            if (o->destroyRequested_) continue;
            if (!includeInactive && !o->activeInTree_) continue;
            for (auto& c : o->components_)
                if (!c->destroyRequested_ && !visit(c.get())) return false;
        }
        return true;
    };
    for (auto& s : scenes_) if (!scan(*s)) return;
    scan(*persistent_);
}

// ---- Per-type lists -------------------------------------------------------------------------

World::ListKey World::listKey(const Component& c) const {
    const SceneObject& o = c.object();
    const unsigned long long scene =
        o.scene_ == persistent_.get() ? ~0ull : static_cast<unsigned long long>(o.scene_->handle());
    return {scene, o.sceneSlot_, c.seq_};
}

const std::vector<unsigned char>& World::membershipOf(const Component& c) const {
    std::vector<unsigned char>& m = membership_[&typeid(c)];
    if (m.size() < typeLists_.size()) m.resize(typeLists_.size(), 0);
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i] == 0) m[i] = typeLists_[i]->holds(c) ? 2 : 1;
    return m;
}

World::TypeListBase& World::typeList(const void* key, std::unique_ptr<TypeListBase> (*make)()) const {
    if (typeListsStale_) refillTypeLists();
    for (auto& l : typeLists_)
        if (l->type == key) return *l;
    typeLists_.push_back(make());
    TypeListBase& list = *typeLists_.back();
    list.type = key;
    const size_t ix = typeLists_.size() - 1;
    forEachComponent(true, [&](Component* c) {
        if (membershipOf(*c)[ix] == 2) list.append(*c);
        return true;
    });
    return list;
}

void World::refillTypeLists() const {
    typeListsStale_ = false;
    for (auto& l : typeLists_) l->clear();
    forEachComponent(true, [&](Component* c) {
        const std::vector<unsigned char>& m = membershipOf(*c);
        for (size_t i = 0; i < m.size(); ++i)
            if (m[i] == 2) typeLists_[i]->append(*c);
        return true;
    });
}

void World::listComponent(Component& c) {
    // A scan skips an object whose destroy is pending, so the lists do too.
    if (typeLists_.empty() || typeListsStale_ || c.object().destroyRequested_) return;
    const std::vector<unsigned char>& m = membershipOf(c);
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i] == 2) typeLists_[i]->insert(*this, c);
}

void World::unlistComponent(const Component& c) {
    if (typeLists_.empty() || typeListsStale_) return;
    const std::vector<unsigned char>& m = membershipOf(c);
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i] == 2) typeLists_[i]->remove(*this, c);
}

SceneObject* World::findObject(std::string_view name) const {
    for (auto& s : scenes_)
        for (auto& o : s->objects_)
            if (!o->destroyRequested_ && o->activeInTree_ && o->name() == name) return o.get();
    for (auto& o : persistent_->objects_)
        if (!o->destroyRequested_ && o->activeInTree_ && o->name() == name) return o.get();
    return nullptr;
}

// ---- Application notifications --------------------------------------------------------------

std::vector<std::pair<Component*, std::weak_ptr<void>>> World::liveComponents() const {
    std::vector<std::pair<Component*, std::weak_ptr<void>>> out;
    forEachComponent(false, [&](Component* c) {
        if (c->created_) out.emplace_back(c, c->lifeToken());
        return true;
    });
    return out;
}

void World::notifyFocus(bool focused) {
    // Collected first: a hook may create or destroy components.
    for (auto& [c, life] : liveComponents())
        if (!life.expired() && !c->isDestroyed())
            safeCall(*c, "onApplicationFocus", [&focused, comp = c] { comp->onApplicationFocus(focused); });
    focusChanged.raise(focused);
}

void World::notifyQuit() {
    quitRequested_ = true;
    for (auto& [c, life] : liveComponents())
        if (!life.expired() && !c->isDestroyed())
            safeCall(*c, "onApplicationQuit", [comp = c] { comp->onApplicationQuit(); });
    quitting.raise();
}

} // namespace engine
