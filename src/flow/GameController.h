#pragma once
// Drives the game flow: loads the saved progress at start, loads the level scene of the
// current level number, starts a run, records its end and moves on (optionally through an
// interstitial). All progress lives in the game model; this holds references only.
#include "ads/Rewarded.h"
#include "ads/ZorazRewarded.h"
#include "console/SelectorList.h"
#include "flow/models/GameModel.h"
#include "flow/models/GlobalsModel.h"
#include "levels/ZorazLoader.h"
#include "platform/core/component.h"

#include <memory>

namespace Controllers {

class GameController : public engine::Component {
    ENGINE_REFLECT(GameController)
public:
    engine::AssetRef<Models::GameModel> gameModel;
    engine::AssetRef<Models::GlobalsModel> globals;
    engine::Ref<::ZorazLoader> LevelLoader;
    engine::Ref<Kernel::Advertising::ZorazRewarded> ZorazRewarded;
    engine::Ref<Kernel::Advertising::Rewarded> Rewarded;

    Models::GameModel* GameModel() const { return gameModel.get(); }
    Models::GlobalsModel* Globals() const { return globals.get(); }

    // Creation runs before every other component, so the model is loaded before anyone reads it.
    int executionPriority() const override { return -1000; }
    void onCreate() override;
    void onStart() override;

    void LoadGame();
    void BeginGame();
    void FinishLevel(bool victory, int mul);
    void Revive();
    void NextLevel(bool showInterstitial);
    void RestartLevel(bool showInterstitial);
    void EndLevelReward();
    void ItemUnlocked();
    void Shop();
    void StartMenu();
    void WinLevel_Cmd();
    void LoseLevel_Cmd();
    void GotoShop_Cmd();
    // Developer console: coins for testing the shop, and a jump to any level of the list (the
    // position of the current level among LevelChoices(); setting it loads that level).
    void AddCoins_Cmd();
    int32_t GetLevelChoice() const;
    void SetLevelChoice(int32_t level);
    std::shared_ptr<Kernel::Console::ISelectorList> LevelChoices() const;

private:
    void RewardedOnInterstitialShownEvent();
    void RewardedOnInterstitialShownEvent_OnLevelLose();
    // Loads at once, or after the interstitial event when one may be shown.
    void gate(bool showInterstitial, void (GameController::*handler)());
    bool haveModel(const char* operation) const;
};

} // namespace Controllers
