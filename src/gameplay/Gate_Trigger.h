#pragma once
// The first time anything enters this volume it sends the "Cutt" request to `Controller`.
#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/registry.h"

class Gate_Trigger : public engine::Component {
    ENGINE_REFLECT(Gate_Trigger)
public:
    engine::Ref<engine::SceneObject> Cutter;
    engine::Ref<engine::SceneObject> Controller;
    bool IsSent() const { return isCutt; }

    void onTriggerEnter(engine::Collider& other) override;

private:
    bool isCutt = false;
};
