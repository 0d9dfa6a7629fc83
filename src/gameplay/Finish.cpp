/*
 * Turns the first trigger entry into a win: the entry clears the flag and starts a routine that
 * stops the player, shows the hint, waits, then reports to the level controller.
 */
#include "gameplay/Finish.h"

#include "gameplay/Player.h"
#include "levels/LevelController.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/Collider.h"
#include "screens/ZorazProgressBar.h"

void Finish::onTriggerEnter(engine::Collider&) {
    if (!_isActive) return;
    // Cleared before the routine starts, so later entries cannot report a second win.
    _isActive = false;
    engine::Trace::record("finish").add("name", object().name());
    startRoutine(DelayToFin());
}

engine::Routine Finish::DelayToFin() {
    if (Player* p = world().findFirst<Player>()) p->Finish();
    engine::Ref<ZorazProgressBar> bar(world().findFirst<ZorazProgressBar>(true));
    if (bar && bar->Tutor) bar->Tutor->setActive(true);
    co_await engine::WaitSeconds{5.0};
    // Looked up only after the wait, so the controller present at that moment gets the win.
    if (LevelController* lc = world().findFirst<LevelController>()) lc->FinishLevel(true);
    else engine::logf(engine::LogLevel::Error, "Finish on ", object().path(), ": no LevelController to report the win to");
    if (bar && bar->Tutor) bar->Tutor->setActive(false);
}

void Finish::reflect(engine::TypeBuilder<Finish>& t) { t.property("IsActive", &Finish::IsActive); }
