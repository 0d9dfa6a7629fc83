// The one explicit list of reflected game types, called once at start-up. Each subsystem adds
// its types here and fills in the hooks it serves (see game_hooks.h).
#include "app/game_hooks.h"
#include "ads/AdProviderBase.h"
#include "ads/PeltoProvider.h"
#include "ads/Rewarded.h"
#include "ads/ZorazRewarded.h"
#include "analytics/Analytics.h"
#include "analytics/AnalyticsModel.h"
#include "analytics/AnalyticsProviderBase.h"
#include "analytics/GaAnalyticsProvider.h"
#include "analytics/ZorazAnalytics.h"
#include "console/ConsoleSelector.h"
#include "console/ConsoleSlider.h"
#include "console/ShippedSwitches.h"
#include "console/ZorazConsole.h"
#include "effects/DamagePopup.h"
#include "effects/FadeInFx.h"
#include "effects/BurstFx.h"
#include "effects/LightSettings.h"
#include "effects/LocalMoveFx.h"
#include "effects/MaterialBlink.h"
#include "effects/MaterialColor.h"
#include "effects/Popup.h"
#include "effects/RandomAnimatorParam.h"
#include "effects/RimLight.h"
#include "effects/TestCompression.h"
#include "flow/GameController.h"
#include "flow/PlayerSettings.h"
#include "flow/SaveData.h"
#include "flow/SaveManager.h"
#include "flow/Singleton.h"
#include "flow/ZorazController.h"
#include "flow/ZorazCore.h"
#include "flow/ZorazModel.h"
#include "flow/models/GameModel.h"
#include "flow/models/GlobalsModel.h"
#include "flow/models/SettingsModel.h"
#include "flow/models/VictoryModel.h"
#include "gameplay/Bubble.h"
#include "gameplay/BladeSwing.h"
#include "gameplay/Bubbles.h"
#include "gameplay/Camera_Controller.h"
#include "gameplay/Dirt_Part.h"
#include "gameplay/DragObject.h"
#include "gameplay/Finish.h"
#include "gameplay/Foam.h"
#include "gameplay/FoamDropPart.h"
#include "gameplay/FoamGrowth.h"
#include "gameplay/GameScore.h"
#include "gameplay/Gate.h"
#include "gameplay/Gate_Trigger.h"
#include "gameplay/GrassRenderer.h"
#include "gameplay/Lighsaber.h"
#include "gameplay/Player.h"
#include "gameplay/Player_Modifier.h"
#include "gameplay/Rotate.h"
#include "gameplay/Rotator.h"
#include "gameplay/TrackPopups.h"
#include "levels/LevelController.h"
#include "levels/SceneWrapper.h"
#include "levels/ZorazLoader.h"
#include "platform/anim/Poser.h"
#include "platform/anim/curve.h"
#include "platform/audio/audio.h"
#include "platform/haptics/haptics.h"
#include "platform/mesh/Deformable.h"
#include "platform/mesh/ParticleDrawer.h"
#include "platform/mesh/ParticleEmitter.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/reflect/registry.h"
#include "platform/render/register_render_types.h"
#include "platform/core/world.h"
#include "platform/scene/scene_data.h"
#include "platform/ui/ui_types.h"
#include "protoui/ScreenBase.h"
#include "protoui/register_protoui_types.h"
#include "screens/CoinCounterView.h"
#include "screens/ConsentView.h"
#include "screens/LoadingView.h"
#include "screens/LoseView.h"
#include "screens/LoseViewRvHandler.h"
#include "screens/PauseView.h"
#include "screens/SettingsView.h"
#include "screens/ShopItemView.h"
#include "screens/ShopTabViewBase.h"
#include "screens/ShopView.h"
#include "screens/StartScreenPanel.h"
#include "screens/StartView.h"
#include "screens/TabView.h"
#include "screens/UnlockView.h"
#include "screens/VictoryView.h"
#include "screens/VictoryViewRvHandler.h"
#include "screens/WorldMarker.h"
#include "screens/WorldProgressBarView.h"
#include "screens/ZorazProgressBar.h"
#include "screens/ZorazUI.h"
#include "screens/ZorazView.h"
#include "shop/InventoryModel.h"
#include "shop/ItemModel.h"
#include "shop/ShopController.h"
#include "util/IntRange.h"
#include "util/Range.h"

#include "platform/adnet/ad_network.h"
#include "platform/analytics_service/analytics_service.h"
#include "platform/core/services.h"

namespace app {

// Fills the reflection registry with engine and game types and connects the table of hooks through
// which the runner reaches game code. hooks() builds one table on first use and hands that same
// table to each caller. registerGameTypes() adds the types group by group, sets some hooks beside
// the group that serves them, and then calls the flow and gameplay installers. Runner::boot calls
// it before creating the world and runs the onApplicationStart handlers after it, so code stored
// in a hook has to look up the world when it is called.
GameHooks& hooks() {
    static GameHooks h;
    return h;
}

// Declared here by hand, so the definitions must stay in namespace app with this exact signature,
// or the program no longer links.
void installFlowHooks();  // flow_hooks.cpp
void installGameplayHooks();  // gameplay_hooks.cpp

// A new type needs its header included above and an add line in its group. The runner's `call`,
// `until-field` and `until-view` commands find types by name in this registry and fail the
// scenario with an "unknown" message for a name that is not in it.
void registerGameTypes() {
    // Once per run: the registry belongs to the run's engine services.
    struct Registered { bool done = false; };
    // This must stay a reference: with a plain bool, the assignment below would change a local
    // copy and the next call would register everything again.
    bool& done = engine::Services::current().get<Registered>().done;
    // Returning here also keeps a repeated call from appending the same validator and start-up
    // handler to the hook lists a second time.
    if (done) return;
    // Set before the work starts, so a call made from inside one of the registration functions
    // returns at once instead of starting over.
    done = true;
    auto& r = engine::Registry::instance();
    // Engine modules.
    engine::registerRenderTypes();
    engine::registerPhysicsTypes();
    engine::registerMeshTypes();
    engine::registerAudioTypes();
    engine::registerHapticsTypes();
    engine::registerUiTypes();
    // These types are added directly, not through a group function like the modules above.
    r.add<engine::ValueCurve>();
    r.add<engine::Poser>();
    r.add<engine::ParticleEmitter>();
    r.add<engine::ParticleDrawer>();
    // Utility value types.
    r.add<Utils::Range>();
    r.add<Utils::IntRange>();
    // Game flow.
    Models::registerGameStateNames();
    r.add<Kernel::ZorazModel>();
    r.add<Kernel::SaveDataBase>();
    r.add<Kernel::SaveData>();
    r.add<Kernel::SaveManager>();
    r.add<ZorazController>();
    r.add<ZorazCore>();
    r.add<Models::GameModel>();
    r.add<Models::GlobalsModel>();
    r.add<Models::VictoryModel>();
    Models::registerConsentStateNames();
    r.add<Models::SettingsModel>();
    r.add<Kernel::PlayerSettings>();
    // Levels.
    r.add<SceneWrapper>();
    r.add<ZorazLoader>();
    r.add<LevelController>();
    // Advertising.
    r.add<Kernel::Advertising::AdProviderBase>();
    r.add<Kernel::Advertising::PeltoProvider>();
    r.add<Kernel::Advertising::Rewarded>();
    r.add<Kernel::Advertising::ZorazRewarded>();
    // Analytics.
    Kernel::Analysis::registerAnalyticsEnums();
    r.add<Kernel::Analysis::AnalyticsModel>();
    r.add<Kernel::Analysis::AnalyticsProviderBase>();
    r.add<Kernel::Analysis::GaAnalyticsProvider>();
    r.add<Kernel::Analysis::Analytics>();
    r.add<Kernel::Analysis::ZorazAnalytics>();
    // Shop.
    r.addEnum<Models::ItemRarity>("ItemRarity", {{"Common", 0}, {"Uncommon", 1}, {"Rare", 2}, {"Epic", 3},
                                                 {"Legendary", 4}, {"Relic", 5}});
    // The name and number pairs are written by hand and not derived from the enum, so a new or
    // renumbered Currency value needs the same change here. As it stands, the text "Rewarded" maps
    // to 1.
    r.addEnum<Models::Currency>("Currency", {{"Soft", 0}, {"Rewarded", 1}});
    r.add<Models::ItemModel>();
    r.add<Models::InventoryModel>();
    r.add<Controllers::ShopController>();
    // Controllers.
    r.add<Controllers::GameController>();
    // Effects.
    r.add<LightSettings>();
    r.add<FadeInFx>();
    r.add<LocalMoveFx>();
    r.add<MaterialBlink>();
    r.add<MaterialColor>();
    r.add<RimLight>();
    r.add<Popup>();
    r.add<DamagePopup>();
    r.add<RandomAnimatorParam>();
    r.add<TestCompression>();
    r.add<BurstFx>();
    // Screens.
    r.add<Kernel::ZorazView>();
    r.add<Kernel::ZorazUI>();
    r.add<Views::LoadingView>();
    r.add<Views::StartView>();
    r.add<StartScreenPanel>();
    r.add<CoinCounterView>();
    r.add<ZorazProgressBar>();
    r.add<Views::WorldProgress::WorldMarker>();
    r.add<Views::WorldProgress::WorldProgressBarView>();
    r.add<Views::GameEnd::VictoryView>();
    r.add<Views::GameEnd::VictoryViewRvHandler>();
    r.add<Views::GameEnd::LoseView>();
    r.add<Views::GameEnd::LoseViewRvHandler>();
    r.add<Views::GameEnd::UnlockView>();
    r.add<ShopView>();
    r.add<Views::Shop::ShopTabViewBase>();
    r.add<Views::Shop::ShopItemView>();
    r.add<TabView>();
    r.add<Views::SettingsView>();
    r.add<Views::ConsentView>();
    r.add<Views::PauseView>();
    // Serves the scenario command `until-view`, which asks again before each frame it runs. A type
    // counts as visible when either screen family, the game's own views or the prototype kit's
    // screens, says so.
    hooks().viewVisible = [](const std::string& type) {
        // Looked up on each call because no world has been created for the run when this is
        // stored. Without a current world the answer is false.
        engine::World* w = engine::World::current();
        // The inner parentheses matter: && binds tighter than ||, so without them a null w would
        // skip the first check and then be dereferenced in the second.
        return w && (Kernel::ZorazView::isTypeVisible(*w, type) ||
                     QuorvelProtoUI::Core::ScreenBase::isTypeVisible(*w, type));
    };
    // The prototype UI kit.
    QuorvelProtoUI::registerProtoUITypes();

    // Gameplay.
    r.add<Player>();
    r.add<Foam>();
    r.add<FoamGrowth>();
    r.add<FoamDropPart>();
    r.add<Bubble>();
    r.add<Bubbles>();
    r.add<Dirt_Part>();
    r.add<Player_Modifier>();
    r.add<Gate>();
    r.add<Gate_Trigger>();
    r.add<Finish>();
    r.add<Camera_Controller>();
    r.add<GameScore>();
    r.add<Rotator>();
    r.add<Lighsaber>();
    r.add<BladeSwing>();
    r.add<TrackPopups>();
    r.add<Rotate>();
    r.add<DragObject>();
    r.add<GrassRenderer>();
    GrassRenderer::DrawBladesAhead();

    // Developer console, and the shipped-value check of `zoraz validate --release`.
    r.add<Kernel::Console::ZorazConsole>();
    r.add<Kernel::Console::ConsoleSlider>();
    r.add<Kernel::Console::ConsoleSelector>();
    // Only stored here, not run: the list keeps the function until a validation asks for it.
    hooks().releaseValidators.push_back(Kernel::Console::checkShippedSwitches);
    // Runner::boot calls this for `--console on`, after the first scene is loaded and before the
    // first frame. Earlier there would be no scene objects to search.
    hooks().enableConsole = [] {
        engine::World* w = engine::World::current();
        // Both a missing world and a scene without a console end as a null pointer, and the call
        // then does nothing and reports no error.
        if (auto* console = w ? w->findFirst<Kernel::Console::ZorazConsole>(true) : nullptr) console->Enabled = true;
    };

    // The order counts for hooks that hold a single function: the last assignment wins, so an
    // installer can replace viewVisible or enableConsole set above, while the ad hooks below
    // replace whatever an installer put there. The list hooks keep every entry in the order added.
    installFlowHooks();
    installGameplayHooks();

    // Advertising and analytics: the scenario `ads` command drives the simulated network, and
    // each run starts with a fresh network and a service that reopens its files.
    hooks().adsRewarded = [](const std::string& mode) { return engine::AdNetwork::shared().setRewardedMode(mode); };
    // The result goes back to the scenario reader, which stops the run with an "unknown mode"
    // message when it is false.
    hooks().adsInterstitial = [](const std::string& mode) {
        return engine::AdNetwork::shared().setInterstitialMode(mode);
    };
    // Boot runs these handlers in list order, after the storage folder and the simulated clock are
    // set, so the service starts with this run's settings. Any handler that the installers above
    // appended runs before this one.
    hooks().onApplicationStart.push_back([] {
        engine::AdNetwork::shared().reset();
        // The shutdown has to come before configure: the other way round, the service would be
        // closed again right after being set up.
        engine::AnalyticsService::shared().shutdown();
        engine::AnalyticsService::shared().configure({});
    });
}

} // namespace app
