#pragma once
// Picks the victory screen's buttons once, on its first frame, from the configuration flag
// UseWinMultiplier (not from whether an advertisement is ready): the multiplier and no-thanks
// buttons, or the plain next button.
#include "ads/ZorazRewarded.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace Views::GameEnd {

class VictoryViewRvHandler : public engine::Component {
    ENGINE_REFLECT(VictoryViewRvHandler)
public:
    engine::Ref<engine::SceneObject> btnGetMul;
    engine::Ref<engine::SceneObject> btnNoThanks;
    engine::Ref<engine::SceneObject> btnNext;

    void onCreate() override;
    void onStart() override { UpdateButtons(); }
    void UpdateButtons();

private:
    engine::Ref<Kernel::Advertising::ZorazRewarded> _rewarded;
};

} // namespace Views::GameEnd
