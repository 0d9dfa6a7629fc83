#pragma once
// The start menu's world bar, once the tutorial levels are behind the player: one marker per
// level of the current world (done, current, to come), the current world's icon and the icon
// of the world that follows it in the level loop.
#include "levels/ZorazLoader.h"
#include "platform/assets/asset.h"
#include "platform/core/subscriptions.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectLayout.h"
#include "screens/ZorazView.h"

namespace Views::WorldProgress {

class WorldProgressBarView : public Kernel::ZorazView {
    ENGINE_REFLECT(WorldProgressBarView)
public:
    engine::Ref<engine::Image> CurrentWorldSprite;
    engine::Ref<engine::Image> NextWorldSprite;
    engine::TemplateRef LevelMarkerTemplate;
    engine::Ref<engine::Label> CurrentLevelText;
    engine::Ref<engine::RectLayout> LevelsContainer;
    int32_t NumTutorialLevels = 0;

    void onStart() override;
    void onDestroy() override;
    void GameModelStateChangedEvent();

protected:
    void OnShow() override;

private:
    void showIcon(engine::Image* image, int world, const char* which);
    engine::Ref<ZorazLoader> levelLoader;
    engine::Subscriptions following_;  // the model's events this screen follows
};

} // namespace Views::WorldProgress
