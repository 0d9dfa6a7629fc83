#pragma once
// The controller of a level scene: starts the player's run when the game begins, feeds the
// progress bar with the covered fraction of the start-to-finish distance, and turns the finish
// into the game model's level end with the finish bonus.
#include "flow/GameController.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "screens/ZorazProgressBar.h"

class Player;

class LevelController : public engine::Component {
    ENGINE_REFLECT(LevelController)
public:
    static constexpr int kFinishBonus = 500;

    void StartLevel();
    void FinishLevel(bool win);
    // Covered fraction: straight-line distance from the start over the start-to-finish
    // distance; not clamped.
    float GetDist();
    bool IsLevelStarted() const { return _levelStart; }

    void onStart() override;
    void onUpdate() override;

private:
    engine::Ref<Controllers::GameController> gameController;
    engine::Ref<ZorazProgressBar> _progressBar;
    engine::Ref<Player> _player;
    bool _levelStart = false;
    engine::Vec3 _startPos{0, 0, 0};
    engine::Vec3 _finPos{0, 0, 0};
    float _distToFin = 0;
    float tDist = 0;
};
