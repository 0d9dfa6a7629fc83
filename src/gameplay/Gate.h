#pragma once
// A gate on the track. The first collider through it pulses the body, deflates the bubble cloud,
// changes the body's speed along `Curve`, spawns foam at its points, hands over its modifiers,
// then fades out and disappears.
#include <vector>

#include "gameplay/Player.h"
#include "gameplay/Player_Modifier.h"
#include "platform/anim/curve.h"
#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/core/routine.h"
#include "platform/reflect/registry.h"
#include "platform/render/material.h"
#include "platform/scene/scene_data.h"

class Gate : public engine::Component {
    ENGINE_REFLECT(Gate)
public:
    engine::AssetRef<engine::Material> AlphaMaterial;
    std::vector<engine::Ref<engine::SceneObject>> Effects;
    std::vector<engine::Ref<engine::SceneObject>> SpownFoam_Points;
    engine::Ref<::Player> Player;
    std::vector<engine::Ref<Player_Modifier>> ModifiersToPlayer;
    engine::ValueCurve Curve;
    // Spawned at the body when the gate is entered.
    engine::TemplateRef EntryFx;

    engine::Routine SpeedChenger();
    engine::Routine ModifierDilayer();
    engine::Routine AlphaCheng();
    bool IsEntered() const { return _entered; }

    void onTriggerEnter(engine::Collider& other) override;

private:
    bool _entered = false;
};
