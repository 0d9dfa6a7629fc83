/*
 * Copies the score into the label every frame, and does nothing while there is no model.
 */
#include "gameplay/GameScore.h"

#include <string>

#include "flow/GameController.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/WorldLabel.h"

void GameScore::onStart() {
    // A controller's model replaces the one set in the field; without a controller that one stays.
    if (auto* gc = world().findFirst<Controllers::GameController>()) Model = gc->gameModel;
}

void GameScore::onUpdate() {
    if (!Model) return;
    if (auto* label = getComponent<engine::WorldLabel>()) label->setText(std::to_string(Model->Score));
}

void GameScore::reflect(engine::TypeBuilder<GameScore>& t) { t.field("Model", &GameScore::Model); }
