#pragma once
// Picks the lose screen's buttons once, on its first frame, from the configuration flag
// UseRevive: the revive and no-thanks buttons, or the plain restart button.
#include "ads/ZorazRewarded.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace Views::GameEnd {

class LoseViewRvHandler : public engine::Component {
    ENGINE_REFLECT(LoseViewRvHandler)
public:
    engine::Ref<engine::SceneObject> btnRevive;
    engine::Ref<engine::SceneObject> btnNoThanks;
    engine::Ref<engine::SceneObject> btnRestart;

    void onCreate() override;
    void onStart() override { UpdateButtons(); }
    void UpdateButtons();

private:
    engine::Ref<Kernel::Advertising::ZorazRewarded> _rewarded;
};

} // namespace Views::GameEnd
