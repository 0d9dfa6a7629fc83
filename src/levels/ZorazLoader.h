#pragma once
// The level list and the scene loader. Maps a level number to an entry of the list, unloads
// the previous level scene, loads the new one beside the boot scene and calls back once it
// has settled (four frame ends after it became active).
//
// Level-number rule: A = entries by `order`, C = the cycle entries by `order`; level n is
// A[n] while n < |C|, then C[n mod |C|] for ever. A list without cycle entries, a negative
// level number, a missing dev-level entry or an unknown build index is reported as an error
// naming what is missing. A level whose scene cannot be played (no entry, a missing or broken
// scene file: no LevelController in it) is never the end of the game: the other non-bonus
// entries are tried in list order, each attempt logged, and the first playable one is loaded.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flow/Singleton.h"
#include "levels/SceneWrapper.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

class ZorazLoader : public Singleton<ZorazLoader> {
    ENGINE_REFLECT(ZorazLoader)
public:
    std::vector<SceneWrapper> Levels;
    // One picture path per world number (relative to the data folder).
    std::vector<std::string> WorldIcons;
    SceneWrapper CurrentLevel;
    bool HasCurrentLevel = false;  // false until a load found its entry
    int32_t DevLevel = 0;
    bool LoadDevLevel = false;  // must be false in a release
    bool AutoSaveOnUnload = true;  // not read by any operation
    bool InProcess = false;
    float ExtraDelay = 0;  // not read by any operation
    engine::Scene* loadedLevelScene = nullptr;
    int32_t loadedLevel = 0;
    std::string bootScenePrefix = "Boot";
    bool _firstRun = true;  // not read by any operation

    using Callback = std::function<void()>;
    void LoadLevel(int level, Callback callback);
    void LoadLevel(int level) { LoadLevel(level, {}); }
    void LoadLevelByIndex(int index);
    void Restart();
    engine::Routine LoadLevelByIx(int ix);
    engine::Routine LoadBonusLevel(int world = 0);
    void StartLoadLevelByIx(int ix) { startRoutine(LoadLevelByIx(ix)); }
    void StartLoadBonusLevel(int world) { startRoutine(LoadBonusLevel(world)); }

    // Null when the list cannot give an entry for n (no cycle entries, negative n).
    std::optional<SceneWrapper> findSceneByLevelIx(int levelIx) const;
    int findNextWorldIx(int currentWorldIx) const;
    // For each entry of `Levels` (list order), the first level number that loads it, or -1 when
    // the level-number rule never reaches it (an entry without `cycle` placed after the first
    // |C| entries by order).
    std::vector<int> firstLevelNumbers() const;
    void UnloadActiveLevels();
    // Developer tools: opens a scene of the build list by name (e.g. the UI kit's demo,
    // "ProtoUIDemo") in place of everything loaded, the boot scene included. An unknown name
    // is logged with the names there are.
    void OpenScene(std::string name);
    // Developer console: the prototype UI kit's demo scene, in place of the game.
    void OpenKitDemo_Cmd() { OpenScene("ProtoUIDemo"); }

    // "<data folder>/Resources/levels.json".
    static std::string levelListPath();
    bool saveLevelList() const;
    bool loadLevelList();

    // A level scene can be played once it holds a LevelController: a missing, empty or broken
    // scene file builds a scene without one, and a run in it could never end.
    static bool isPlayable(const engine::Scene& scene);

    // Starts reading the scene of a level number on a background thread (see readSceneAhead);
    // nothing, and nothing logged, where the level list gives no scene for it.
    void readLevelAhead(long level) const;

    // Problems of the level list that would stop a load: one text per problem.
    std::vector<std::string> checkLevelList() const;  // against the current world's build list
    std::vector<std::string> checkLevelList(const std::vector<std::string>& buildList) const;

private:
    engine::Routine LoadLevelCo(int level, Callback callback);
    // Starts the background load of build index ix; null (logged) when there is no such scene.
    engine::AsyncOperationPtr beginLoad(int ix, const std::string& what);
    std::vector<SceneWrapper> byOrder(bool cycleOnly) const;
    // `first` (when set), then every other non-bonus entry in list order.
    std::vector<SceneWrapper> fallbackEntries(const std::optional<SceneWrapper>& first) const;
};
