#pragma once
// A short scale pulse: Bump() grows the object linearly to bumpScale times its rest scale in
// the first half of bumpDuration and shrinks it back in the second. While idle it holds the
// object at its rest scale every frame (other scale changes are overridden).
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/reflect/registry.h"

namespace QuorvelProtoUI::Core {

class Bumpable : public engine::Component {
    ENGINE_REFLECT(Bumpable)
public:
    float bumpScale = 1.25f;
    float bumpDuration = 0.2f;

    void onStart() override;
    void onUpdate() override;
    // Starts a bump; one in progress starts over from the rest scale.
    void Bump();
    // One frame of `dt` seconds.
    void step(float dt);
    float countdown() const { return _countdown; }

private:
    void measure();
    engine::Vec3 _startScale{1, 1, 1};
    engine::Vec3 _maxScale{1, 1, 1};
    float _countdown = 0;
    bool measured_ = false;
};

} // namespace QuorvelProtoUI::Core
