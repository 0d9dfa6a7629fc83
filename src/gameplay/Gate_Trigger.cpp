/*
 * Forwards the first trigger entry to another object as a request carrying `Cutter`, then ignores
 * later ones.
 */
#include "gameplay/Gate_Trigger.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/physics/Collider.h"

void Gate_Trigger::onTriggerEnter(engine::Collider&) {
    if (isCutt) return;
    if (engine::SceneObject* c = Controller.get()) c->sendRequest("Cutt", Cutter.get());
    else engine::logf(engine::LogLevel::Info, "Gate_Trigger on ", object().path(), ": no Controller to cut");
    // Set even without a Controller, so the message is logged once and a Controller assigned later
    // gets no request.
    isCutt = true;
}

void Gate_Trigger::reflect(engine::TypeBuilder<Gate_Trigger>& t) {
    t.field("Cutter", &Gate_Trigger::Cutter);
    t.field("Controller", &Gate_Trigger::Controller);
    t.property("IsSent", &Gate_Trigger::IsSent);
}
