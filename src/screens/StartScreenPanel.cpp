/*
 * Turns a press into the start of a run, looking the game controller up at each press, so none has
 * to be wired in.
 */
#include "screens/StartScreenPanel.h"

#include "flow/GameController.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

void StartScreenPanel::onPointerDown(const engine::PointerEvent&) {
    if (auto* gc = world().findFirst<Controllers::GameController>()) gc->BeginGame();
    else engine::Log::error("StartScreenPanel: there is no game controller to start the run");
}

void StartScreenPanel::reflect(engine::TypeBuilder<StartScreenPanel>&) {}
