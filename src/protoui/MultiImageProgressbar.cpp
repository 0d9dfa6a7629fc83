#include "protoui/MultiImageProgressbar.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/ui/RectLayout.h"

namespace QuorvelProtoUI::Core {

float MultiImageProgressbar::widthOf(const engine::Image& img) {
    const auto* rect = img.object().getComponent<engine::RectLayout>();
    return rect ? rect->width() : 0.0f;
}

void MultiImageProgressbar::onStart() {
    _totalWidth = 0;
    for (auto& ref : images)
        if (engine::Image* img = ref.get()) _totalWidth += widthOf(*img);
    measured_ = true;
    SetValue(0);
}

void MultiImageProgressbar::SetValue(float v) {
    // A value set before the first frame still needs the widths.
    if (!measured_) onStart();
    if (!std::isfinite(v)) v = 0;
    float sum = 0;
    for (auto& ref : images) {
        engine::Image* img = ref.get();
        if (!img) continue;
        // Segments of no width (or a bar of no width at all) take no share: they are full
        // once the value reaches them, and never divide by zero.
        float share = _totalWidth > 0 ? widthOf(*img) / _totalWidth : 0.0f;
        float fill = share > 0 ? (v - sum) / share : (v >= sum && v > 0 ? 1.0f : 0.0f);
        img->setFillAmount(std::clamp(fill, 0.0f, 1.0f));
        sum += share;
    }
}

void MultiImageProgressbar::reflect(engine::TypeBuilder<MultiImageProgressbar>& t) {
    t.base<ProgressbarBase>();
    t.fullName("QuorvelProtoUI.Core.MultiImageProgressbar");
    t.field("images", &MultiImageProgressbar::images);
}

} // namespace QuorvelProtoUI::Core
