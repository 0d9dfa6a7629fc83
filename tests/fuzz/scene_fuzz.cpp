// libFuzzer target for scene, template and data-asset files (built with clang++ by
// cmake/fuzz.cmake, run by the ctest test scene_fuzz; seeded from the shipped assets).
//
// Each input is one data file. It is written to a scratch folder and then, by what it holds
// ("objects": a scene, "root": a template, "type": a data asset), read twice:
//   * as `zoraz validate` reads it: built in a world whose build never ends, nothing woken;
//   * as the game reads it: built, woken and run for a few frames.
// References inside it resolve against the shipped assets. For any input: no crash, no
// sanitizer report, no exception out of a loader, no runaway allocation (libFuzzer's memory
// limit), and every problem names its file and a reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/game_hooks.h"
#include "flow/Singleton.h"
#include "json_mutator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/json/json.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"

namespace {

std::string g_scratch;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "scene_fuzz: %s\n", what.c_str());
    std::abort();
}

void checkProblems(const std::vector<engine::DataProblem>& problems) {
    for (const auto& p : problems)
        if (p.file.empty() || p.reason.empty()) fail("a problem without file or reason: " + p.text());
}

enum class Kind { Scene, Template, Asset, Other };

Kind kindOf(const nlohmann::json& j) {
    if (!j.is_object()) return Kind::Other;
    if (j.contains("objects")) return Kind::Scene;
    if (j.contains("root")) return Kind::Template;
    if (j.contains("type")) return Kind::Asset;
    return Kind::Other;
}

// One read of the file in `world`; `wake` runs the game's hooks as a real load does.
void readOnce(Kind kind, const std::string& path, bool wake) {
    std::vector<engine::DataProblem> problems;
    // Every read starts from files: models changed by an earlier run's hooks are not kept.
    engine::Assets::clear();
    {
        engine::World world;
        if (!wake) world.beginBuild();
        if (kind == Kind::Scene) {
            world.setBuildList({path});
            world.setSceneBuilder([&problems](engine::World& w, engine::Scene& s) {
                engine::appendProblems(problems, engine::buildSceneChecked(w, s));
                return problems.empty();
            });
            world.loadScene(0);
        } else if (kind == Kind::Template) {
            problems = engine::spawnTemplateChecked(world, engine::TemplateRef{path}).problems;
            engine::forgetTemplate(path);
        } else if (kind == Kind::Asset) {
            engine::Checked<engine::Result<engine::Asset*>> a = engine::Assets::loadChecked(path);
            problems = std::move(a.problems);
            if (!a.value && a.value.problem().reason.empty()) fail("an asset refused without a reason");
        }
        if (wake)
            for (int i = 0; i < 3; ++i) world.step(1.0f / 60.0f);
        else
            world.step(0);
    }
    checkProblems(problems);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    engine::Log::setConsoleEnabled(false);
    g_scratch = fuzz::scratchFolder("scene_fuzz");
    if (g_scratch.empty()) fail("cannot create a scratch folder");
    // Saves written by woken models go to the scratch folder, never the player's one.
    engine::Storage::setStorageFolder(g_scratch + "/storage");
    engine::Storage::setDataFolder(std::string(ZORAZ_SOURCE_DIR) + "/assets");
    app::registerGameTypes();
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return fuzz::mutate(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Syntax errors are the JSON fuzzer's part; here only trees are of interest.
    const engine::JsonParseResult parsed = engine::parseJson(text);
    if (!parsed.ok) return 0;
    const Kind kind = kindOf(parsed.value);
    if (kind == Kind::Other) return 0;
    const std::string path = g_scratch + "/input.json";
    if (!fuzz::writeFile(path, text)) fail("cannot write " + path);
    Kernel::resetSingletons();
    readOnce(kind, path, false);
    readOnce(kind, path, true);
    Kernel::resetSingletons();
    return 0;
}
