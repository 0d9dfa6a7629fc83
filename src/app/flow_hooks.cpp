// The game-flow side of the front-end hooks: the game state for scenario waits, the `state`
// and `model` trace records, the level-list check of `zoraz validate`, and the singleton reset.
#include <algorithm>

#include "app/game_hooks.h"
#include "flow/PlayerSettings.h"
#include "flow/Singleton.h"
#include "flow/models/GameModel.h"
#include "levels/ZorazLoader.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/reflect/registry.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"

namespace app {
namespace {

Models::GameModel* gameModel() {
    for (engine::Asset* a : engine::Assets::loaded())
        if (auto* m = dynamic_cast<Models::GameModel*>(a)) return m;
    return nullptr;
}

std::string stateName(const Models::GameModel& m) {
    const engine::EnumInfo* e = engine::Registry::instance().findEnum(typeid(Models::GameState));
    const std::string* n = e ? e->nameOf(static_cast<int64_t>(m.State)) : nullptr;
    return n ? *n : std::to_string(static_cast<int>(m.State));
}

int g_levelsCompleted = 0;

// Writes the model's events to the trace; subscribed once per boot.
void bridgeModelToTrace() {
    Models::GameModel* m = gameModel();
    if (!m) return;
    g_levelsCompleted = 0;
    static const char kKey = 0;  // identifies the bridge's subscriptions
    auto key = engine::HandlerKey::of(&kKey);
    auto plain = [m, key](engine::Event<>& ev, const char* name) {
        ev.remove(m, key);
        ev.add(m, key, [name] { engine::Trace::record("model").add("event", name); });
    };
    auto witharg = [m, key](engine::Event<int>& ev, const char* name) {
        ev.remove(m, key);
        ev.add(m, key, [name](int v) { engine::Trace::record("model").add("event", name).add("arg", v); });
    };
    m->StateChangedEvent.remove(m, key);
    m->StateChangedEvent.add(m, key, [m] {
        engine::Trace::record("model").add("event", "StateChangedEvent");
        engine::Trace::record("state")
            .add("state", stateName(*m))
            .add("level", m->Level)
            .add("money", m->Money)
            .add("levelMoney", m->LevelMoney);
        if (m->State == Models::GameState::LevelCompleted) ++g_levelsCompleted;
    });
    plain(m->LevelChangedEvent, "LevelChangedEvent");
    plain(m->ProgressChangedEvent, "ProgressChangedEvent");
    plain(m->HighScoreReachedEvent, "HighScoreReachedEvent");
    witharg(m->ScoreChangedEvent, "ScoreChangedEvent");
    witharg(m->MoneyChangedEvent, "MoneyChangedEvent");
    witharg(m->LevelMoneyChangedEvent, "LevelMoneyChangedEvent");
}

std::vector<std::string> checkShippedLevelList() {
    // Build the boot scene without waking anything and ask its loader.
    engine::World scratch;
    scratch.beginBuild();
    if (!engine::installSceneData(scratch)) return {"build.json: the build list cannot be read"};
    if (!scratch.loadScene(0)) return {"build.json: the boot scene cannot be loaded"};
    ZorazLoader* loader = scratch.findFirst<ZorazLoader>(true);
    if (!loader) return {scratch.buildList()[0] + ": the boot scene has no ZorazLoader"};
    std::vector<std::string> out;
    for (auto& p : loader->checkLevelList(scratch.buildList())) out.push_back(scratch.buildList()[0] + ": level list: " + p);
    // Every level scene must be one the loader can play. Its data problems are reported by
    // the data check already; here only what would keep a run from ever ending.
    scratch.setSceneBuilder([](engine::World& w, engine::Scene& s) { return engine::buildSceneChecked(w, s).empty(); });
    std::vector<int> checked;
    for (const SceneWrapper& e : loader->Levels) {
        if (e.ix <= 0 || e.ix >= static_cast<int>(scratch.buildList().size())) continue;
        if (std::find(checked.begin(), checked.end(), e.ix) != checked.end()) continue;
        checked.push_back(e.ix);
        engine::Scene* s = scratch.loadScene(e.ix);
        if (s && !ZorazLoader::isPlayable(*s))
            out.push_back(scratch.buildList()[static_cast<size_t>(e.ix)] + ": level scene '" + e.scene +
                          "' holds no LevelController; a run in it could never end");
    }
    return out;
}

} // namespace

void installFlowHooks() {
    GameHooks& h = hooks();
    h.onApplicationStart.push_back([] { Kernel::resetSingletons(); });
    h.onBooted.push_back(bridgeModelToTrace);
    h.currentState = [] {
        Models::GameModel* m = gameModel();
        return m ? stateName(*m) : std::string();
    };
    h.levelsCompleted = [] { return g_levelsCompleted; };
    h.shippedLevelCount = [] {
        // The level list knows the levels; the build list also holds scenes that are not levels.
        engine::World* w = engine::World::current();
        ZorazLoader* loader = w ? w->findFirst<ZorazLoader>(true) : nullptr;
        return loader ? static_cast<int>(loader->Levels.size()) : 0;
    };
    h.validators.push_back(checkShippedLevelList);
    h.setConsentMode = [](const std::string& mode) {
        Kernel::PlayerSettings::ConsentMode m;
        if (!Kernel::PlayerSettings::parseConsentMode(mode, m)) return false;
        Kernel::PlayerSettings::setConsentMode(m);
        return true;
    };
}

} // namespace app
