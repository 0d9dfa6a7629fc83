/*
 * Turns button presses, console commands and interstitial events into calls on the game model and
 * the level loader. Creation loads the saved model, corrects its level number, looks up the scene
 * helpers and has the level file read ahead; the start step then loads that level. NextLevel,
 * RestartLevel, Revive and SetLevelChoice all end in LoadGame, the first two possibly after
 * waiting for an interstitial. LoadGame moves the model into loading, and the loader's callback
 * opens the menu when the scene is ready.
 */
#include "flow/GameController.h"

#include "console/ConsoleCommand.h"
#include "flow/SaveMeEx.h"
#include "levels/LevelController.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "util/IntEx.h"

namespace Controllers {

using Models::GameState;

// Callers leave at once on false, so the model pointer is not used after a failed check. The
// operation text serves only the log message.
bool GameController::haveModel(const char* operation) const {
    if (gameModel) return true;
    engine::logf(engine::LogLevel::Error, "GameController.", operation, ": no game model is set on '", object().name(), "'");
    return false;
}

void GameController::onCreate() {
    if (haveModel("onCreate")) {
        // Loading must come first: the level check and the read-ahead below both work on the saved
        // number.
        Kernel::SaveMeEx::LoadMe(*gameModel);
        // Level numbers start at 0; a negative one (an edited or foreign save) names no level.
        if (gameModel->Level < 0) {
            engine::logf(engine::LogLevel::Error, "GameController: the saved level ", gameModel->Level,
                         " is negative; starting from the first level");
            gameModel->Level = 0;
        }
    }
    // The helpers are looked up in the world here, replacing whatever the references held before.
    // A failed lookup leaves a reference empty, which is why later uses test it.
    LevelLoader.reset(world().findFirst<::ZorazLoader>());
    // The saved level's file is read from here on, while the rest of the boot runs, instead of
    // from the first load's start, where the load frame would wait for the parse.
    if (gameModel && LevelLoader) LevelLoader->readLevelAhead(gameModel->Level);
    ZorazRewarded.reset(world().findFirst<Kernel::Advertising::ZorazRewarded>());
    Rewarded.reset(world().findFirst<Kernel::Advertising::Rewarded>());
}

void GameController::onStart() { LoadGame(); }

void GameController::LoadGame() {
    if (!haveModel("LoadGame")) return;
    // A load is already under way (a second press of a button): drop this one.
    if (gameModel->State == GameState::Loading) return;
    // Taken before the model's own LoadLevel call, so the loader gets the number that was current
    // when the load was requested.
    int level = gameModel->Level;
    gameModel->LoadLevel();
    if (!LevelLoader) {
        engine::logf(engine::LogLevel::Error, "GameController.LoadGame: no ZorazLoader was found; level ", level,
                     " cannot be loaded");
        return;
    }
    Models::GameModel* model = gameModel.get();  // a data asset: lives for the whole run
    // The callback captures the model and not this controller, so finishing a load does not depend
    // on the controller still existing.
    LevelLoader->LoadLevel(level, [model] { model->StartMenu(); });
}

void GameController::BeginGame() {
    if (!haveModel("BeginGame")) return;
    gameModel->BeginGame();
    // Looked up on each call and not kept in a field, because the LevelController belongs to the
    // loaded scenes and those change with the level.
    if (LevelController* lc = world().findFirst<LevelController>()) lc->StartLevel();
    else engine::Log::error("GameController.BeginGame: the loaded scenes hold no LevelController");
}

void GameController::FinishLevel(bool victory, int mul) {
    if (haveModel("FinishLevel")) gameModel->FinishLevel(victory, mul);
}

void GameController::Revive() {
    if (!haveModel("Revive")) return;
    // The level number must go up before NextLevel, since LoadGame reads it from the model.
    // Passing false skips the interstitial, so the load starts within this call.
    gameModel->IncreaseLevel();
    NextLevel(false);
}

// Loads at once when there are no globals, when interstitials are switched off or when the caller
// asks for none. Otherwise the load waits for the event, and the handler given here must remove
// that same handler from it.
void GameController::gate(bool showInterstitial, void (GameController::*handler)()) {
    if (!globals || !globals->InterstitialEnabled || !showInterstitial) {
        LoadGame();
        return;
    }
    if (!Rewarded || !ZorazRewarded) {
        // Without the facade no interstitial event would ever come: load instead of waiting.
        engine::Log::error("GameController: interstitials are enabled but no Rewarded / ZorazRewarded was found");
        LoadGame();
        return;
    }
    // Subscribing comes before the show call, so an event raised during that call still reaches
    // the handler.
    Rewarded->InterstitialShownEvent.add(this, handler);
    ZorazRewarded->ShowInterstitial();
}

void GameController::NextLevel(bool showInterstitial) {
    gate(showInterstitial, &GameController::RewardedOnInterstitialShownEvent);
}

void GameController::RestartLevel(bool showInterstitial) {
    gate(showInterstitial, &GameController::RewardedOnInterstitialShownEvent_OnLevelLose);
}

void GameController::RewardedOnInterstitialShownEvent() {
    // Removed before loading, so a later interstitial does not start another load through this old
    // subscription.
    if (Rewarded) Rewarded->InterstitialShownEvent.remove(this, &GameController::RewardedOnInterstitialShownEvent);
    LoadGame();
}

// The counterpart for RestartLevel. It has to name itself in the removal, because a subscription
// is matched by object and method together.
void GameController::RewardedOnInterstitialShownEvent_OnLevelLose() {
    if (Rewarded)
        Rewarded->InterstitialShownEvent.remove(this, &GameController::RewardedOnInterstitialShownEvent_OnLevelLose);
    LoadGame();
}

// Adds LevelMoney * (WinMul - 1) * LevelMul. With 50 coins, WinMul 3 and LevelMul 2 that is 50 * 2
// * 2 = 200; a WinMul of 1 adds nothing. Without globals the factor is 3.
void GameController::EndLevelReward() {
    if (!haveModel("EndLevelReward")) return;
    int winMul = globals ? globals->WinMul : 3;
    using Utils::IntEx;
    gameModel->AddMoney(IntEx::MulWrapping(IntEx::MulWrapping(gameModel->LevelMoney, IntEx::SubWrapping(winMul, 1)),
                                           gameModel->LevelMul));
}

void GameController::ItemUnlocked() {
    if (haveModel("ItemUnlocked")) gameModel->Unlock();
}

void GameController::Shop() {
    if (haveModel("Shop")) gameModel->Shop();
}

void GameController::StartMenu() {
    if (haveModel("StartMenu")) gameModel->StartMenu();
}

void GameController::WinLevel_Cmd() {
    if (haveModel("WinLevel_Cmd")) gameModel->FinishLevel(true, 1);
}

void GameController::LoseLevel_Cmd() {
    if (haveModel("LoseLevel_Cmd")) gameModel->FinishLevel(false, 0);
}

void GameController::GotoShop_Cmd() {
    if (haveModel("GotoShop_Cmd")) gameModel->Shop();
}

void GameController::AddCoins_Cmd() {
    if (haveModel("AddCoins_Cmd")) gameModel->AddMoney(1000);
}

// The level numbers the list gives a distinct entry for: 0 .. entries - 1.
std::shared_ptr<Kernel::Console::ISelectorList> GameController::LevelChoices() const {
    // Without a loader the caller still gets a list, an empty one, and never a null pointer.
    auto list = std::make_shared<Kernel::Console::SelectorList<int32_t>>();
    const ::ZorazLoader* loader = LevelLoader.get();
    if (!loader) return list;
    // The label counts from 1 while the stored value counts from 0, so level 0 reads "1 (scene)".
    // A number without a scene is left out, and the values after it keep their own level numbers.
    for (int32_t n = 0; n < static_cast<int32_t>(loader->Levels.size()); ++n)
        if (auto entry = loader->findSceneByLevelIx(n)) list->Add(std::to_string(n + 1) + " (" + entry->scene + ")", n);
    return list;
}

int32_t GameController::GetLevelChoice() const {
    const ::ZorazLoader* loader = LevelLoader.get();
    if (!gameModel || !loader) return 0;
    int32_t count = static_cast<int32_t>(loader->Levels.size());
    if (gameModel->Level >= 0 && gameModel->Level < count) return gameModel->Level;
    // Past the end of the list the levels loop: show the entry the current level plays.
    auto current = loader->findSceneByLevelIx(gameModel->Level);
    // Compares by scene name and returns the first match. With 10 entries and level 12 playing the
    // scene of entry 2, the result is 2; without a match it is 0.
    for (int32_t n = 0; current && n < count; ++n)
        if (auto e = loader->findSceneByLevelIx(n); e && e->scene == current->scene) return n;
    return 0;
}

void GameController::SetLevelChoice(int32_t level) {
    if (!haveModel("SetLevelChoice")) return;
    // Only negative numbers are turned away. A number past the end of the list is accepted,
    // because the levels loop.
    if (level < 0) {
        engine::logf(engine::LogLevel::Warning, "GameController.SetLevelChoice: no level ", level);
        return;
    }
    gameModel->SetLevel(level);
    LoadGame();
}

void GameController::reflect(engine::TypeBuilder<GameController>& t) {
    t.fullName("Controllers.GameController");
    t.field("gameModel", &GameController::gameModel);
    t.field("globals", &GameController::globals);
    t.field("LevelLoader", &GameController::LevelLoader);
    t.field("ZorazRewarded", &GameController::ZorazRewarded);
    t.field("Rewarded", &GameController::Rewarded);
    t.method("LoadGame", &GameController::LoadGame);
    t.method("BeginGame", &GameController::BeginGame);
    t.method("FinishLevel", &GameController::FinishLevel);
    t.method("Revive", &GameController::Revive);
    t.method("NextLevel", &GameController::NextLevel);
    t.method("RestartLevel", &GameController::RestartLevel);
    t.method("EndLevelReward", &GameController::EndLevelReward);
    t.method("ItemUnlocked", &GameController::ItemUnlocked);
    t.method("Shop", &GameController::Shop);
    t.method("StartMenu", &GameController::StartMenu);
    // The letters of the debug commands are their hotkeys.
    using Kernel::Console::ConsoleCommand;
    t.method("WinLevel_Cmd", &GameController::WinLevel_Cmd).mark(ConsoleCommand("Win level", engine::KeyCode::W));
    t.method("LoseLevel_Cmd", &GameController::LoseLevel_Cmd).mark(ConsoleCommand("Lose level", engine::KeyCode::L));
    t.method("GotoShop_Cmd", &GameController::GotoShop_Cmd).mark(ConsoleCommand("Open shop", engine::KeyCode::S));
    t.method("AddCoins_Cmd", &GameController::AddCoins_Cmd).mark(ConsoleCommand("Add 1000 coins"));
    t.method("LevelChoices", &GameController::LevelChoices);
    // The second text names the method registered just above as the source of the choices, so the
    // two strings must stay equal.
    t.property("LevelChoice", &GameController::GetLevelChoice, &GameController::SetLevelChoice)
        .mark(ConsoleCommand("Level", "LevelChoices"));
}

} // namespace Controllers
