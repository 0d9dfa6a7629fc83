// The frame loop, lifecycle hooks, priorities, deferred destroys and checked references.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/subscriptions.h"
#include "platform/core/world.h"
#include "platform/reflect/registry.h"

using namespace engine;

namespace {

std::vector<std::string> g_log;
// Name and priority for the next Recorder: hooks may run inside addComponent already.
std::string g_nextName = "r";
int g_nextPriority = 0;

// Logs every hook it receives as "<name>.<hook>".
class Recorder : public Component {
    ENGINE_REFLECT(Recorder)
public:
    std::string tagName = g_nextName;
    int priority = g_nextPriority;
    int executionPriority() const override { return priority; }
    void note(const char* hook) { g_log.push_back(tagName + "." + hook); }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onStart() override { note("start"); }
    void onUpdate() override { note("update"); }
    void onLateFrame() override { note("late"); }
    void onDestroy() override { note("destroy"); }
};
void Recorder::reflect(TypeBuilder<Recorder>&) {}

class Thrower : public Component {
    ENGINE_REFLECT(Thrower)
public:
    void onUpdate() override { throw std::runtime_error("boom"); }
};
void Thrower::reflect(TypeBuilder<Thrower>&) {}

// What a look through every component finds (findFirst and findAll read the kept lists
// instead; this is the answer they must give).
template <typename T>
std::vector<T*> scanned(const World& world, bool includeInactive) {
    std::vector<T*> out;
    world.forEachComponent(includeInactive, [&](Component* c) {
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return true;
    });
    return out;
}

struct WorldFixture : ::testing::Test {
    void SetUp() override {
        Registry::instance().add<Recorder>();
        Registry::instance().add<Thrower>();
        g_log.clear();
        Log::resetCounts();
        Log::setConsoleEnabled(false);
        world.setBuildList({"scenes/Boot.scene.json", "scenes/Level1.scene.json"});
        world.setSceneBuilder([this](World& w, Scene& s) {
            if (onBuild) onBuild(w, s);
            return true;
        });
    }
    void TearDown() override { Log::setConsoleEnabled(true); }
    Recorder& recorder(const std::string& name, int priority = 0, Transform* parent = nullptr) {
        auto& o = world.createObject(name, parent);
        g_nextName = name;
        g_nextPriority = priority;
        return o.addComponent<Recorder>();
    }
    World world;
    std::function<void(World&, Scene&)> onBuild;
};

// Only the owner makes a world current: a scratch world made and dropped while the game's
// world runs leaves the game's world current.
TEST(WorldCurrent, AScratchWorldLeavesTheCurrentWorldAlone) {
    World game;
    EXPECT_EQ(World::current(), &game);
    {
        World scratch;
        EXPECT_EQ(World::current(), &game);
    }
    EXPECT_EQ(World::current(), &game);
    World other;
    other.makeCurrent();
    EXPECT_EQ(World::current(), &other);
    game.makeCurrent();
    EXPECT_EQ(World::current(), &game);
}

TEST_F(WorldFixture, FrameOrderOfHooksAcrossFrames) {
    world.loadScene(0);
    recorder("a");
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.create", "a.enable"}));
    g_log.clear();
    world.step(1.0f / 60);
    world.step(1.0f / 60);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.start", "a.update", "a.late", "a.update", "a.late"}));
}

TEST_F(WorldFixture, SceneLoadWakesByPriorityThenCreationOrder) {
    onBuild = [this](World&, Scene&) {
        recorder("p0a", 0);
        recorder("ctrl", -1000);
        recorder("p0b", 0);
        recorder("console", -100);
    };
    world.loadScene(0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"ctrl.create", "ctrl.enable", "console.create", "console.enable",
                                               "p0a.create", "p0a.enable", "p0b.create", "p0b.enable"}));
    g_log.clear();
    world.step(0.016f);
    std::vector<std::string> starts(g_log.begin(), g_log.begin() + 4);
    EXPECT_EQ(starts, (std::vector<std::string>{"ctrl.start", "console.start", "p0a.start", "p0b.start"}));
    std::vector<std::string> updates(g_log.begin() + 4, g_log.begin() + 8);
    EXPECT_EQ(updates, (std::vector<std::string>{"ctrl.update", "console.update", "p0a.update", "p0b.update"}));
}

TEST_F(WorldFixture, FirstFrameHookRunsExactlyOnceEvenAcrossReactivation) {
    world.loadScene(0);
    Recorder& r = recorder("a");
    world.step(0.016f);
    r.object().setActive(false);
    world.step(0.016f);
    r.object().setActive(true);
    world.step(0.016f);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a.start"), 1);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a.create"), 1);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a.enable"), 2);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a.disable"), 1);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a.update"), 2);
}

TEST_F(WorldFixture, InactiveObjectIsWokenOnFirstActivationOnly) {
    world.loadScene(0);
    auto& parent = world.createObject("parent");
    parent.setActive(false);
    recorder("child", 0, &parent.transform());
    EXPECT_TRUE(g_log.empty());
    parent.setActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child.create", "child.enable"}));
}

TEST_F(WorldFixture, DeferredDestroyAndCheckedReferences) {
    world.loadScene(0);
    Recorder& r = recorder("a");
    Ref<Recorder> ref(&r);
    Ref<SceneObject> objRef(&r.object());
    world.step(0.016f);
    g_log.clear();
    world.destroy(r.object());
    EXPECT_FALSE(ref) << "a destroyed object counts as none at once";
    EXPECT_FALSE(objRef);
    EXPECT_TRUE(g_log.empty()) << "hooks run at the end of the frame";
    world.step(0.016f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.disable", "a.destroy"}));
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(world.findFirst<Recorder>(), nullptr);
}

TEST_F(WorldFixture, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    world.loadScene(0);
    world.createObject("t").addComponent<Thrower>();
    recorder("after");
    world.step(0.016f);
    EXPECT_EQ(Log::errorCount(), 1);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "after.update"), g_log.end());
}

TEST_F(WorldFixture, BackgroundLoadCompletesOnALaterFrameAndUnloadKeepsKeptObjects) {
    world.loadScene(0);
    auto& kept = world.createObject("kept");
    world.keepAcrossUnloads(kept);
    Ref<SceneObject> keptRef(&kept);
    onBuild = [this](World&, Scene& s) {
        if (s.buildIndex() == 1) recorder("levelThing");
    };
    auto op = world.loadSceneAsync(1);
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(world.loadedScenes().size(), 1u);
    world.step(0.016f);
    EXPECT_TRUE(op->isDone());
    ASSERT_EQ(world.loadedScenes().size(), 2u);
    EXPECT_EQ(world.loadedScenes()[1]->path(), "scenes/Level1.scene.json");
    Scene* level = world.sceneByBuildIndex(1);
    ASSERT_TRUE(level);
    EXPECT_TRUE(world.findFirst<Recorder>());
    Scene* boot = world.sceneByBuildIndex(0);
    std::vector<std::pair<Scene*, Scene*>> changes;
    world.activeSceneChanged.add(nullptr, HandlerKey{}, [&](Scene* a, Scene* b) { changes.push_back({a, b}); });
    world.setActiveScene(*level);
    EXPECT_EQ(changes, (std::vector<std::pair<Scene*, Scene*>>{{boot, level}}));

    world.unloadSceneAsync(*boot);
    world.step(0.016f);
    EXPECT_EQ(world.loadedScenes().size(), 1u);
    EXPECT_TRUE(keptRef) << "kept objects survive the unload of their scene";
    EXPECT_EQ(world.findObject("kept"), &kept);
}

TEST_F(WorldFixture, FindIncludesInactiveOnlyWhenAsked) {
    world.loadScene(0);
    Recorder& r = recorder("a");
    r.object().setActive(false);
    EXPECT_EQ(world.findFirst<Recorder>(), nullptr);
    EXPECT_EQ(world.findFirst<Recorder>(true), &r);
    EXPECT_EQ(world.findAll<Recorder>(true).size(), 1u);
}

// The world's per-type lists stay what a scan would give after every kind of change to its
// components: adds, deactivation, a pending and a done destroy, a move into the kept objects
// (which reorders them), a scene unload.
TEST_F(WorldFixture, PerTypeListsFollowEveryChangeOfTheComponents) {
    world.loadScene(0);
    auto inFrame = [this] {
        std::vector<Recorder*> out;
        for (Recorder* r : world.componentsOf<Recorder>())
            if (World::inFrame(*r)) out.push_back(r);
        return out;
    };
    // While a destroy is pending the whole list still holds the component (documented).
    auto matchesScan = [&](const char* after, bool destroyPending = false) {
        if (!destroyPending) {
            EXPECT_EQ(world.componentsOf<Recorder>(), scanned<Recorder>(world, true)) << after;
        }
        EXPECT_EQ(inFrame(), scanned<Recorder>(world, false)) << after;
        for (bool inactive : {false, true}) {
            std::vector<Recorder*> scan = scanned<Recorder>(world, inactive);
            EXPECT_EQ(world.findAll<Recorder>(inactive), scan) << after;
            EXPECT_EQ(world.findFirst<Recorder>(inactive), scan.empty() ? nullptr : scan.front()) << after;
        }
    };
    Recorder& a = recorder("a");
    Recorder& b = recorder("b");
    matchesScan("adds");
    recorder("c", 0, &a.transform());
    matchesScan("a child added");
    b.object().setActive(false);
    matchesScan("deactivation");
    b.object().setActive(true);
    world.destroy(b.object());
    matchesScan("a pending destroy", true);
    world.step(0.016f);
    matchesScan("the destroy done");
    world.keepAcrossUnloads(a.object());
    recorder("d");
    matchesScan("a move into the kept objects");
    world.unloadSceneAsync(*world.sceneByBuildIndex(0));
    world.step(0.016f);
    matchesScan("the unload");
    EXPECT_EQ(world.componentsOf<Recorder>().size(), 2u);  // a and its child c, kept
}

// The lists are kept piece by piece as components come and go; whatever the order of events
// they must hold what a scan would find, in the scan's order: a component added to an older
// object lands in the middle, kept objects come after every scene, a move to another scene
// reorders, an object whose destroy is pending takes no new member. A seeded run of random
// changes over a base type, a derived type and an interface that is not a component.
struct Marked {
    virtual ~Marked() = default;
};
struct ListBase : Component {};
struct ListLeaf : ListBase, Marked {};
struct ListOther : Component, Marked {};

TEST_F(WorldFixture, PerTypeListsKeptPieceByPieceMatchAScan) {
    world.setBuildList({"a", "b", "c"});
    world.loadScene(0);
    world.loadScene(1);
    // The lists exist from the start, so every change after this is applied piece by piece.
    ASSERT_TRUE(world.componentsOf<ListBase>().empty());
    ASSERT_TRUE(world.componentsOf<Marked>().empty());
    ASSERT_TRUE(world.componentsOf<ListOther>().empty());
    std::mt19937 rng(7);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    struct Held {
        SceneObject* o;
        std::weak_ptr<void> life;
    };
    std::vector<Held> held;  // objects made so far and not yet freed (some may be pending)
    auto some = [&]() -> SceneObject& { return *held[pick(held.size())].o; };
    auto addTo = [&](SceneObject& o) {
        switch (pick(3)) {
        case 0: o.addComponent<ListBase>(); break;
        case 1: o.addComponent<ListLeaf>(); break;
        default: o.addComponent<ListOther>(); break;
        }
    };
    auto check = [&](int round) {
        std::erase_if(held, [](const Held& h) { return h.life.expired(); });
        bool pending = false;  // a destroy asked for and not done yet (documented to stay listed)
        for (const Held& h : held) {
            pending |= h.o->isDestroyed();
            for (auto& c : h.o->components()) pending |= c->isDestroyed();
        }
        auto live = [](const auto& list) {
            std::remove_cvref_t<decltype(list)> out;
            for (auto* c : list)
                if (World::inFrame(*dynamic_cast<const Component*>(c))) out.push_back(c);
            return out;
        };
        EXPECT_EQ(live(world.componentsOf<ListBase>()), scanned<ListBase>(world, false)) << round;
        EXPECT_EQ(live(world.componentsOf<Marked>()), scanned<Marked>(world, false)) << round;
        EXPECT_EQ(live(world.componentsOf<ListOther>()), scanned<ListOther>(world, false)) << round;
        if (!pending) {
            EXPECT_EQ(world.componentsOf<ListBase>(), scanned<ListBase>(world, true)) << round;
            EXPECT_EQ(world.componentsOf<Marked>(), scanned<Marked>(world, true)) << round;
        }
        // findAll and findFirst read the lists: what they give must still be the scan's answer,
        // also while destroys are pending.
        for (bool inactive : {false, true}) {
            EXPECT_EQ(world.findAll<ListBase>(inactive), scanned<ListBase>(world, inactive)) << round;
            EXPECT_EQ(world.findAll<ListOther>(inactive), scanned<ListOther>(world, inactive)) << round;
            std::vector<ListBase*> scan = scanned<ListBase>(world, inactive);
            EXPECT_EQ(world.findFirst<ListBase>(inactive), scan.empty() ? nullptr : scan.front()) << round;
        }
    };
    size_t largest = 0;
    for (int round = 0; round < 500; ++round) {
        std::vector<Scene*> scenes = world.loadedScenes();
        switch (held.empty() ? 0 : pick(12)) {
        case 0:
        case 1:
        case 8:
        case 9: {  // a new object, in some scene or under some object
            Transform* parent = !held.empty() && pick(2) ? &some().transform() : nullptr;
            SceneObject& o = parent ? world.createObject("o", parent) : world.createObjectIn(*scenes[pick(scenes.size())], "o");
            addTo(o);
            held.push_back({&o, o.lifeToken()});
            break;
        }
        case 2:
        case 10: addTo(some()); break;  // one more on an older object (or on one whose destroy is pending)
        case 3: {
            SceneObject& o = some();
            if (!o.components().empty()) world.destroy(*o.components()[pick(o.components().size())]);
            break;
        }
        case 4: world.destroy(some()); break;  // with its children
        case 5: {  // under a parent in another scene: moves scenes
            SceneObject& o = some();
            SceneObject& p = some();
            if (!o.isDestroyed() && !p.isDestroyed()) o.transform().setParent(&p.transform());
            break;
        }
        case 6: {
            SceneObject& o = some();
            if (!o.isDestroyed()) world.keepAcrossUnloads(o);
            break;
        }
        case 7:
            if (scenes.size() > 1 && pick(2)) world.unloadSceneAsync(*scenes[pick(scenes.size())]);
            else world.loadSceneAsync(static_cast<int>(pick(3)));
            world.step(0.016f);
            world.step(0.016f);
            break;
        default: world.step(0.016f); break;
        }
        check(round);
        largest = std::max(largest, world.componentsOf<ListBase>().size());
    }
    EXPECT_GT(largest, 10u) << "the run never grew the lists";
}

// Teardown hooks that read a per-type list (a panel relaying out its canvas as it goes away)
// rebuild it while the torn-down objects still sit in their scene; the list must not keep
// them once they are freed. Under the sanitizers a kept one is a use after free on the next
// read.
struct ListReader : Component {
    std::vector<Recorder*>* seen = nullptr;
    void read() {
        for (Recorder* r : world().componentsOf<Recorder>())
            if (seen && World::inFrame(*r)) seen->push_back(r);
    }
    void onDisable() override { read(); }
    void onDestroy() override { read(); }
};

TEST_F(WorldFixture, PerTypeListsReadByTeardownHooksDropTheFreedComponents) {
    enum class Teardown { Object, Component, ObjectWithChild, SceneUnload };
    for (Teardown how : {Teardown::Object, Teardown::Component, Teardown::ObjectWithChild, Teardown::SceneUnload}) {
        SCOPED_TRACE(static_cast<int>(how));
        World w;
        w.setBuildList({"a", "b"});
        Scene* first = w.loadScene(0);
        Scene* second = w.loadScene(1);
        w.setActiveScene(*first);
        std::vector<Recorder*> seen;
        auto withReader = [&](const char* name, Transform* parent = nullptr) -> SceneObject& {
            SceneObject& o = w.createObject(name, parent);
            o.addComponent<Recorder>();
            o.addComponent<ListReader>().seen = &seen;
            return o;
        };
        SceneObject& gone = withReader("gone");
        withReader("child", &gone.transform());
        SceneObject& stays = w.createObjectIn(*second, "stays");
        Recorder& kept = stays.addComponent<Recorder>();
        w.step(0.016f);
        ASSERT_EQ(w.componentsOf<Recorder>().size(), 3u);
        switch (how) {
        case Teardown::Object: w.destroy(gone.transform().children()[0]->object()); break;
        case Teardown::Component: w.destroy(*gone.getComponent<Recorder>()); break;
        case Teardown::ObjectWithChild: w.destroy(gone); break;
        case Teardown::SceneUnload: w.unloadSceneAsync(*first); break;
        }
        w.step(0.016f);
        EXPECT_EQ(w.componentsOf<Recorder>(), w.findAll<Recorder>(true));
        size_t live = 0;
        for (Recorder* r : w.componentsOf<Recorder>()) live += World::inFrame(*r) ? 1 : 0;
        EXPECT_EQ(live, how == Teardown::Object || how == Teardown::Component ? 2u : 1u);
        // The readers torn down with the objects read the list mid-teardown.
        EXPECT_EQ(seen.empty(), how == Teardown::Component);
        EXPECT_EQ(w.componentsOf<Recorder>().back(), &kept);
    }
}

// Follows an event of a living object and, like a screen that never clears by hand, lets only
// its destructor take the handler off. Counts its handler calls and its frees.
struct Follower : Component {
    Event<>* ping = nullptr;
    int* heard = nullptr;
    int* freed = nullptr;
    Subscriptions following_;
    ~Follower() override { ++*freed; }
    void onStart() override { following_.add(*ping, this, &Follower::onPing); }
    void onPing() { ++*heard; }
};
// Its teardown hook hangs a new object below its own, which outlives it.
struct Hanger : Component {
    SceneObject* hung = nullptr;
    void onDestroy() override { hung = &world().createObject("hung", &transform()); }
};

// A torn-down object is gone from the world in the frame of its teardown, whenever its memory
// is given back: no list, finder, reference or event reaches it, an object hung below it stands
// alone, and every object is freed in the end, also when the world goes first. A level's worth
// of objects, so the unload takes the path for many components at once.
TEST_F(WorldFixture, TornDownObjectsAreUnreachableAtOnceAndAllFreed) {
    for (bool dropWorldAtOnce : {false, true}) {
        SCOPED_TRACE(dropWorldAtOnce);
        Event<> ping;
        int heard = 0, freed = 0;
        constexpr int kObjects = 300;
        std::vector<Ref<SceneObject>> refs;
        auto w = std::make_unique<World>();
        w->setBuildList({"menu", "level"});
        w->setActiveScene(*w->loadScene(0));
        Scene* level = w->loadScene(1);
        for (int i = 0; i < kObjects; ++i) {
            SceneObject& o = w->createObjectIn(*level, "f");
            Follower& f = o.addComponent<Follower>();
            f.ping = &ping;
            f.heard = &heard;
            f.freed = &freed;
            o.addComponent<Recorder>();
            refs.emplace_back(&o);
        }
        SceneObject& holder = w->createObject("holder");
        Hanger& hanger = holder.addComponent<Hanger>();
        w->step(0.016f);
        ASSERT_EQ(w->componentsOf<Follower>().size(), static_cast<size_t>(kObjects));
        ping.raise();
        ASSERT_EQ(heard, kObjects);

        w->unloadSceneAsync(*level);
        w->destroy(holder);
        w->step(0.016f);
        EXPECT_TRUE(w->componentsOf<Follower>().empty());
        EXPECT_TRUE(w->findAll<Recorder>(true).empty());
        EXPECT_EQ(w->findObject("f"), nullptr);
        EXPECT_TRUE(std::none_of(refs.begin(), refs.end(), [](const Ref<SceneObject>& r) { return bool(r); }));
        ping.raise();
        EXPECT_EQ(heard, kObjects) << "a torn-down follower heard the event";
        ASSERT_NE(hanger.hung, nullptr);
        SceneObject& hung = *hanger.hung;
        EXPECT_EQ(hung.transform().parent(), nullptr);
        EXPECT_EQ(w->findObject("hung"), &hung);

        if (!dropWorldAtOnce) {
            for (int frame = 0; frame < 60; ++frame) w->step(0.016f);
            EXPECT_EQ(freed, kObjects);
            // Under the sanitizers a read through a freed parent fails here.
            hung.transform().setLocalPosition({1, 2, 3});
            EXPECT_EQ(hung.transform().position(), Vec3(1, 2, 3));
            ping.raise();
            EXPECT_EQ(heard, kObjects);
        }
        w.reset();
        EXPECT_EQ(freed, kObjects);
    }
}

// A looked-up system is remembered per type, and forgotten when the systems change.
TEST(WorldSystems, LookupFollowsAddedAndRemovedSystems) {
    struct Base : System {};
    struct Derived : Base {};
    struct Other : System {};
    World w;
    Derived d;
    Other o;
    EXPECT_EQ(w.system<Base>(), nullptr);
    w.addSystem(&o);
    EXPECT_EQ(w.system<Base>(), nullptr);  // the earlier miss is not kept
    w.addSystem(&d);
    EXPECT_EQ(w.system<Base>(), &d);
    EXPECT_EQ(w.system<Derived>(), &d);
    EXPECT_EQ(w.system<Other>(), &o);
    w.removeSystem(&d);
    EXPECT_EQ(w.system<Base>(), nullptr);
    EXPECT_EQ(w.system<Other>(), &o);
}

TEST_F(WorldFixture, UnknownBuildIndexIsLoggedNotFatal) {
    EXPECT_EQ(world.loadSceneAsync(7), nullptr);
    EXPECT_EQ(Log::errorCount(), 1);
}

TEST(Transform, HierarchyAndPoses) {
    World world;
    auto& a = world.createObject("a");
    auto& b = world.createObject("b");
    a.transform().setPosition({10, 0, 0});
    a.transform().setEulerAngles({0, 90, 0});
    a.transform().setLocalScale({2, 2, 2});
    b.transform().setPosition({10, 0, 5});

    b.transform().setParent(&a.transform(), true);
    Vec3 wp = b.transform().position();
    EXPECT_NEAR(wp.x, 10, 1e-4);
    EXPECT_NEAR(wp.z, 5, 1e-4);
    EXPECT_NEAR(b.transform().localScale().x, 0.5f, 1e-5);
    // Local (0,0,5)/2 rotated by -90 about Y: the child sits on the parent's -X axis.
    EXPECT_NEAR(b.transform().localPosition().x, -2.5f, 1e-4);

    auto& c = world.createObject("c");
    c.transform().setLocalPosition({1, 0, 0});
    c.transform().setParent(&a.transform(), false);
    EXPECT_EQ(c.transform().localPosition(), Vec3(1, 0, 0));
    EXPECT_NEAR(c.transform().position().z, -2, 1e-4);  // rotated and scaled by the parent

    EXPECT_EQ(b.transform().siblingIndex(), 0);
    c.transform().setSiblingIndex(0);
    EXPECT_EQ(c.transform().siblingIndex(), 0);
    EXPECT_EQ(a.transform().find("b"), &b.transform());

    Vec3 e = a.transform().eulerAngles();
    EXPECT_NEAR(e.y, 90, 1e-3);
    a.transform().setLocalEulerAngles({30, 45, 60});
    Vec3 back = a.transform().localEulerAngles();
    EXPECT_NEAR(back.x, 30, 1e-3);
    EXPECT_NEAR(back.y, 45, 1e-3);
    EXPECT_NEAR(back.z, 60, 1e-3);
}

TEST(Transform, InactiveParentMakesChildInactiveInTree) {
    World world;
    auto& p = world.createObject("p");
    auto& c = world.createObject("c", &p.transform());
    p.setActive(false);
    EXPECT_TRUE(c.ownActive());
    EXPECT_FALSE(c.activeInTree());
}

} // namespace

namespace {

// Every slot of one frame, as seen by a system, a component and its routines.
struct SlotSystem : System {
    std::vector<std::string>* log;
    explicit SlotSystem(std::vector<std::string>* l) : log(l) {}
    void pollInput(World&) override { log->push_back("input"); }
    void fixedStep(World&, float) override { log->push_back("physics"); }
    void tweenStep(World&, float) override { log->push_back("tweens"); }
    void render(World&) override { log->push_back("render"); }
    void endOfFrame(World&) override { log->push_back("end"); }
};

struct SlotComponent : Component {
    std::vector<std::string>* log = nullptr;
    AsyncOperationPtr op;
    void onStart() override { log->push_back("start"); }
    void onFixedStep() override { log->push_back("fixed"); }
    void onUpdate() override { log->push_back("update"); }
    void onLateFrame() override { log->push_back("late"); }
    void onDestroy() override { log->push_back("destroy"); }
    Routine nextFrame() { co_await NextFrame{}; log->push_back("routine-frame"); }
    Routine endOfFrame() { co_await EndOfFrame{}; log->push_back("routine-end"); }
    Routine operation() { co_await WaitOperation{op}; log->push_back("routine-load"); }
};

TEST(FrameOrder, OneFrameVisitsEverySlotInTheDocumentedOrder) {
    std::vector<std::string> log;
    World world;
    world.setBuildList({"a", "b"});
    world.setSceneBuilder([&](World&, Scene& s) {
        log.push_back("load-" + s.path());
        return true;
    });
    world.loadScene(0);
    SlotSystem sys(&log);
    world.addSystem(&sys);
    auto& c = world.createObject("c").addComponent<SlotComponent>();
    c.log = &log;
    c.op = world.loadSceneAsync(1);
    c.startRoutine(c.nextFrame());
    c.startRoutine(c.endOfFrame());
    c.startRoutine(c.operation());
    world.destroy(c.object());
    log.clear();
    // Destroyed during the frame it was made: it never starts; use a fresh one for the frame.
    auto& d = world.createObject("d").addComponent<SlotComponent>();
    d.log = &log;
    d.op = c.op;
    d.startRoutine(d.nextFrame());
    d.startRoutine(d.endOfFrame());
    d.startRoutine(d.operation());
    world.step(0.02f);
    world.step(0.0f);  // nothing due: no fixed step
    world.step(0.02f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "fixed"), 1) << "started components get fixed steps";
    log.resize(log.size() - 8);  // the third frame
    // Fixed hooks run for started components only, so a new one misses the first fixed step.
    // The object destroyed before the frame stopped its routines at once and goes at the end.
    std::vector<std::string> expected = {
        "input", "physics", "start", "update", "routine-frame", "load-b", "routine-load",
        "tweens", "late", "render", "routine-end", "end", "destroy",
        "input", "update", "tweens", "late", "render", "end"};
    EXPECT_EQ(log, expected);
}

} // namespace
