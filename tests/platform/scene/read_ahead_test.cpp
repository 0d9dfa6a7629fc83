// Files read ahead on background threads give exactly what a plain load gives: the same
// pixels, the same font atlas, the same problems for bad or missing files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "platform/core/world.h"
#include "platform/mesh/Deformable.h"
#include "platform/mesh/procedural.h"
#include "platform/render/MeshSlot.h"
#include "platform/render/texture.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"
#include "platform/ui/Font.h"

using namespace engine;

namespace {

struct ReadAheadFixture : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/zoraz_ahead_XXXXXX";
        dir = mkdtemp(tmpl);
        Storage::setDataFolder(dir.string());
        Assets::registerLoader(".ttf", &Font::loadFile, /*anyThread=*/true);
        Assets::clear();
    }
    void TearDown() override {
        Assets::clear();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& rel, const std::string& bytes) {
        std::filesystem::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
    static std::string repoFile(const std::string& rel) {
        std::ifstream in(std::filesystem::path(ZORAZ_SOURCE_DIR) / rel, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// What a load gave, in a form two loads can be compared by.
struct Outcome {
    bool ok = false;
    std::string problem;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const std::string& path) {
    Checked<Result<Asset*>> c = Assets::loadChecked(path);
    Outcome o;
    o.ok = static_cast<bool>(c.value);
    if (!o.ok) o.problem = c.value.problem().text();
    for (const Problem& p : c.problems) o.problem += " | " + p.text();
    if (!o.ok) return o;
    const Texture* t = dynamic_cast<const Texture*>(*c.value);
    if (const Font* f = dynamic_cast<const Font*>(*c.value)) t = &f->atlas();
    if (t) {
        o.width = t->width;
        o.height = t->height;
        o.pixels = t->pixels;
    }
    return o;
}

TEST_F(ReadAheadFixture, AFileReadAheadLoadsAsItWouldWithout) {
    const std::string png = repoFile("assets/ui/coin.png");
    ASSERT_GT(png.size(), 100u);
    struct Case {
        const char* path;
        std::string bytes;  // empty: no such file
    } cases[] = {
        {"ui/coin.png", png},
        {"ui/cut.png", png.substr(0, png.size() / 2)},
        {"ui/text.png", "not a picture"},
        {"ui/missing.png", ""},
        {"fonts/DejaVuSans.ttf", repoFile("assets/fonts/DejaVuSans.ttf")},
        {"fonts/broken.ttf", "not a font either"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (!c.bytes.empty()) write(c.path, c.bytes);
        Assets::clear();
        const Outcome plain = outcomeOf(c.path);
        Assets::clear();
        Assets::loadAhead({c.path, c.path});  // named twice: read once
        const Outcome ahead = outcomeOf(c.path);
        EXPECT_EQ(ahead, plain);
        if (c.bytes.empty()) {
            EXPECT_NE(plain.problem.find("file not found"), std::string::npos) << plain.problem;
        }
        // Loaded once: a second load is the same asset, with its problems already handed out.
        Assets::loadAhead({c.path});
        EXPECT_EQ(outcomeOf(c.path).ok, plain.ok);
    }
}

// Many files asked for at once, some taken before a worker reached them: each is what a plain
// load gives, and nothing is left running when the run's state goes.
TEST_F(ReadAheadFixture, ManyFilesTakenInAnyOrder) {
    const std::string png = repoFile("assets/ui/coin.png");
    std::vector<std::string> paths;
    for (int i = 0; i < 24; ++i) {
        paths.push_back("ui/p" + std::to_string(i) + ".png");
        write(paths.back(), i % 5 == 4 ? std::string("bad") : png);
    }
    std::vector<Outcome> plain;
    for (const std::string& p : paths) plain.push_back(outcomeOf(p));
    Assets::clear();
    Assets::loadAhead(paths);
    for (size_t k = paths.size(); k-- > 0;) EXPECT_EQ(outcomeOf(paths[k]), plain[k]) << paths[k];
    Assets::clear();
    Assets::loadAhead(paths);  // left unclaimed: the workers stop with the run
}

// What building a scene file gave: its root objects' names (every object's, template
// instances' insides too, with everyObject) and its problems.
std::string builtScene(const std::string& path, bool ahead, bool everyObject = false) {
    if (ahead) readSceneAhead(path);
    World world;
    world.setBuildList({path});
    std::string out;
    world.setSceneBuilder([&out](World& w, Scene& s) {
        for (const Problem& p : buildSceneChecked(w, s)) out += "problem " + p.text() + "\n";
        return true;
    });
    Scene* s = world.loadScene(0);
    for (SceneObject* o : s && !everyObject ? s->roots() : std::vector<SceneObject*>{}) out += "object " + o->name() + "\n";
    if (s && everyObject)
        for (const auto& o : s->objects()) out += "object " + o->name() + "\n";
    return out;
}

// A scene read ahead builds as it would without; a bad file gives the same problem (file and
// reason); a file changed after it was read ahead is read again.
TEST_F(ReadAheadFixture, ASceneReadAheadBuildsAsItWouldWithout) {
    const struct Case {
        const char* name;
        std::string text;  // empty: no such file
    } cases[] = {
        {"good", R"({"objects": [{"name": "A"}, {"name": "B", "children": [{"name": "C"}]}]})"},
        {"broken JSON", R"({"objects": [{"name": "A"},)"},
        {"no objects", R"({"things": []})"},
        {"missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("scenes/") + c.name + ".scene.json";
        if (!c.text.empty()) write(path, c.text);
        const std::string plain = builtScene(path, false);
        EXPECT_EQ(builtScene(path, true), plain);
        if (std::string(c.name) == "broken JSON") {
            EXPECT_NE(plain.find("problem " + path + ": "), std::string::npos) << plain;
            EXPECT_NE(plain.find("JSON file '"), std::string::npos) << plain;
        }
    }
    write("scenes/later.scene.json", R"({"objects": [{"name": "Before"}]})");
    readSceneAhead("scenes/later.scene.json");
    // Another length, so the change shows however coarse the file system's clock is.
    write("scenes/later.scene.json", R"({"objects": [{"name": "AfterTheChange"}]})");
    EXPECT_EQ(builtScene("scenes/later.scene.json", false), "object AfterTheChange\n");
}

// The templates a scene names, and those they name, are read ahead with it: the scene builds as
// it would without, a template that does not parse gives the same problem, and a template
// changed after the read ahead is read again.
TEST_F(ReadAheadFixture, TemplatesReadAheadWithTheirSceneBuildAsTheyWouldWithout) {
    write("templates/Inner.template.json", R"({"root": {"name": "Inner"}})");
    write("templates/Outer.template.json",
          R"({"root": {"name": "Outer", "children": [{"template": "templates/Inner.template.json"}]}})");
    write("templates/Broken.template.json", R"({"root": )");
    const std::string scene = "scenes/t.scene.json";
    write(scene, R"({"objects": [{"template": "templates/Outer.template.json"},
                                 {"template": "templates/Broken.template.json"}]})");
    auto forget = [] {
        for (const char* t : {"Inner", "Outer", "Broken"}) forgetTemplate(std::string("templates/") + t + ".template.json");
    };
    const std::string ahead = builtScene(scene, true, true);
    forget();
    const std::string plain = builtScene(scene, false, true);
    EXPECT_EQ(ahead, plain);
    EXPECT_NE(plain.find("object Outer\nobject Inner\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("problem " + scene + ": objects[1].template: templates/Broken.template.json: JSON file '"),
              std::string::npos)
        << plain;

    forget();
    readSceneAhead(scene);
    // Another length, so the change shows however coarse the file system's clock is.
    write("templates/Inner.template.json", R"({"root": {"name": "InnerAfterTheChange"}})");
    EXPECT_NE(builtScene(scene, false, true).find("object InnerAfterTheChange\n"), std::string::npos);
}

} // namespace

// The procedural meshes of a scene read ahead are made on the reading thread: each object
// gets the mesh its fields ask for, exactly as made in place (template instances' overwritten
// fields included), a component with bad fields gives the same problems, and the meshes whose
// fields read clean are made before the build wakes the objects.
TEST_F(ReadAheadFixture, ProceduralMeshesMadeAheadAreTheOnesTheirFieldsAskFor) {
    registerMeshTypes();
    write("templates/Lump.template.json", R"({"root": {"name": "Lump", "components": [
        {"type": "MeshSlot"},
        {"type": "ProceduralMesh", "fields": {"shape": "blob", "radius": 0.5, "segments": 10, "rings": 6, "seed": 3}}]}})");
    const std::string scene = "scenes/meshes.scene.json";
    write(scene, R"({"objects": [
        {"name": "BigBlob", "components": [{"type": "MeshSlot"},
            {"type": "ProceduralMesh", "fields": {"shape": "blob", "radius": 1.5, "segments": 12, "rings": 8, "lumpiness": 0.3, "seed": 7}}]},
        {"name": "SmallBlob", "children": [{"name": "Inner", "components": [{"type": "MeshSlot"},
            {"type": "ProceduralMesh", "fields": {"shape": "blob", "radius": 0.4, "segments": 6, "rings": 4, "seed": 11}}]}]},
        {"name": "Ring", "components": [{"type": "MeshSlot"},
            {"type": "ProceduralMesh", "fields": {"shape": "torus", "radius": 0.7, "minorRadius": 0.2, "segments": 20, "rings": 10}}]},
        {"name": "Plain", "components": [{"type": "MeshSlot"}, {"type": "ProceduralMesh"}]},
        {"name": "TooFine", "components": [{"type": "MeshSlot"},
            {"type": "ProceduralMesh", "fields": {"shape": "sphere", "segments": 5000, "radius": 2}}]},
        {"name": "Cone", "components": [{"type": "MeshSlot"}, {"type": "ProceduralMesh", "fields": {"shape": "cone"}}]},
        {"template": "templates/Lump.template.json", "name": "LumpAsIs"},
        {"template": "templates/Lump.template.json", "name": "LumpReseeded",
         "components": [{"type": "ProceduralMesh", "fields": {"seed": 4}}]}]})");

    struct Built {
        std::string problems;
        std::map<std::string, std::shared_ptr<Mesh>> meshes;  // by object name
        std::map<std::string, bool> madeBeforeWaking;
    };
    auto build = [&scene](bool ahead) {
        if (ahead) readSceneAhead(scene);
        World world;
        world.setBuildList({scene});
        Built b;
        unsigned long long probe = 0;
        world.setSceneBuilder([&](World& w, Scene& s) {
            for (const Problem& p : buildSceneChecked(w, s)) b.problems += p.text() + "\n";
            // Made after the build took its read and before it wakes the objects (which makes
            // the meshes not made yet): a mesh with a smaller uid was made ahead, or earlier.
            probe = Mesh().uid;
            return true;
        });
        Scene* s = world.loadScene(0);
        for (const auto& o : s->objects())
            if (MeshSlot* slot = o->getComponent<MeshSlot>(); slot && slot->sharedMesh) {
                b.meshes[o->name()] = slot->sharedMesh;
                b.madeBeforeWaking[o->name()] = slot->sharedMesh->uid < probe;
            }
        return b;
    };
    const Built ahead = build(true);
    const Built plain = build(false);
    EXPECT_EQ(ahead.problems, plain.problems);
    EXPECT_NE(ahead.problems.find("objects[4].components[1].fields.segments: value 5000 is outside"), std::string::npos)
        << ahead.problems;
    EXPECT_NE(ahead.problems.find("objects[5].components[1].fields.shape: unknown value \"cone\""), std::string::npos)
        << ahead.problems;

    const struct Expected {
        const char* object;
        Mesh mesh;
        bool madeAhead;
    } expected[] = {
        {"BigBlob", procedural::blob(1.5f, 12, 8, 0.3f, 7), true},
        {"Inner", procedural::blob(0.4f, 6, 4, 0.2f, 11), true},
        {"Ring", procedural::torus(0.7f, 0.2f, 20, 10), true},
        {"Plain", procedural::sphere(0.5f, 16, 8), true},
        // Fields with a problem are left to the build, which reports them and keeps the
        // defaults of the refused ones; Cone then asks for Plain's sphere.
        {"TooFine", procedural::sphere(2.0f, 16, 8), false},
        {"Cone", procedural::sphere(0.5f, 16, 8), true},
        {"LumpAsIs", procedural::blob(0.5f, 10, 6, 0.2f, 3), true},
        // The instance's seed is set on the template's root after the read: made in place.
        {"LumpReseeded", procedural::blob(0.5f, 10, 6, 0.2f, 4), false},
    };
    ASSERT_EQ(ahead.meshes.size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.object);
        ASSERT_TRUE(ahead.meshes.count(e.object));
        const Mesh& got = *ahead.meshes.at(e.object);
        EXPECT_EQ(got.vertices, e.mesh.vertices);
        EXPECT_EQ(got.normals(), e.mesh.normals());
        EXPECT_EQ(got.uvs, e.mesh.uvs);
        EXPECT_EQ(got.indices, e.mesh.indices);
        if (e.madeAhead) EXPECT_TRUE(ahead.madeBeforeWaking.at(e.object));
        else EXPECT_FALSE(ahead.madeBeforeWaking.at(e.object));
    }
}
