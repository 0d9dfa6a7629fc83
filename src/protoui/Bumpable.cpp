#include "protoui/Bumpable.h"

#include <algorithm>

#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace QuorvelProtoUI::Core {

void Bumpable::measure() {
    _startScale = transform().localScale();
    _maxScale = _startScale * bumpScale;
    measured_ = true;
}

void Bumpable::onStart() {
    if (!measured_) measure();
}

void Bumpable::Bump() {
    // A bump before the first frame would otherwise take its rest scale from nothing.
    if (!measured_) measure();
    transform().setLocalScale(_startScale);
    _countdown = bumpDuration;
}

void Bumpable::step(float dt) {
    if (!measured_) measure();
    const float d = bumpDuration;
    const float c = _countdown;
    const float e = d - c;
    // A zero duration has no halves: 2e/d would divide by zero.
    float k = d > 0 ? 2 * e / d : 2.0f;
    if (c > d / 2) transform().setLocalScale(glm::mix(_startScale, _maxScale, std::clamp(k, 0.0f, 1.0f)));
    else if (c > 0) transform().setLocalScale(glm::mix(_maxScale, _startScale, std::clamp(k - 1, 0.0f, 1.0f)));
    else transform().setLocalScale(_startScale);
    _countdown -= dt;
}

void Bumpable::onUpdate() { step(world().time().frameTime); }

void Bumpable::reflect(engine::TypeBuilder<Bumpable>& t) {
    t.fullName("QuorvelProtoUI.Core.Bumpable");
    t.field("bumpScale", &Bumpable::bumpScale);
    t.field("bumpDuration", &Bumpable::bumpDuration);
    t.method("Bump", &Bumpable::Bump);
    t.property("countdown", &Bumpable::countdown);
}

} // namespace QuorvelProtoUI::Core
