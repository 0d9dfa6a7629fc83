// Data files a designer mistyped or an attacker wrote: every problem is reported with file,
// path and reason, nothing throws, and values the engine cannot take (past a field's range,
// past the float range, an unknown shape) are refused before they reach the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/mesh/ProceduralMesh.h"
#include "platform/reflect/registry.h"
#include "platform/scene/assets.h"
#include "platform/scene/data_reader.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"

using namespace engine;

namespace {

// Feeds malformed or out-of-range JSON to the scene, template and asset readers and compares the
// problems they report, word for word where order matters. Dial and Knobs supply fields with and
// without limits, and HostileData::read() writes a text to a temporary data folder, picks the
// reader that fits it and returns the problems, which all() joins into one string. The asset cache
// outlives a single read() within a test, so reading the same scene twice can report less the
// second time. A few tests also build a world directly, to see which values reached the component.
class Dial : public Asset {
    ENGINE_REFLECT(Dial)
public:
    int turns = 0;
    AssetRef<Dial> next;
};
void Dial::reflect(TypeBuilder<Dial>& t) {
    t.field("turns", &Dial::turns);
    t.field("next", &Dial::next);
}

// The defaults lie inside the limits declared below, so a field still at its default after a
// refused value shows that nothing was stored.
class Knobs : public Component {
    ENGINE_REFLECT(Knobs)
public:
    int count = 4;
    float ratio = 0.5f;
    std::string mode = "slow";
    AssetRef<Dial> dial;
    TemplateRef spawn;
};
void Knobs::reflect(TypeBuilder<Knobs>& t) {
    // The mark is what limits the value; the type alone would accept any int. 0, -3 and 1000 are
    // refused by the tests below.
    t.field("count", &Knobs::count).mark("Range", 1, 64);
    // No mark here, so the float type sets the only limit: 2.5 is taken and 1e308 is refused.
    t.field("ratio", &Knobs::ratio);
    // The order given here is the order in which a problem lists the accepted words: "slow, fast".
    t.field("mode", &Knobs::mode).mark("OneOf", "slow", "fast");
    t.field("dial", &Knobs::dial);
    t.field("spawn", &Knobs::spawn);
}

struct HostileData : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        Registry::instance().add<Knobs>();
        Registry::instance().add<Dial>();
        // An engine component with limits of its own, used to check that they hold for values read
        // from a scene file.
        Registry::instance().add<ProceduralMesh>();
        char tmpl[] = "/tmp/zoraz_hostile_data_XXXXXX";
        dir = mkdtemp(tmpl);
        Storage::setDataFolder(dir.string());
        Assets::clear();
    }
    void TearDown() override {
        Assets::clear();
        // Points Storage away from the temporary folder before that folder is deleted, so later
        // tests in the same process do not start with a missing one.
        Storage::setDataFolder("assets");
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
    // Reads `text` the way its kind is read in the game; the problems found.
    std::vector<DataProblem> read(const std::string& rel, const std::string& text) {
        write(rel, text);
        // Tests reuse a path with new text, and a cached template would answer for the old one.
        // Cached assets are not dropped here; the test of the problem order relies on that.
        forgetTemplate(rel);
        std::vector<DataProblem> problems;
        World world;
        world.beginBuild();  // nothing is woken: only the reading is under test
        // The kind is told by a quoted key found anywhere in the text: "root" means a template,
        // "objects" a scene, anything else an asset. "root" is looked for first, so a text holding
        // both is read as a template.
        if (text.find("\"root\"") != std::string::npos) {
            problems = spawnTemplateChecked(world, TemplateRef{rel}).problems;
        } else if (text.find("\"objects\"") != std::string::npos) {
            world.setBuildList({rel});
            world.setSceneBuilder([&problems](World& w, Scene& s) { appendProblems(problems, buildSceneChecked(w, s));
                return problems.empty(); });
            world.loadScene(0);
        } else {
            // The problems met on the way and the outcome of the load are separate. An asset with
            // one bad field can load and still report it, while a load that fails adds its own
            // problem last.
            Checked<Result<Asset*>> a = Assets::loadChecked(rel);
            problems = std::move(a.problems);
            if (!a.value) problems.push_back(a.value.problem());
        }
        return problems;
    }
    // Ends every problem with a newline, so expected texts can be joined by simple addition, and
    // no problems give an empty string.
    static std::string all(const std::vector<DataProblem>& problems) {
        std::string out;
        for (auto& p : problems) out += p.text() + "\n";
        return out;
    }
};

TEST_F(HostileData, MistypedMembersAreReportedWithFileAndPathNeverThrown) {
    struct Case { const char* file; const char* text; const char* expect; };
    // The cases cover objects, nested children, components, fields, a template and an asset.
    // Nothing is converted to fit: 0 is not taken as a boolean, nor "4" as an int.
    const Case cases[] = {
        {"scenes/A.scene.json", R"({"objects": [{"name": 5}]})",
         "scenes/A.scene.json: objects[0].name: expected a string, found number"},
        {"scenes/A.scene.json", R"({"objects": [{"name": "A", "tag": 5}]})",
         "scenes/A.scene.json: objects[0].tag: expected a string, found number"},
        {"scenes/A.scene.json", R"({"objects": [{"name": "A", "active": "no"}]})",
         "scenes/A.scene.json: objects[0].active: expected a boolean, found string"},
        {"scenes/A.scene.json", R"({"objects": [{"children": [{"name": null}]}]})",
         "scenes/A.scene.json: objects[0].children[0].name: expected a string, found null"},
        {"scenes/A.scene.json", R"({"objects": [{"components": [{"type": "Knobs", "enabled": 0}]}]})",
         "scenes/A.scene.json: objects[0].components[0].enabled: expected a boolean, found number"},
        {"scenes/A.scene.json", R"({"objects": [{"components": [{"type": "Knobs", "fields": {"count": "4"}}]}]})",
         "scenes/A.scene.json: objects[0].components[0].fields.count: expected int, found string"},
        {"templates/T.template.json", R"({"root": {"name": [1], "tag": {}}})",
         "templates/T.template.json: root.name: expected a string, found array"},
        {"dials/D.asset.json", R"({"type": "Dial", "name": 5, "fields": {"turns": 1}})",
         "dials/D.asset.json: name: expected a string, found number"},
    };
    for (const Case& c : cases) {
        std::vector<DataProblem> problems;
        // The list is declared outside the macro so that it is still there for the next check,
        // which also prints it on failure.
        EXPECT_NO_THROW(problems = read(c.file, c.text)) << c.text;
        // Searches instead of comparing whole texts, since a case can raise more than the one
        // expected: the template case has a bad name and a bad tag.
        EXPECT_NE(all(problems).find(c.expect), std::string::npos) << c.text << "\n" << all(problems);
    }
    // The object is still built, under the default name.
    World world;
    world.beginBuild();
    write("scenes/B.scene.json", R"({"objects": [{"name": 5, "components": [{"type": "Knobs"}]}]})");
    world.setBuildList({"scenes/B.scene.json"});
    std::vector<DataProblem> problems;
    world.setSceneBuilder([&problems](World& w, Scene& s) { appendProblems(problems, buildSceneChecked(w, s));
                return problems.empty(); });
    world.loadScene(0);
    ASSERT_NE(world.findFirst<Knobs>(true), nullptr);
    // The bad name is dropped, but the object and its component are kept.
    EXPECT_EQ(world.findFirst<Knobs>(true)->object().name(), "Object");
}

// The problems of the assets and templates a scene reads come where they were met, between
// the scene's own (validate lists them in that order); an asset already loaded adds none.
TEST_F(HostileData, ProblemsOfWhatASceneReadsComeInTheOrderFound) {
    write("dials/Inner.asset.json", R"({"type": "Dial", "fields": {"turns": "x"}})");
    // next stands between two bad fields, so loading Inner happens in the middle of reading Outer,
    // and Inner's problem must appear between Outer's two.
    write("dials/Outer.asset.json", R"({"type": "Dial", "fields": {"bogus": 1, "next": "dials/Inner.asset.json", "turns": []}})");
    write("templates/K.template.json", R"({"root": {"components": [{"type": "Knobs", "fields": {"count": 0}}]}})");
    const std::string scene = R"({"objects": [
        {"name": 1},
        {"components": [{"type": "Knobs", "fields": {"dial": "dials/Outer.asset.json", "ratio": "r"}}]},
        {"template": "templates/K.template.json", "name": 2},
        {"active": 3}]})";
    const std::string before = "scenes/O.scene.json: objects[0].name: expected a string, found number\n";
    // These come before the scene's own problem with ratio because dial is listed first in that
    // component.
    const std::string assets =
        "dials/Outer.asset.json: fields.bogus: Dial has no field 'bogus'\n"
        "dials/Inner.asset.json: fields.turns: expected int, found string\n"
        "dials/Outer.asset.json: fields.turns: expected int, found array\n";
    const std::string after =
        "scenes/O.scene.json: objects[1].components[0].fields.ratio: expected float, found string\n"
        "templates/K.template.json: root.components[0].fields.count: value 0 is outside the allowed range 1..64\n"
        "scenes/O.scene.json: objects[2].name: expected a string, found number\n"
        "scenes/O.scene.json: objects[3].active: expected a boolean, found number\n";
    EXPECT_EQ(all(read("scenes/O.scene.json", scene)), before + assets + after);
    // Both dials stay in the cache in spite of their bad fields, so the second read does not load
    // them again. The template's problem is part of the second half and is reported on each build.
    EXPECT_EQ(all(read("scenes/O.scene.json", scene)), before + after) << "the assets are loaded already";
}

TEST_F(HostileData, EveryFieldNamingABadTemplateFileIsReportedAndABuildLaterSeesTheFileAsItIsThen) {
    // A folder stands where a template file is expected, so the path exists but cannot be read as
    // a file.
    std::filesystem::create_directories(dir / "templates/Folder.template.json");
    // The missing file is named by objects 0 and 2 and again inside Wrap, so a result remembered
    // from the first lookup must still be reported at the later places.
    const std::string scene = R"({"objects": [
        {"components": [{"type": "Knobs", "fields": {"spawn": "templates/None.template.json"}}]},
        {"components": [{"type": "Knobs", "fields": {"spawn": "templates/Folder.template.json"}}]},
        {"components": [{"type": "Knobs", "fields": {"spawn": "templates/None.template.json"}}]},
        {"template": "templates/Wrap.template.json"}]})";
    // A template instance shares what its scene found of the files both name.
    write("templates/Wrap.template.json",
          R"({"root": {"components": [{"type": "Knobs", "fields": {"spawn": "templates/None.template.json"}}]}})");
    // The wording is taken from Storage itself, so the expected text follows it. The check below
    // makes sure there is a reason to compare with.
    const std::string folder = Storage::regularFileProblem((dir / "templates/Folder.template.json").string());
    ASSERT_FALSE(folder.empty());
    // The last problem carries Wrap's own file and path, not those of the scene that uses it.
    EXPECT_EQ(all(read("scenes/T.scene.json", scene)),
              "scenes/T.scene.json: objects[0].components[0].fields.spawn: template file 'templates/None.template.json' not found\n"
              "scenes/T.scene.json: objects[1].components[0].fields.spawn: template file 'templates/Folder.template.json': " +
                  folder + "\n"
              "scenes/T.scene.json: objects[2].components[0].fields.spawn: template file 'templates/None.template.json' not found\n"
              "templates/Wrap.template.json: root.components[0].fields.spawn: template file 'templates/None.template.json' not found\n");
    write("templates/None.template.json", R"({"root": {}})");
    // The folder has to go first, because a file cannot be created under a name a folder still
    // holds.
    std::filesystem::remove(dir / "templates/Folder.template.json");
    write("templates/Folder.template.json", R"({"root": {}})");
    // read() forgets only the path of the scene it writes, so it is the new build that must notice
    // the two files which are now there.
    EXPECT_EQ(all(read("scenes/T.scene.json", scene)), "") << "the next build looks at the files again";
}

TEST_F(HostileData, ValuesPastARangeOrTheFloatRangeAreRefusedNamingTheRange) {
    // Wraps one component with the given fields in a scene of one object, so each problem starts
    // at objects[0].
    auto scene = [](const std::string& type, const std::string& fields) {
        return R"({"objects": [{"components": [{"type": ")" + type + R"(", "fields": )" + fields + "}]}]}";
    };
    struct Case { std::string text; const char* expect; };
    // 2147483647 is a valid int, so only the declared range can refuse it. 1e39 fits a double but
    // not a float, whose largest value is about 3.4e38. Where a field has a range, that range is
    // what the problem names, as for a radius of 1e308; without one, as for ratio, the float limit
    // is named.
    const Case cases[] = {
        {scene("Knobs", R"({"count": 2147483647})"), "components[0].fields.count: value 2147483647 is outside the allowed range 1..64"},
        {scene("Knobs", R"({"count": -3})"), "components[0].fields.count: value -3 is outside the allowed range 1..64"},
        {scene("Knobs", R"({"ratio": 1e308})"), "components[0].fields.ratio: number 1e+308 is out of range for float"},
        {scene("Knobs", R"({"mode": "warp"})"), "components[0].fields.mode: unknown value \"warp\" (expected one of: slow, fast)"},
        {scene("ProceduralMesh", R"({"segments": 2147483647})"), "components[0].fields.segments: value 2147483647 is outside the allowed range 1..1024"},
        {scene("ProceduralMesh", R"({"rings": 2147483647})"), "components[0].fields.rings: value 2147483647 is outside the allowed range 1..1024"},
        {scene("ProceduralMesh", R"({"shape": "body", "radius": 1e308})"), "components[0].fields.radius: value 1e+308 is outside the allowed range 0..10000"},
        {scene("ProceduralMesh", R"({"minVertices": 2147483647})"), "components[0].fields.minVertices: value 2147483647 is outside the allowed range"},
        {scene("ProceduralMesh", R"({"shape": "cube"})"), "components[0].fields.shape: unknown value \"cube\" (expected one of: body, capsule"},
        {scene("ProceduralMesh", R"({"size": [1, 1e39, 1]})"), "components[0].fields.size[1]: number 1e+39 is out of range for float"},
        {R"({"objects": [{"position": [1e39, 0, 0]}]})", "position: expected an array of 3 numbers within the float range"},
    };
    for (const Case& c : cases) {
        const std::string problems = all(read("scenes/R.scene.json", c.text));
        // Some expected texts stop early, such as the one for minVertices, so that they match
        // without spelling out the rest of the message.
        EXPECT_NE(problems.find(std::string("scenes/R.scene.json: objects[0].") + c.expect), std::string::npos)
            << c.text << "\n" << problems;
    }
    // A refused value leaves the field as it was; values inside the range are taken.
    World world;
    world.beginBuild();
    // One refused value stands before two good ones, so the test also shows that reading goes on
    // after a refusal.
    write("scenes/K.scene.json", scene("Knobs", R"({"count": 1000, "ratio": 2.5, "mode": "fast"})"));
    world.setBuildList({"scenes/K.scene.json"});
    std::vector<DataProblem> problems;
    world.setSceneBuilder([&problems](World& w, Scene& s) { appendProblems(problems, buildSceneChecked(w, s));
                return problems.empty(); });
    world.loadScene(0);
    Knobs* k = world.findFirst<Knobs>(true);
    ASSERT_NE(k, nullptr);
    // 1000 lies outside 1..64, so count keeps its default of 4.
    EXPECT_EQ(k->count, 4);
    EXPECT_FLOAT_EQ(k->ratio, 2.5f);
    EXPECT_EQ(k->mode, "fast");
    // Exactly one problem, for count: the two accepted values must not add any.
    EXPECT_EQ(problems.size(), 1u) << all(problems);
}

} // namespace
