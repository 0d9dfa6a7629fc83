/*
 * Measures a run between two fixed points and reports it to the progress bar. onStart looks up the
 * shared references, StartLevel then records both points and their distance, and from there on
 * each onUpdate passes GetDist to the bar. FinishLevel takes a separate path through the game
 * controller and its model, and does not depend on the recorded points.
 */
#include "levels/LevelController.h"

#include <cmath>

#include "gameplay/Finish.h"
#include "gameplay/Player.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

void LevelController::onStart() {
    gameController.reset(world().findFirst<Controllers::GameController>());
    _progressBar.reset(world().findFirst<ZorazProgressBar>(true));
    _player.reset(world().findFirst<Player>());
}

void LevelController::StartLevel() {
    // The game may begin before this controller's first frame (a test, a fast start).
    if (!_player) onStart();
    Player* player = _player.get();
    if (!player) {
        engine::logf(engine::LogLevel::Error, "LevelController on ", object().path(),
                     ": the loaded scenes hold no Player; the run cannot start");
        return;
    }
    _startPos = player->transform().position();
    if (Finish* fin = world().findFirst<Finish>()) {
        _finPos = fin->transform().position();
    } else {
        engine::logf(engine::LogLevel::Error, "LevelController on ", object().path(),
                     ": the loaded scenes hold no Finish; progress stays at 0");
        // Using the start as the finish makes the distance 0, which GetDist reports as no
        // progress, so the run can still begin.
        _finPos = _startPos;
    }
    _distToFin = glm::distance(_startPos, _finPos);
    // Written as a negated comparison so that a NaN distance is caught along with 0.
    if (!(_distToFin > 0))
        engine::logf(engine::LogLevel::Warning, "LevelController on ", object().path(),
                     ": the finish is at the player's start; progress stays at 0");
    _levelStart = true;
    player->StartLevel();
}

float LevelController::GetDist() {
    // Without a player tDist keeps its last value, so the bar holds still. With the finish 120
    // away, 30 covered gives 0.25 and 150 gives 1.25.
    if (Player* p = _player.get()) tDist = glm::distance(_startPos, p->transform().position());
    // A finish on the start would give a fraction that is not a number; report no progress.
    if (!(_distToFin > 0)) return 0.0f;
    return tDist / _distToFin;
}

void LevelController::onUpdate() {
    if (!_levelStart) return;
    if (ZorazProgressBar* bar = _progressBar.get()) bar->SetValueNow(GetDist());
}

void LevelController::FinishLevel(bool win) {
    // Looks again when onStart found no controller or has not run yet.
    if (!gameController) gameController.reset(world().findFirst<Controllers::GameController>());
    Controllers::GameController* gc = gameController.get();
    Models::GameModel* model = gc ? gc->GameModel() : nullptr;
    if (!model) {
        engine::logf(engine::LogLevel::Error, "LevelController on ", object().path(),
                     ": no GameController with a game model; the level end is not recorded");
        return;
    }
    // The bonus goes into the model before the level end is passed on, so whatever handles that
    // end already finds the money there.
    if (win) model->AddLevelMoney(kFinishBonus);
    gc->FinishLevel(win, 1);
}

void LevelController::reflect(engine::TypeBuilder<LevelController>& t) {
    t.method("StartLevel", &LevelController::StartLevel);
    t.method("FinishLevel", &LevelController::FinishLevel);
    t.method("GetDist", &LevelController::GetDist);
    t.property("IsLevelStarted", &LevelController::IsLevelStarted);
}
