#pragma once
// The console's slider row: the command's name, its value with two decimals, and the slider.
#include <string>

#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

namespace Kernel::Console {

class ConsoleSlider : public engine::Component {
    ENGINE_REFLECT(ConsoleSlider)
public:
    engine::Ref<engine::Slider> Slider;
    engine::Ref<engine::Label> Name;
    engine::Ref<engine::Label> Value;

    // Names the row, shows `value` as "0.00" and sets the slider's bounds; the slider itself
    // does not move.
    void Set(const std::string& name, float value, float minValue, float maxValue);
    // Moves the slider to `value` (without raising its change event).
    void SetValue(float value);

    // "0.00": two decimals, as the value label shows them.
    static std::string format(float value);
};

} // namespace Kernel::Console
