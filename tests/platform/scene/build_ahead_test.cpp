// A scene built ahead of its load, in slices between frames, loads into exactly the world a
// plain build in the load frame gives (ids, order, fields, references, hooks, problems), while
// the frames before see nothing of it; and a build ahead that can no longer be trusted, or
// cannot be made ahead, gives way to a plain one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/reflect/registry.h"
#include "platform/scene/assets.h"
#include "platform/scene/data_reader.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"

using namespace engine;

namespace {

// What the hooks and setters of the test's components did, in order.
std::vector<std::string>* g_log = nullptr;
void note(const std::string& what) {
    if (g_log) g_log->push_back(what);
}

class Crate : public Asset {
    ENGINE_REFLECT(Crate)
public:
    int size = 0;
};
void Crate::reflect(TypeBuilder<Crate>& t) { t.field("size", &Crate::size); }

class Probe : public Component {
    ENGINE_REFLECT(Probe)
public:
    int n = 0;
    std::string label;
    Ref<SceneObject> other;
    Ref<Probe> peer;
    AssetRef<Crate> crate;
    void onCreate() override { note("create " + object().path() + (peer ? " peer " + peer->object().name() : "")); }
    void onEnable() override { note("enable " + object().path()); }
    void onStart() override { note("start " + object().path()); }
};
void Probe::reflect(TypeBuilder<Probe>& t) {
    t.field("n", &Probe::n);
    t.field("label", &Probe::label);
    t.field("other", &Probe::other);
    t.field("peer", &Probe::peer);
    t.field("crate", &Probe::crate);
}

// A property: setting it runs code.
class Knob : public Component {
    ENGINE_REFLECT(Knob)
public:
    int level() const { return level_; }
    void setLevel(int v) {
        level_ = v;
        note("set level " + std::to_string(v) + " on " + object().path());
    }

private:
    int level_ = 0;
};
void Knob::reflect(TypeBuilder<Knob>& t) { t.property("level", &Knob::level, &Knob::setLevel); }

constexpr const char* kLevel = "scenes/Level.scene.json";

// Roots and children, an inactive branch, a disabled component, references forwards and
// backwards, a template instance with a field overwritten, a data asset.
constexpr const char* kLevelText = R"({"objects": [
  {"name": "First", "position": [1, 2, 3], "components": [
     {"type": "Probe", "fields": {"n": 1, "label": "first", "other": "Last", "peer": "Middle/Child"}}]},
  {"name": "Middle", "tag": "Player", "children": [
     {"name": "Child", "components": [{"type": "Probe", "fields": {"n": 2, "crate": "data/crate.asset.json"}},
                                      {"type": "Probe", "enabled": false, "fields": {"n": 3}}]},
     {"name": "Asleep", "active": false, "children": [
        {"name": "Deep", "components": [{"type": "Probe", "fields": {"peer": "First"}}]}]}]},
  {"template": "templates/Box.template.json", "name": "BoxA", "position": [0, 1, 0]},
  {"template": "templates/Box.template.json", "name": "BoxB",
   "components": [{"type": "Probe", "fields": {"label": "overwritten", "other": "First"}}]},
  {"name": "Last", "components": [{"type": "Probe", "fields": {"n": 9, "peer": "BoxB"}}]}
]})";
constexpr const char* kBoxText = R"({"root": {"name": "Box", "components": [
  {"type": "Probe", "fields": {"label": "box", "other": "Lid"}}], "children": [{"name": "Lid"}]}})";

struct BuildAheadFixture : ::testing::Test {
    std::filesystem::path dir;
    std::vector<std::string> log;
    void SetUp() override {
        Registry::instance().add<Crate>();
        Registry::instance().add<Probe>();
        Registry::instance().add<Knob>();
        char tmpl[] = "/tmp/zoraz_build_ahead_XXXXXX";
        dir = mkdtemp(tmpl);
        Storage::setDataFolder(dir.string());
        Assets::clear();
        write("build.json", R"({"scenes": ["scenes/Boot.scene.json", "scenes/Level.scene.json"]})");
        write("scenes/Boot.scene.json", R"({"objects": [{"name": "Keeper", "components": [{"type": "Probe"}]}]})");
        write(kLevel, kLevelText);
        write("templates/Box.template.json", kBoxText);
        write("data/crate.asset.json", R"({"type": "Crate", "name": "Crate", "fields": {"size": 4}})");
        g_log = &log;
    }
    void TearDown() override {
        g_log = nullptr;
        Assets::clear();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
};

// Every object of the scene in order, with what the world gave it and its components' fields.
std::string dump(const Scene& s) {
    std::string out;
    for (const auto& o : s.objects()) {
        const Vec3 p = o->transform().localPosition();
        out += std::to_string(o->id()) + " " + o->path() + " tag " + o->tag() + (o->ownActive() ? "" : " off") +
               (o->activeInTree() ? "" : " asleep") + " at " + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
               std::to_string(p.z) + "\n";
        for (const auto& c : o->components()) {
            const TypeInfo* t = Registry::instance().typeOf(*c);
            out += "  " + std::string(c->typeName()) + (c->enabled() ? "" : " disabled") + " " +
                   (t ? recordToJson(*t, Registry::self(c.get()), false) : "?") + "\n";
            if (auto* probe = dynamic_cast<Probe*>(c.get()); probe && probe->crate)
                out += "  crate of size " + std::to_string(probe->crate->size) + "\n";
        }
    }
    return out;
}

// How building the level ahead is used in a run.
enum class Ahead { No, InSlices, AtOnce };

struct Outcome {
    std::string timeline;  // what the running world showed before the load, step by step
    std::string level;     // dump() of the loaded level
    std::vector<std::string> hooks;
    std::string problems;  // errors logged by the load
};

// Boots a world on the data folder, reads (and builds) the level ahead or not, lives a few
// frames that make and destroy objects of their own, then loads the level. `between` runs
// after the build ahead and before the load.
Outcome play(Ahead ahead, std::vector<std::string>& log, const std::function<void()>& between = {}) {
    Outcome r;
    log.clear();
    World world;
    EXPECT_TRUE(installSceneData(world));
    EXPECT_NE(world.loadScene(0), nullptr);
    if (ahead != Ahead::No) {
        readSceneAhead(kLevel);
        finishReadsAhead();
    }
    if (ahead == Ahead::AtOnce) finishBuildsAhead(world);
    auto look = [&](const char* when) {
        r.timeline += std::string(when) + ": version " + std::to_string(world.structureVersion()) + ", probes " +
                      std::to_string(world.findAll<Probe>(true).size()) + ", objects " +
                      std::to_string(world.sceneByBuildIndex(0)->objects().size()) + "\n";
    };
    for (int i = 0; i < 3; ++i) {
        if (ahead == Ahead::InSlices) buildAhead(world, 0);  // one of the level's top objects each
        look("slice");
        SceneObject& made = world.createObject("Made" + std::to_string(i));
        made.addComponent<Probe>();
        if (i == 1) world.destroy(made);
        world.step(1.0f / 60);
        look("frame");
    }
    if (between) between();
    r.hooks = log;
    log.clear();
    std::vector<Log::Captured> captured;
    Log::captureOnThisThread(&captured);
    world.loadSceneAsync(1);
    world.step(1.0f / 60);
    world.step(1.0f / 60);
    Log::captureOnThisThread(nullptr);
    for (const Log::Captured& m : captured)
        if (m.level == LogLevel::Error) r.problems += m.msg + "\n";
    if (Scene* s = world.sceneByBuildIndex(1)) r.level = dump(*s);
    // The objects made after the load take the ids that follow the level's.
    r.level += "next id " + std::to_string(world.createObject("After").id()) + "\n";
    r.hooks.push_back("-- load --");
    r.hooks.insert(r.hooks.end(), log.begin(), log.end());
    return r;
}

TEST_F(BuildAheadFixture, ALevelBuiltAheadLoadsAsABuildInTheLoadFrame) {
    const Outcome plain = play(Ahead::No, log);
    ASSERT_NE(plain.level.find("Middle/Asleep/Deep"), std::string::npos) << plain.level;
    EXPECT_NE(plain.level.find("crate of size 4"), std::string::npos) << plain.level;
    EXPECT_NE(plain.level.find("\"label\":\"overwritten\""), std::string::npos) << plain.level;
    EXPECT_EQ(plain.problems, "");
    for (Ahead ahead : {Ahead::InSlices, Ahead::AtOnce}) {
        SCOPED_TRACE(ahead == Ahead::InSlices ? "in slices" : "at once");
        const Outcome r = play(ahead, log);
        EXPECT_EQ(r.timeline, plain.timeline);
        EXPECT_EQ(r.level, plain.level);
        EXPECT_EQ(r.hooks, plain.hooks);
        EXPECT_EQ(r.problems, plain.problems);
    }
}

// Each case changes something after the level was built ahead, or names what cannot be built
// ahead: the load must give what a plain build of the files as they are then gives.
TEST_F(BuildAheadFixture, WhatCannotBeTrustedOrMadeAheadIsBuiltAtLoad) {
    const std::string withKnob = std::string(kLevelText).insert(std::string(kLevelText).rfind(']'),
        R"(, {"name": "Dial", "components": [{"type": "Knob", "fields": {"level": 3}}]})");
    const struct Case {
        const char* name;
        std::string level;                       // the level file's text at first
        std::function<void(BuildAheadFixture&)> change;  // after the build ahead (may be empty)
        const char* expect;                      // in the loaded level or its problems
    } cases[] = {
        {"the level file changed", kLevelText,
         [](BuildAheadFixture& f) { f.write(kLevel, R"({"objects": [{"name": "Rewritten"}]})"); }, "Rewritten"},
        {"a template forgotten", kLevelText,
         [](BuildAheadFixture& f) {
             f.write("templates/Box.template.json", R"({"root": {"name": "NewBox"}})");
             forgetTemplate("templates/Box.template.json");
         },
         "BoxB tag"},
        {"the assets cleared", kLevelText, [](BuildAheadFixture&) { Assets::clear(); }, "crate of size 4"},
        {"a property named", withKnob, {}, "set level 3 on Dial"},
        {"a bad asset under a property", withKnob, {}, "has no field 'bogus'"},
        {"a file that does not parse", R"({"objects": [)", {}, "Level.scene.json: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(kLevel, c.level);
        write("templates/Box.template.json", kBoxText);
        forgetTemplate("templates/Box.template.json");
        const bool badAsset = std::string(c.name) == "a bad asset under a property";
        write("data/crate.asset.json", std::string(R"({"type": "Crate", "name": "Crate", "fields": {"size": 4)") +
                                           (badAsset ? R"(, "bogus": 1)" : "") + "}}");
        Assets::clear();
        const Outcome ahead = play(Ahead::AtOnce, log, [&] {
            // Nothing of a build ahead that was given up has run.
            for (const std::string& h : log) EXPECT_EQ(h.find("set level"), std::string::npos) << h;
            if (c.change) c.change(*this);
        });
        // The plain run reads the files as the changes left them.
        forgetTemplate("templates/Box.template.json");
        Assets::clear();
        const Outcome plain = play(Ahead::No, log);
        EXPECT_EQ(ahead.level, plain.level);
        EXPECT_EQ(ahead.hooks, plain.hooks);
        EXPECT_EQ(ahead.problems, plain.problems);
        std::string seen = plain.level + plain.problems;
        for (const std::string& h : plain.hooks) seen += h + "\n";
        EXPECT_NE(seen.find(c.expect), std::string::npos) << seen;
    }
}

// A build ahead thrown away (its file changed) loaded the level's data assets first: their
// problems are still reported, once, though the build that replaces it no longer names them.
TEST_F(BuildAheadFixture, AThrownAwayBuildStillReportsItsAssetsProblems) {
    write("data/crate.asset.json", R"({"type": "Crate", "name": "Crate", "fields": {"size": 4, "bogus": 1}})");
    Assets::clear();
    const Outcome r = play(Ahead::AtOnce, log, [&] { write(kLevel, R"({"objects": [{"name": "Rewritten"}]})"); });
    EXPECT_NE(r.level.find("Rewritten"), std::string::npos) << r.level;
    const std::string problem = "has no field 'bogus'";
    const size_t first = r.problems.find(problem);
    EXPECT_NE(first, std::string::npos) << r.problems;
    EXPECT_EQ(r.problems.find(problem, first + 1), std::string::npos) << r.problems;
}

} // namespace
