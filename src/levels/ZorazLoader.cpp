/*
 * Moves the game from one level scene to the next with routines that run over several frames. A
 * load picks an entry, unloads every scene but the boot one, starts the new scene through
 * beginLoad and waits for it, then makes it active and records it in loadedLevelScene,
 * CurrentLevel and HasCurrentLevel. InProcess spans this work and is cleared on the failure exits
 * too. Loads by level number check that the scene is playable and try other entries, while loads
 * by build index take exactly the scene asked for. The list itself can be saved, read back and
 * checked against the build list.
 */
#include "levels/ZorazLoader.h"

#include "console/AssertAttribute.h"
#include "console/ConsoleCommand.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "flow/JsonHelper.h"
#include "levels/LevelController.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"
#include "util/ListEx.h"

// Returns copies, so callers can keep the entries while Levels changes. The stable sort leaves
// entries with equal order in list sequence, which keeps the mapping from level number to scene
// repeatable.
std::vector<SceneWrapper> ZorazLoader::byOrder(bool cycleOnly) const {
    std::vector<SceneWrapper> out;
    for (const SceneWrapper& e : Levels)
        if (!cycleOnly || e.cycle) out.push_back(e);
    std::stable_sort(out.begin(), out.end(), [](const SceneWrapper& a, const SceneWrapper& b) { return a.order < b.order; });
    return out;
}

std::optional<SceneWrapper> ZorazLoader::findSceneByLevelIx(int levelIx) const {
    if (levelIx < 0) {
        engine::logf(engine::LogLevel::Error, "ZorazLoader: level ", levelIx, " is negative; there is no scene for it");
        return std::nullopt;
    }
    std::vector<SceneWrapper> all = byOrder(false);
    std::vector<SceneWrapper> cycle = byOrder(true);
    if (cycle.empty()) {
        // Level numbers never end, so without a loop there is no entry to give for the
        // levels past the list.
        engine::logf(engine::LogLevel::Error, "ZorazLoader: cannot choose a scene for level ", levelIx,
                     ": the level list has no entry with cycle set");
        return std::nullopt;
    }
    size_t n = static_cast<size_t>(levelIx);
    // The cycle entries are a subset of all entries, so n below the cycle size is also a valid
    // index into all. With five entries of which three are in the cycle, levels 0 to 2 give all[0]
    // to all[2], level 3 gives cycle[0] and level 7 gives cycle[1].
    if (n < cycle.size()) return all[n];
    return cycle[n % cycle.size()];
}

std::vector<int> ZorazLoader::firstLevelNumbers() const {
    std::vector<int> first(Levels.size(), -1);
    // Without cycle entries the loop below does not run, so everything stays -1 and
    // findSceneByLevelIx gets no chance to log its error.
    const int cycle = static_cast<int>(byOrder(true).size());
    // Level numbers below 2 |C| show every entry the rule can reach: the first |C| in order,
    // then one pass of the loop over the cycle entries.
    for (int n = 0; n < 2 * cycle; ++n) {
        std::optional<SceneWrapper> e = findSceneByLevelIx(n);
        // findSceneByLevelIx returns a copy without its list position, so the entry is found again
        // by order, ix and scene. Each level number claims at most one entry, and entries that
        // already have a number are passed over, which lets an identical duplicate further down
        // take a later one.
        for (size_t i = 0; e && i < Levels.size(); ++i)
            if (first[i] < 0 && Levels[i].order == e->order && Levels[i].ix == e->ix && Levels[i].scene == e->scene) {
                first[i] = n;
                break;
            }
    }
    return first;
}

// Only worlds with at least one cycle entry take part. They are collected once each and sorted, so
// the next world follows from the world numbers and not from the sequence of the list. Without
// such worlds the current one is returned.
int ZorazLoader::findNextWorldIx(int currentWorldIx) const {
    std::vector<int32_t> worlds;
    for (const SceneWrapper& e : Levels)
        if (e.cycle && std::find(worlds.begin(), worlds.end(), e.world) == worlds.end()) worlds.push_back(e.world);
    if (worlds.empty()) return currentWorldIx;
    std::sort(worlds.begin(), worlds.end());
    return Utils::ListEx::GetNextInLoop(worlds, static_cast<int32_t>(currentWorldIx));
}

void ZorazLoader::OpenScene(std::string name) { world().openScene(name); }

void ZorazLoader::UnloadActiveLevels() {
    for (engine::Scene* s : world().loadedScenes()) {
        // The prefix is searched for anywhere in the path, not just at its beginning, so a boot
        // scene inside a folder is kept as well. A level scene whose path contains it would also
        // stay loaded, which is why checkLevelList reports such entries.
        if (s->path().find(bootScenePrefix) != std::string::npos) continue;
        // Cleared before the unload starts, so the pointer does not outlive the scene.
        // CurrentLevel is left alone here and changes only when a load succeeds.
        if (s == loadedLevelScene) loadedLevelScene = nullptr;
        world().unloadSceneAsync(*s);
    }
}

void ZorazLoader::LoadLevel(int level, Callback callback) { startRoutine(LoadLevelCo(level, std::move(callback))); }
void ZorazLoader::LoadLevelByIndex(int index) { startRoutine(LoadLevelCo(index, {})); }
void ZorazLoader::Restart() { startRoutine(LoadLevelCo(loadedLevel, {})); }

engine::AsyncOperationPtr ZorazLoader::beginLoad(int ix, const std::string& what) {
    const auto& list = world().buildList();
    // Valid indices run from 0 to size - 1. LoadLevelCo relies on this test when it later uses the
    // same index on the build list for its log message.
    if (ix < 0 || ix >= static_cast<int>(list.size())) {
        engine::logf(engine::LogLevel::Error, "ZorazLoader: ", what, " names build index ", ix, ", but the build list has ",
                     list.size(), " scenes");
        return nullptr;
    }
    return world().loadSceneAsync(ix);
}

bool ZorazLoader::isPlayable(const engine::Scene& scene) {
    for (const auto& o : scene.objects())
        for (const auto& c : o->components())
            if (dynamic_cast<const LevelController*>(c.get())) return true;
    return false;
}

std::vector<SceneWrapper> ZorazLoader::fallbackEntries(const std::optional<SceneWrapper>& first) const {
    std::vector<SceneWrapper> out;
    if (first) out.push_back(*first);
    // Entries are compared with the wanted one by build index, so a second entry for the same
    // scene is not tried again after it failed. With 4 wanted and build indices 3, 4, 5 in order,
    // the result is 4, 3, 5. A bonus entry can appear only as the wanted one.
    for (const SceneWrapper& e : byOrder(false))
        if (!e.bonus && (!first || e.ix != first->ix)) out.push_back(e);
    return out;
}

void ZorazLoader::readLevelAhead(long level) const {
    // The checks findSceneByLevelIx would log are made here first, so that reading ahead adds
    // no message of its own.
    if (LoadDevLevel || level < 0 || level > INT32_MAX || byOrder(true).empty()) return;
    std::optional<SceneWrapper> entry = findSceneByLevelIx(static_cast<int>(level));
    const auto& list = world().buildList();
    if (entry && entry->ix >= 0 && entry->ix < static_cast<int>(list.size()))
        engine::readSceneAhead(list[static_cast<size_t>(entry->ix)]);
}

engine::Routine ZorazLoader::LoadLevelCo(int level, Callback callback) {
    InProcess = true;
    // Read while this frame ends and the old level goes.
    readLevelAhead(level);
    // loadedLevel and the scenes change only after this wait, so code still running in the current
    // frame sees the old level.
    co_await engine::EndOfFrame{};
    loadedLevel = level;
    std::optional<SceneWrapper> entry = findSceneByLevelIx(level);
    if (LoadDevLevel) {
        // DevLevel is compared with ix, a build index, not with a level number. The reset keeps a
        // missing dev entry from silently loading the numbered level; the loop below then starts
        // with the first non-bonus entry.
        entry.reset();
        for (const SceneWrapper& e : Levels)
            if (e.ix == DevLevel) { entry = e; break; }
        if (!entry)
            engine::logf(engine::LogLevel::Error, "ZorazLoader: LoadDevLevel is set but the level list has no entry with ix ",
                         DevLevel, " (DevLevel)");
    }
    // Whatever level number a save holds, the game has to reach a playable level: when the
    // level's own scene cannot be played, the other entries are tried in list order.
    engine::Scene* scene = nullptr;
    SceneWrapper chosen;
    const std::optional<SceneWrapper> wanted = entry;
    // The loop keeps the returned vector alive across the waits in its body, and the candidates
    // are copies, so a change to Levels meanwhile does not disturb it. Without a wanted entry
    // every candidate counts as a replacement and is logged as one.
    for (const SceneWrapper& candidate : fallbackEntries(wanted)) {
        if (!wanted || candidate.ix != wanted->ix)
            engine::logf(engine::LogLevel::Error, "ZorazLoader: level ", level, " has no playable scene; loading '",
                         candidate.scene, "' (build index ", candidate.ix, ") instead");
        // Runs on each pass: first it removes the old level, later the scene of a candidate that
        // loaded but turned out not to be playable.
        UnloadActiveLevels();
        engine::AsyncOperationPtr op = beginLoad(candidate.ix, "level " + std::to_string(level));
        if (!op) continue;
        co_await engine::WaitOperation{op};
        engine::Scene* loaded = world().sceneByBuildIndex(candidate.ix);
        if (loaded && isPlayable(*loaded)) {
            scene = loaded;
            chosen = candidate;
            break;
        }
        engine::logf(engine::LogLevel::Error, "ZorazLoader: the scene of level ", level, " (",
                     world().buildList()[static_cast<size_t>(candidate.ix)], ", build index ", candidate.ix,
                     ") ", loaded ? "holds no LevelController" : "did not load");
    }
    // Reached when no candidate was left to try. The routine ends without running the callback, so
    // a caller must not count on it as a signal that the load is over.
    if (!scene) {
        engine::logf(engine::LogLevel::Error, "ZorazLoader: no level scene in the level list can be played");
        InProcess = false;
        co_return;
    }
    entry = chosen;
    world().setActiveScene(*scene);
    loadedLevelScene = scene;
    CurrentLevel = *entry;
    HasCurrentLevel = true;
    // Four frame ends before the callback, so the level's components have finished their
    // creation and first-frame steps before the start menu shows.
    co_await engine::EndOfFrame{};
    co_await engine::EndOfFrame{};
    co_await engine::EndOfFrame{};
    // Cleared one frame end before the callback, so the callback already sees the loader as idle
    // and can ask for another load.
    InProcess = false;
    co_await engine::EndOfFrame{};
    // The level after this one, read while this one is played. Asked only now: on one core
    // the reading thread (which first frees this level's parsed file) would otherwise share
    // the core with the long frames that build and start this level.
    readLevelAhead(static_cast<long>(level) + 1);
    if (callback) callback();
}

// Takes a build index, not a level number. There is no fallback to other entries and no isPlayable
// test, so a scene outside the level list can be opened too; HasCurrentLevel then stays false.
engine::Routine ZorazLoader::LoadLevelByIx(int ix) {
    InProcess = true;
    loadedLevel = ix;
    UnloadActiveLevels();
    engine::AsyncOperationPtr op = beginLoad(ix, "a direct load");
    if (!op) {
        InProcess = false;
        co_return;
    }
    co_await engine::WaitOperation{op};
    engine::Scene* scene = world().sceneByBuildIndex(ix);
    if (!scene) {
        engine::logf(engine::LogLevel::Error, "ZorazLoader: the scene with build index ", ix, " did not load");
        InProcess = false;
        co_return;
    }
    world().setActiveScene(*scene);
    loadedLevelScene = scene;
    HasCurrentLevel = false;
    for (const SceneWrapper& e : Levels)
        if (e.ix == ix) {
            CurrentLevel = e;
            HasCurrentLevel = true;
            break;
        }
    // Resets the entry so that CurrentLevel does not go on describing the level loaded before.
    if (!HasCurrentLevel) CurrentLevel = SceneWrapper{};
    // The same four waits as in LoadLevelCo, so a routine awaiting this one resumes only after the
    // scene has had its first frames.
    co_await engine::EndOfFrame{};
    co_await engine::EndOfFrame{};
    co_await engine::EndOfFrame{};
    InProcess = false;
    co_await engine::EndOfFrame{};
}

engine::Routine ZorazLoader::LoadBonusLevel(int worldIx) {
    const SceneWrapper* entry = nullptr;
    // The first bonus entry of the world in list order wins. The pointer into Levels is read
    // before the wait begins and not used afterwards.
    for (const SceneWrapper& e : Levels)
        if (e.bonus && e.world == worldIx) { entry = &e; break; }
    if (!entry) {
        engine::logf(engine::LogLevel::Error, "ZorazLoader: no bonus level for world ", worldIx, " in the level list");
        co_return;
    }
    co_await LoadLevelByIx(entry->ix);
}

std::string ZorazLoader::levelListPath() { return engine::Storage::dataFolder() + "/Resources/levels.json"; }

bool ZorazLoader::saveLevelList() const {
    // The error code keeps create_directories from throwing. It is not read, because the result of
    // the write alone decides what is returned.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(levelListPath()).parent_path(), ec);
    return engine::Storage::writeFileAtomic(levelListPath(), Kernel::JsonHelper::ToJson(Levels, true));
}

bool ZorazLoader::loadLevelList() {
    std::string path = levelListPath();
    if (!engine::Storage::exists(path)) return true;  // no file: keep the list from the scene
    auto text = engine::Storage::readFile(path);
    if (!text) {
        engine::logf(engine::LogLevel::Error, "ZorazLoader: ", text.problem().text());
        return false;
    }
    engine::Result<std::vector<SceneWrapper>> read = Kernel::JsonHelper::FromJson<SceneWrapper>(*text);
    if (!read) {
        engine::logf(engine::LogLevel::Error, "ZorazLoader: ", path, ": ", read.problem().text(),
                     "; the level list is unchanged");
        return false;
    }
    std::vector<SceneWrapper> items = std::move(read).value();
    // The position in the file decides the order, and stored order values are overwritten: 5, 5, 9
    // become 0, 1, 2. To reorder levels in the file, move the entries.
    for (size_t i = 0; i < items.size(); ++i) items[i].order = static_cast<int32_t>(i);
    Levels = std::move(items);
    return true;
}

// Collects every problem instead of stopping at the first, so one run shows all that needs fixing
// in the list.
std::vector<std::string> ZorazLoader::checkLevelList(const std::vector<std::string>& buildList) const {
    std::vector<std::string> problems;
    if (Levels.empty()) problems.push_back("the level list is empty");
    else if (std::none_of(Levels.begin(), Levels.end(), [](const SceneWrapper& e) { return e.cycle; }))
        problems.push_back("the level list has no entry with cycle set, so level numbers past it have no scene");
    for (size_t i = 0; i < Levels.size(); ++i) {
        const SceneWrapper& e = Levels[i];
        std::string where = "Levels[" + std::to_string(i) + "] (" + (e.scene.empty() ? "no name" : e.scene) + "): ";
        // The range test has to come first, as the boot scene test after it uses ix to index the
        // build list.
        if (e.ix < 0 || e.ix >= static_cast<int>(buildList.size()))
            problems.push_back(where + "build index " + std::to_string(e.ix) + " is not in the build list of " +
                               std::to_string(buildList.size()) + " scenes");
        else if (buildList[static_cast<size_t>(e.ix)].find(bootScenePrefix) != std::string::npos)
            problems.push_back(where + "build index " + std::to_string(e.ix) + " is a boot scene (" +
                               buildList[static_cast<size_t>(e.ix)] + ")");
    }
    std::vector<int> first = firstLevelNumbers();
    // With no cycle entries every number from firstLevelNumbers is -1, so the loop below is
    // skipped; the missing cycle has been reported once already.
    const size_t cycle = byOrder(true).size();
    // Bonus entries are loaded by world, not by level number.
    for (size_t i = 0; i < Levels.size() && cycle > 0; ++i)
        if (first[i] < 0 && !Levels[i].bonus)
            problems.push_back("Levels[" + std::to_string(i) + "] (" + (Levels[i].scene.empty() ? "no name" : Levels[i].scene) +
                               "): no level number reaches it: it is not in the cycle and comes after the first " +
                               std::to_string(cycle) + " entries by order");
    if (LoadDevLevel && std::none_of(Levels.begin(), Levels.end(), [this](const SceneWrapper& e) { return e.ix == DevLevel; }))
        problems.push_back("LoadDevLevel is set but no entry has ix " + std::to_string(DevLevel) + " (DevLevel)");
    return problems;
}

std::vector<std::string> ZorazLoader::checkLevelList() const {
    engine::World* w = engine::World::current();
    // Stands in when there is no current world. Against an empty build list every entry is
    // reported as outside it, while the checks on cycle, reach and dev level work as usual.
    static const std::vector<std::string> none;
    return checkLevelList(w ? w->buildList() : none);
}

void SceneWrapper::reflect(engine::TypeBuilder<SceneWrapper>& t) {
    t.field("scene", &SceneWrapper::scene);
    t.field("world", &SceneWrapper::world);
    t.field("cycle", &SceneWrapper::cycle);
    t.field("bonus", &SceneWrapper::bonus);
    t.field("boss", &SceneWrapper::boss);
    t.field("tutorial", &SceneWrapper::tutorial);
    t.field("ix", &SceneWrapper::ix);
    t.field("order", &SceneWrapper::order);
}

void ZorazLoader::reflect(engine::TypeBuilder<ZorazLoader>& t) {
    t.field("Levels", &ZorazLoader::Levels);
    t.field("WorldIcons", &ZorazLoader::WorldIcons);
    t.field("CurrentLevel", &ZorazLoader::CurrentLevel);
    t.field("HasCurrentLevel", &ZorazLoader::HasCurrentLevel);
    t.field("DevLevel", &ZorazLoader::DevLevel);
    t.field("LoadDevLevel", &ZorazLoader::LoadDevLevel).mark(Kernel::Console::AssertAttribute(Kernel::Console::AssertionConditionType::False));
    t.field("AutoSaveOnUnload", &ZorazLoader::AutoSaveOnUnload);
    t.field("InProcess", &ZorazLoader::InProcess);
    t.field("ExtraDelay", &ZorazLoader::ExtraDelay);
    t.field("loadedLevel", &ZorazLoader::loadedLevel);
    t.field("bootScenePrefix", &ZorazLoader::bootScenePrefix);
    // LoadLevel is overloaded, so the cast is needed to select the version without a callback.
    t.method("LoadLevel", static_cast<void (ZorazLoader::*)(int)>(&ZorazLoader::LoadLevel));
    t.method("LoadLevelByIndex", &ZorazLoader::LoadLevelByIndex);
    t.method("Restart", &ZorazLoader::Restart);
    // The reflected names LoadLevelByIx and LoadBonusLevel lead to the Start versions, which hand
    // the routine to startRoutine. The methods that really bear those names return a Routine for
    // the caller to await or start.
    t.method("LoadLevelByIx", &ZorazLoader::StartLoadLevelByIx);
    t.method("LoadBonusLevel", &ZorazLoader::StartLoadBonusLevel);
    t.method("findNextWorldIx", &ZorazLoader::findNextWorldIx);
    t.method("UnloadActiveLevels", &ZorazLoader::UnloadActiveLevels);
    t.method("OpenScene", &ZorazLoader::OpenScene);
    t.method("OpenKitDemo_Cmd", &ZorazLoader::OpenKitDemo_Cmd).mark(Kernel::Console::ConsoleCommand("Open UI kit demo"));
    t.method("saveLevelList", &ZorazLoader::saveLevelList);
    t.method("loadLevelList", &ZorazLoader::loadLevelList);
}
