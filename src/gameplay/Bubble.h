#pragma once
// One bubble of the cloud around the ring: inflated while the ring moves near it, shrunk at once
// while the cloud deflates.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/render/MeshDrawer.h"
#include "util/game_kinds.h"

class Bubble : public engine::Component {
    ENGINE_REFLECT(Bubble)
    ENGINE_COMPONENT_KIND(Bubble, kKindBubble)
public:
    engine::Ref<engine::MeshDrawer> Renderer;
    engine::Vec3 startPos{0, 0, 0};
    float currentScale_Mult = 0.2f;

    void Init();
    void SetScaleFactor(float scale, float dist, float isUp, float realDist);
    float StartScale() const { return startScale; }

    void onStart() override;

    // `v` rounded to two decimals, ties to even, as the comparison of inflation steps needs it.
    static float round2(float v);

private:
    float startScale = 1;
    float _lastScale = 0;
    float _lastMult = 0;
};
