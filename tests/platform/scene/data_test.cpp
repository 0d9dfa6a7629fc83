// Reflected values through JSON: every field type round-trips; scene files, templates and
// references; the overwrite reader changes nothing on bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/core/world.h"
#include "platform/json/json.h"
#include "platform/reflect/registry.h"
#include "platform/scene/assets.h"
#include "platform/scene/data_reader.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"

using namespace engine;

namespace {

// Checks how reflected C++ values travel to and from JSON, and how scene, template and asset files
// become live objects. The small types declare their fields in reflect(), and DataFixture
// registers the ones that must be found by name and points Storage at a fresh temporary folder. A
// test then writes JSON files into that folder, loads them through a World, and inspects the
// objects that come out; the round-trip and overwrite tests skip the files and work on text
// directly. The registry, the data folder and the asset cache are shared by the whole process, so
// SetUp and TearDown clear the cache around each test.
enum class Mood { Calm = 0, Angry = 5 };

// A plain record used as a list element and as a nested field of Kitchen. SetUp does not register
// it, so it is reached through Kitchen's fields alone. The defaulted comparison is what lets a
// whole list of records be checked with one EXPECT_EQ.
struct Inner {
    ENGINE_REFLECT(Inner)
public:
    int a = 0;
    std::string s;
    bool operator==(const Inner&) const = default;
};
void Inner::reflect(TypeBuilder<Inner>& t) {
    t.field("a", &Inner::a);
    t.field("s", &Inner::s);
}

// The component that references point at and that calls by name reach. hits counts the calls that
// really arrived, so a call that reports success without running is noticed.
class Target : public Component {
    ENGINE_REFLECT(Target)
public:
    int hits = 0;
    void Hit() { ++hits; }
    // The cast drops the fraction of y, so 2 and 3.0 give 5, and 2 and 3.9 would give 5 as well.
    int Add(int x, float y) { return x + static_cast<int>(y); }
};
void Target::reflect(TypeBuilder<Target>& t) {
    t.field("hits", &Target::hits);
    t.method("Hit", &Target::Hit);
    t.method("Add", &Target::Add);
}

// Holds one field for each kind of value the JSON code is tested with: numbers, text, enum,
// vectors, lists, maps keyed by string, int and enum, and a record. Being an Asset, it can also be
// loaded from a file whose "type" is "Kitchen".
class Kitchen : public Asset {
    ENGINE_REFLECT(Kitchen)
public:
    bool b = false;
    int32_t i = 0;
    int64_t l = 0;
    float f = 0;
    double d = 0;
    std::string s;
    Mood e = Mood::Calm;
    Vec2 v2{0, 0};
    Vec3 v3{0, 0, 0};
    Vec4 v4{0, 0, 0, 0};
    // glm's constructor takes w first, so this is the identity rotation.
    Quat q{1, 0, 0, 0};
    Color c;
    std::vector<int> li;
    std::vector<bool> lb;
    std::vector<Inner> lr;
    std::map<std::string, int> ms;
    std::map<int, std::string> mi;
    std::map<Mood, float> me;
    Inner rec;
};
// The strings are the keys used in the JSON text, so renaming one here changes what files must
// say. A new member needs a line here before the round-trip test covers it.
void Kitchen::reflect(TypeBuilder<Kitchen>& t) {
    t.field("b", &Kitchen::b);
    t.field("i", &Kitchen::i);
    t.field("l", &Kitchen::l);
    t.field("f", &Kitchen::f);
    t.field("d", &Kitchen::d);
    t.field("s", &Kitchen::s);
    t.field("e", &Kitchen::e);
    t.field("v2", &Kitchen::v2);
    t.field("v3", &Kitchen::v3);
    t.field("v4", &Kitchen::v4);
    t.field("q", &Kitchen::q);
    t.field("c", &Kitchen::c);
    t.field("li", &Kitchen::li);
    t.field("lb", &Kitchen::lb);
    t.field("lr", &Kitchen::lr);
    t.field("ms", &Kitchen::ms);
    t.field("mi", &Kitchen::mi);
    t.field("me", &Kitchen::me);
    t.field("rec", &Kitchen::rec);
}

// Carries each kind of reference under test: to an object, to a component, to a shared asset and
// to a template. All of them start out empty and are filled from data.
class Holder : public Component {
    ENGINE_REFLECT(Holder)
public:
    Ref<SceneObject> obj;
    Ref<Target> target;
    AssetRef<Kitchen> kitchen;
    TemplateRef spawnable;
    int created = 0;
    // Tells three outcomes apart: 1 when target was already set as the hook ran, -1 when it was
    // not, and 0 when the hook never ran.
    void onCreate() override { created = target ? 1 : -1; }
};
// created is left out on purpose of the data: it is not a reflected field, so its value can come
// only from onCreate().
void Holder::reflect(TypeBuilder<Holder>& t) {
    t.field("obj", &Holder::obj);
    t.field("target", &Holder::target);
    t.field("kitchen", &Holder::kitchen);
    t.field("spawnable", &Holder::spawnable);
}

// Reads a file straight from the disk when it wakes, past the storage layer (which would wait
// for a queued save itself).
class DiskReader : public Component {
    ENGINE_REFLECT(DiskReader)
public:
    std::string file;
    // The marker keeps "never woke" apart from "woke and found nothing", since a missing or empty
    // file leaves an empty string here.
    std::string seen = "<not woken>";
    void onCreate() override {
        std::ifstream in(file, std::ios::binary);
        seen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};
void DiskReader::reflect(TypeBuilder<DiskReader>& t) { t.field("file", &DiskReader::file); }

struct DataFixture : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        // The names and numbers repeat those of the enum and must be kept equal to it by hand.
        // Angry is 5 rather than 1, so a position in the list cannot pass for the value.
        Registry::instance().addEnum<Mood>("Mood", {{"Calm", 0}, {"Angry", 5}});
        Registry::instance().add<Kitchen>();
        Registry::instance().add<Target>();
        Registry::instance().add<Holder>();
        Registry::instance().add<DiskReader>();
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char tmpl[] = "/tmp/zoraz_data_XXXXXX";
        dir = mkdtemp(tmpl);
        Storage::setDataFolder(dir.string());
        // Drops assets an earlier test may have left in the cache before this test loads its own.
        Assets::clear();
    }
    void TearDown() override {
        Assets::clear();
        std::filesystem::remove_all(dir);
    }
    // Creates missing parent folders first, because ofstream does not. The temporary stream closes
    // at the end of the statement, so the text is in the file before the next line of a test reads
    // it.
    void write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
};

// Writes a filled Kitchen to text, reads that text into a fresh one, then compares both the text
// written again and single fields. The text alone is not enough: a value rounded on the way out
// would give the same text twice.
TEST_F(DataFixture, EveryFieldTypeRoundTrips) {
    Kitchen k;
    k.b = true;
    // The smallest int32_t. It is formed by subtraction because 2147483648 does not fit an int, so
    // negating it would not be an int expression.
    k.i = -2147483647 - 1;
    k.l = 9007199254740993LL;  // not representable as a double
    k.f = 0.1f;
    k.d = 1e-300;
    // Mixes characters JSON must escape (quote, backslash, tab and the control character 1) with
    // one outside ASCII that takes more than one byte in UTF-8.
    k.s = "quote\" back\\ tab\t \x01 é";
    k.e = Mood::Angry;
    k.v2 = {1.5f, -2};
    k.v3 = {1, 2, 3};
    k.v4 = {4, 5, 6, 7};
    k.q = glm::normalize(Quat(0.5f, 0.5f, 0.5f, 0.5f));
    k.c = {0.25f, 0.5f, 0.75f, 1};
    k.li = {1, 2, 3};
    k.lb = {true, false, true};
    k.lr = {{1, "x"}, {2, "y"}};
    k.ms = {{"b", 2}, {"a", 1}};
    k.mi = {{3, "three"}, {-1, "minus"}};
    k.me = {{Mood::Angry, 2.5f}};
    k.rec = {7, "seven"};
    const TypeInfo& t = *Registry::instance().find<Kitchen>();
    std::string text = recordToJson(t, &k, false);

    Kitchen back;
    // The reader collects problems in its own list rather than returning them, so the list has to
    // be checked after readFields().
    DataReader r;
    const std::vector<DataProblem>& problems = r.problems;
    auto parsed = parseJson(text);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    readFields(t, &back, parsed.value, r);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0].text());
    // This comparison is what covers the fields without a check of their own below, such as b, i,
    // the vectors, the colour, li, ms and rec.
    EXPECT_EQ(recordToJson(t, &back, false), text);
    // A reader that passed through a double would give 9007199254740992 here, one less than was
    // written.
    EXPECT_EQ(back.l, k.l);
    EXPECT_EQ(back.f, k.f);
    EXPECT_EQ(back.d, k.d);
    EXPECT_EQ(back.s, k.s);
    EXPECT_EQ(back.e, Mood::Angry);
    EXPECT_EQ(back.q, k.q);
    EXPECT_EQ(back.lb, k.lb);
    EXPECT_EQ(back.lr, k.lr);
    EXPECT_EQ(back.mi, k.mi);
    EXPECT_EQ(back.me, k.me);
    EXPECT_NE(text.find("\"e\":\"Angry\""), std::string::npos) << "enums are written by name";
}

// The first half checks what a successful overwrite touches; the second half checks that a refused
// one touches nothing.
TEST_F(DataFixture, OverwriteReaderKeepsUnnamedIgnoresUnknownSkipsMapsAndIsAllOrNothing) {
    const TypeInfo& t = *Registry::instance().find<Kitchen>();
    Kitchen k;
    k.i = 5;
    k.s = "keep";
    k.ms = {{"stay", 1}};
    Result<void> read = overwriteFromJson(t, &k, R"({"i": 9, "gone": 1, "ms": {"x": 2}})");
    EXPECT_TRUE(read) << (read ? "" : read.problem().text());
    EXPECT_EQ(k.i, 9);
    EXPECT_EQ(k.s, "keep");
    // A map in the text is neither merged nor swapped in: {"x": 2} leaves {"stay": 1} as it was,
    // and the read still succeeds.
    EXPECT_EQ(k.ms, (std::map<std::string, int>{{"stay", 1}}));

    struct Bad { const char* text; };
    // In the first case "i" is good and comes before the bad "s", so a reader that stored fields
    // as it went would leave i at 1. The others are cut-off text, a root that is not an object, a
    // number too large for int32_t, an unknown enum name, and a list whose second element is bad.
    for (Bad b : {Bad{R"({"i": 1, "s": 5})"}, Bad{R"({"i":)"}, Bad{"[1,2]"}, Bad{R"({"i": 1e20})"},
                  Bad{R"({"e": "Sleepy"})"}, Bad{R"({"li": [1, "x"]})"}}) {
        // A fresh object for each case, so damage done by one text cannot hide or cause a failure
        // in the next.
        Kitchen before;
        before.i = 42;
        before.s = "same";
        before.li = {7};
        Result<void> refused = overwriteFromJson(t, &before, b.text);
        ASSERT_FALSE(refused) << b.text;
        EXPECT_FALSE(refused.problem().text().empty());
        EXPECT_EQ(before.i, 42) << b.text;
        EXPECT_EQ(before.s, "same") << b.text;
        EXPECT_EQ(before.li, std::vector<int>{7}) << b.text;
    }
}

// Loads a scene holding all four kinds of reference, then spawns the template one of them names,
// and checks that both ways of building set references before onCreate() runs.
TEST_F(DataFixture, SceneReferencesAndTemplatesResolveBeforeCreation) {
    write("assets/k.asset.json", R"({"type": "Kitchen", "fields": {"i": 3}})");
    // Inside a template, "." is the root of the instance and "Inner" is a path below that root.
    write("templates/thing.json",
          R"({"root": {"name": "Thing", "components": [{"type": "Holder", "fields": {"obj": ".", "target": "Inner"}}],
                       "children": [{"name": "Inner", "components": [{"type": "Target"}]}]}})");
    write("build.json", R"({"scenes": ["scenes/Main.scene.json"]})");
    // Holder is listed before Box, so its references name objects further down the file and cannot
    // be resolved while the first object is being read. The target is given here as an object plus
    // a component name; the template uses the shorter form with just a path.
    write("scenes/Main.scene.json", R"({"objects": [
        {"name": "Holder", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Holder", "fields": {"obj": "Box/Lid", "target": {"object": "Box", "component": "Target"},
                                                         "kitchen": "assets/k.asset.json", "spawnable": "templates/thing.json"}}]},
        {"name": "Box", "components": [{"type": "Target"}], "children": [{"name": "Lid"}]}]})");
    World world;
    ASSERT_TRUE(installSceneData(world));
    Scene* s = world.loadScene(0);
    ASSERT_TRUE(s);
    Holder* h = world.findFirst<Holder>();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->created, 1) << "references are set before the creation hook runs";
    EXPECT_EQ(h->transform().position(), Vec3(1, 2, 3));
    ASSERT_TRUE(h->obj);
    EXPECT_EQ(h->obj->path(), "Box/Lid");
    EXPECT_EQ(h->target->object().name(), "Box");
    ASSERT_TRUE(h->kitchen);
    EXPECT_EQ(h->kitchen->i, 3);
    // The asset file gives no name, so the name comes from the file: "assets/k.asset.json" becomes
    // "k".
    EXPECT_EQ(h->kitchen->assetName, "k");
    EXPECT_EQ(Assets::load("assets/k.asset.json").valueOr(nullptr), h->kitchen.get()) << "assets are shared, loaded once";

    SceneObject* spawned = spawnTemplate(world, h->spawnable, &h->transform());
    ASSERT_TRUE(spawned);
    // Despite the variable's name, this is the Holder on the root of the spawned instance, not
    // something on its child "Inner".
    auto* inner = spawned->getComponent<Holder>();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->obj.get(), spawned);
    EXPECT_EQ(inner->target->object().name(), "Inner");
    EXPECT_EQ(inner->created, 1);
    EXPECT_EQ(spawned->transform().parent(), &h->transform());
    EXPECT_EQ(spawned->scene(), s);
}

// A scene naming the same data assets many times (inside template instances too): each field
// gets the asset its path names, and a path that cannot be loaded is reported at every place.
TEST_F(DataFixture, AssetsNamedManyTimesInABuildAreEachTheOnesNamed) {
    write("assets/k.asset.json", R"({"type": "Kitchen", "fields": {"i": 3}})");
    write("assets/k2.asset.json", R"({"type": "Kitchen", "fields": {"i": 7}})");
    write("templates/cook.json",
          R"({"root": {"name": "Cook", "components": [{"type": "Holder", "fields": {"kitchen": "assets/k2.asset.json"}}]}})");
    write("scenes/Many.scene.json", R"({"objects": [
        {"name": "A", "components": [{"type": "Holder", "fields": {"kitchen": "assets/k.asset.json"}}]},
        {"name": "B", "components": [{"type": "Holder", "fields": {"kitchen": "assets/k2.asset.json"}}]},
        {"template": "templates/cook.json", "name": "C"},
        {"name": "D", "components": [{"type": "Holder", "fields": {"kitchen": "assets/k.asset.json"}}]},
        {"name": "E", "components": [{"type": "Holder", "fields": {"kitchen": "assets/none.asset.json"}}]},
        {"name": "F", "components": [{"type": "Holder", "fields": {"kitchen": "assets/none.asset.json"}}]}]})");
    World world;
    // The build list and the builder are set by hand here, instead of through installSceneData(),
    // so that the problems of the build can be captured.
    world.setBuildList({"scenes/Many.scene.json"});
    std::vector<std::string> problems;
    world.setSceneBuilder([&problems](World& w, Scene& sc) {
        for (const Problem& p : buildSceneChecked(w, sc)) problems.push_back(p.path + ": " + p.reason);
        // Returns true although E and F raise problems, because the test goes on to inspect the
        // scene that was built.
        return true;
    });
    Scene* s = world.loadScene(0);
    ASSERT_TRUE(s);
    std::map<std::string, int> kitchenOf;  // by object name; 0: none
    for (const auto& o : s->objects())
        if (Holder* h = o->getComponent<Holder>()) kitchenOf[o->name()] = h->kitchen ? h->kitchen->i : 0;
    // C gets its 7 through the template. E and F name a file that does not exist, so their
    // references stay empty and count as 0.
    EXPECT_EQ(kitchenOf, (std::map<std::string, int>{{"A", 3}, {"B", 7}, {"C", 7}, {"D", 3}, {"E", 0}, {"F", 0}}));
    ASSERT_EQ(problems.size(), 2u);
    // E and F are objects 4 and 5, hence i + 4. rfind with position 0 can match only at the start,
    // so a result of 0 means the problem begins with this text.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(problems[i].rfind("objects[" + std::to_string(i + 4) + "].components[0].fields.kitchen: asset "
                                    "'assets/none.asset.json': file not found", 0), 0u) << problems[i];
}

// The objects of a scene are built while the saves queued before its load finish, but none of
// its components wakes before they are on disk: a level never starts before the last one's
// saves are durable.
TEST_F(DataFixture, SavesQueuedBeforeASceneLoadAreOnDiskBeforeItsComponentsWake) {
    // The full path is needed because DiskReader opens the file itself and does not go through the
    // data folder.
    const std::string saved = (dir / "saves" / "Model.save").string();
    std::filesystem::create_directories(dir / "saves");
    write("build.json", R"({"scenes": ["scenes/Main.scene.json"]})");
    write("scenes/Main.scene.json",
          R"({"objects": [{"name": "Reader", "components": [{"type": "DiskReader", "fields": {"file": ")" + saved +
              R"("}}]}]})");
    World world;
    ASSERT_TRUE(installSceneData(world));
    Storage::setBackgroundWrites(true);
    // Large enough that the writer is still at it when the load starts.
    std::string content(8 << 20, 'x');
    // The ending marks a complete file: 8388608 bytes of x plus these 13 make 8388621, so a write
    // cut short shows in the size and in the content.
    content += "the last save";
    // Two saves to the same path are queued, so the component must see the later one, not merely
    // some finished save.
    ASSERT_TRUE(Storage::writeFileLater(saved, "an older save"));
    ASSERT_TRUE(Storage::writeFileLater(saved, content));
    ASSERT_TRUE(world.loadScene(0));
    DiskReader* r = world.findFirst<DiskReader>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->seen.size(), content.size());
    // Compared with == inside EXPECT_TRUE so that a failure does not print two strings of 8 MB.
    EXPECT_TRUE(r->seen == content) << "a component of the new scene woke before the queued save was on disk";
    // The setting belongs to Storage, not to this test's World, so it would otherwise stay on for
    // the tests that follow.
    Storage::setBackgroundWrites(false);
}

TEST_F(DataFixture, TemplateInstancesInSceneFilesBuildInPlaceWithTheirOverrides) {
    write("templates/thing.json",
          R"({"root": {"name": "Thing", "components": [{"type": "Holder", "fields": {"obj": ".", "target": "Inner"}}],
                       "children": [{"name": "Inner", "components": [{"type": "Target"}]}]}})");
    // This template's root is an instance of the template itself, so only a limit on nesting can
    // end the expansion.
    write("templates/loop.json", R"({"root": {"template": "templates/loop.json"}})");
    write("build.json", R"({"scenes": ["scenes/Main.scene.json", "scenes/Loop.scene.json"]})");
    // The first instance overrides name, position and one field of Holder; target is not mentioned
    // and keeps the template's value. The second overrides just the active flag.
    write("scenes/Main.scene.json", R"({"objects": [
        {"template": "templates/thing.json", "name": "Placed", "position": [4, 5, 6],
         "components": [{"type": "Holder", "fields": {"obj": "Other"}}]},
        {"template": "templates/thing.json", "active": false},
        {"name": "Other"}]})");
    write("scenes/Loop.scene.json", R"({"objects": [{"template": "templates/loop.json"}, {"template": "templates/none.json"}]})");
    World world;
    ASSERT_TRUE(installSceneData(world));
    ASSERT_TRUE(world.loadScene(0));
    SceneObject* placed = world.findObject("Placed");
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->transform().position(), Vec3(4, 5, 6));
    auto* h = placed->getComponent<Holder>();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->obj->path(), "Other") << "an instance's field overrides are paths of the scene";
    EXPECT_EQ(h->target->object().path(), "Placed/Inner") << "the template's own references stay inside it";
    EXPECT_EQ(h->created, 1);
    // Passing true also finds the inactive second instance; the two come back in file order.
    auto holders = world.findAll<Holder>(true);
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[1]->object().name(), "Thing") << "an instance without a name keeps the template's";
    EXPECT_FALSE(holders[1]->object().ownActive());

    std::vector<DataProblem> problems;
    World other;
    ASSERT_TRUE(installSceneData(other));
    // Replaces the builder that installSceneData() set, while the build list read from build.json
    // stays in use, so index 1 is still the Loop scene.
    other.setSceneBuilder([&problems](World& w, Scene& sc) { appendProblems(problems, buildSceneChecked(w, sc));
                return problems.empty(); });
    other.loadScene(1);
    // One problem for each object: the nesting limit stops the first, and the build still goes on
    // to the second, whose file is missing.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].reason.find("nest more than 8 deep"), std::string::npos) << problems[0].text();
    EXPECT_NE(problems[1].text().find("templates/none.json"), std::string::npos) << problems[1].text();
}

TEST_F(DataFixture, OpenSceneByNameReplacesTheLoadedScenes) {
    write("build.json", R"({"scenes": ["scenes/Boot.scene.json", "scenes/Demo.scene.json"]})");
    write("scenes/Boot.scene.json", R"({"objects": [{"name": "BootThing"}]})");
    write("scenes/Demo.scene.json", R"({"objects": [{"name": "DemoThing"}]})");
    World world;
    ASSERT_TRUE(installSceneData(world));
    ASSERT_TRUE(world.loadScene(0));
    // A scene is found by its short name or by its full path; "scenes/Demo.scene.json" has the
    // short name "Demo". An unknown name gives -1.
    EXPECT_EQ(world.buildIndexOf("Demo"), 1);
    EXPECT_EQ(world.buildIndexOf("scenes/Demo.scene.json"), 1);
    EXPECT_EQ(world.buildIndexOf("Nope"), -1);
    EXPECT_EQ(world.buildSceneNames(), (std::vector<std::string>{"Boot", "Demo"}));
    EXPECT_EQ(world.openScene("Nope"), nullptr);
    AsyncOperationPtr op = world.openScene("Demo");
    ASSERT_TRUE(op);
    // Opening a scene finishes during later steps of the world. The bound of three keeps an
    // operation that never completes from hanging the test; the isDone() check below fails
    // instead.
    for (int i = 0; i < 3 && !op->isDone(); ++i) world.step(1 / 60.f);
    world.step(1 / 60.f);
    EXPECT_TRUE(op->isDone());
    // Boot is gone rather than kept beside Demo, which the two findObject() checks confirm from
    // the side of the objects.
    ASSERT_EQ(world.loadedScenes().size(), 1u);
    EXPECT_EQ(world.activeScene()->path(), "scenes/Demo.scene.json");
    EXPECT_TRUE(world.findObject("DemoThing"));
    EXPECT_FALSE(world.findObject("BootThing"));
}

// Templates and assets are cached by full path: after the data folder changes, the new
// folder's files are read, not the old folder's cached copies.
TEST_F(DataFixture, ANewDataFolderReadsItsOwnTemplatesAndAssets) {
    // Asks for the same relative path each time, so a change in the name returned can come only
    // from the folder behind it.
    auto spawnedName = [](World& world) {
        SceneObject* o = spawnTemplate(world, TemplateRef{"templates/thing.json"});
        return o ? o->name() : std::string("(none)");
    };
    write("templates/thing.json", R"({"root": {"name": "FromA"}})");
    write("assets/k.asset.json", R"({"type": "Kitchen", "fields": {"i": 1}})");
    World world;
    EXPECT_EQ(spawnedName(world), "FromA");
    // A failed load becomes null through valueOr(), and an asset of another type becomes null
    // through the cast, so the one check below covers both.
    auto* a = dynamic_cast<Kitchen*>(Assets::load("assets/k.asset.json").valueOr(nullptr));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->i, 1);

    // TearDown removes only what dir holds at the end, so the first folder is remembered here and
    // removed by the test itself.
    const std::filesystem::path first = dir;
    char tmpl[] = "/tmp/zoraz_data_XXXXXX";
    dir = mkdtemp(tmpl);
    write("templates/thing.json", R"({"root": {"name": "FromB"}})");
    write("assets/k.asset.json", R"({"type": "Kitchen", "fields": {"i": 2}})");
    // Assets::clear() is deliberately not called here: the change of folder alone must keep the
    // old copies from being used.
    Storage::setDataFolder(dir.string());
    EXPECT_EQ(spawnedName(world), "FromB");
    auto* b = dynamic_cast<Kitchen*>(Assets::load("assets/k.asset.json").valueOr(nullptr));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->i, 2);
    std::filesystem::remove_all(first);
}

TEST_F(DataFixture, MethodsAreCalledByNameWithLooseArguments) {
    World world;
    Target& t = world.createObject("t").addComponent<Target>();
    const TypeInfo* ti = Registry::instance().find("Target");
    ASSERT_TRUE(ti);
    EXPECT_TRUE(ti->findMethod("Hit")->invoke(&t, {}));
    EXPECT_EQ(t.hits, 1);
    // The arguments arrive as int64_t and double and are converted to the int and float that Add
    // takes. The int result comes back as int64_t, which is why std::get asks for that type.
    Result<Value> v = ti->findMethod("Add")->invoke(&t, {Value(int64_t(2)), Value(3.0)});
    ASSERT_TRUE(v);
    EXPECT_EQ(std::get<int64_t>(*v), 5);
    // Arguments come from data: the wrong kind or number is refused, not thrown.
    struct Refused { std::vector<Value> args; const char* reason; };
    // One case has the right count but text where a number belongs, the other has no arguments at
    // all. Both come back as a failed Result with the reason in it.
    for (const Refused& c : {Refused{{Value(std::string("x")), Value(1.0)}, "argument does not fit the parameter type"},
                             Refused{{}, "Add takes 2 argument(s), got 0"}}) {
        Result<Value> r = ti->findMethod("Add")->invoke(&t, c.args);
        ASSERT_FALSE(r) << c.reason;
        EXPECT_EQ(r.problem().text(), c.reason);
    }
    // The result is 1 where Target has the method and 0 where no component does; a name nobody
    // knows is not an error.
    EXPECT_EQ(t.object().sendRequest("Hit"), 1);
    EXPECT_EQ(t.hits, 2);
    EXPECT_EQ(t.object().sendRequest("Nobody"), 0);
}

} // namespace
