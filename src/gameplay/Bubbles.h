#pragma once
// The bubble cloud around the ring. Ring movement feeds it; gates and the finish deflate it, and
// while it is deflated far enough it cannot clean dirt (IsFoamsAlive clear).
#include <vector>

#include "gameplay/Bubble.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/core/routine.h"
#include "platform/reflect/registry.h"

class Bubbles : public engine::Component {
    ENGINE_REFLECT(Bubbles)
public:
    std::vector<engine::Ref<Bubble>> BubblesList;
    engine::Ref<engine::SceneObject> Ring;
    bool IsFoamsAlive = true;

    void GateIn();
    void Finish();
    engine::Routine FoamOff_Delayer(float speed);

    float ToUp() const { return toUp; }
    float ToDown() const { return toDown; }

    void onStart() override;
    void onUpdate() override;

private:
    float offset = 0;
    float lastY = 0;
    float maxOffset = 0.04f;
    float toUp = 0;
    float toDown = 0;
    float foamGnrSpeed = 15;
};
