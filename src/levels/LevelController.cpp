#include "levels/LevelController.h"

void LevelController::reflect(engine::TypeBuilder<LevelController>& t) {
    t.method("StartLevel", &LevelController::StartLevel);
}
