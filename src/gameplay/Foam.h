#pragma once
// A foam piece on the body: grows with `t` (raised by FoamGrowth or an animation), its surface
// drifts through cellular noise, and once fully grown it falls off as a free physics object.
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/mesh/CellularNoiseDeformer.h"
#include "platform/reflect/registry.h"
#include "util/game_kinds.h"

class Foam : public engine::Component {
    ENGINE_REFLECT(Foam)
    ENGINE_COMPONENT_KIND(Foam, kKindFoam)
public:
    engine::Ref<engine::CellularNoiseDeformer> Noise;
    float t = 0;

    void SetLocalPos(engine::Vec3 pos);
    // Growth and drop without the noise drift, one pass per frame until the drop.
    engine::Routine Delayer();
    bool IsDropped() const { return _drop; }

    void onUpdate() override;

private:
    // Scale from t; at full growth leaves the body. True once dropped.
    bool growStep();
    bool _drop = false;
};
