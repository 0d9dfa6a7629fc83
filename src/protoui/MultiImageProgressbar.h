#pragma once
// A bar made of several filled images side by side: one value in 0..1 fills them one after
// another, each segment taking its own share of the bar (its width over the sum of widths).
#include <vector>

#include "platform/ui/Image.h"
#include "protoui/ProgressbarBase.h"

namespace QuorvelProtoUI::Core {

class MultiImageProgressbar : public ProgressbarBase {
    ENGINE_REFLECT(MultiImageProgressbar)
public:
    std::vector<engine::Ref<engine::Image>> images;

    void onStart() override;
    void SetValue(float v) override;

private:
    static float widthOf(const engine::Image& img);
    float _totalWidth = 0;
    bool measured_ = false;
};

} // namespace QuorvelProtoUI::Core
