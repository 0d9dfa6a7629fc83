/*
 * Fills the slider row: Set writes both labels and the bounds, and SetValue moves the slider, so a
 * new row gets Set first and then SetValue, with the bounds already in place.
 */
#include "console/ConsoleSlider.h"

#include <cmath>
#include <cstdio>

namespace Kernel::Console {

std::string ConsoleSlider::format(float value) {
    // 64 characters hold the longest finite float: a sign, 39 digits, the point and two decimals
    // make 43.
    char buf[64];
    double v = value;
    if (!std::isfinite(v)) return v != v ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    if (s == "-0.00") s = "0.00";  // a value that rounds to zero is shown without a sign
    return s;
}

void ConsoleSlider::Set(const std::string& name, float value, float minValue, float maxValue) {
    if (engine::Label* n = Name.get()) n->setText(name);
    if (engine::Label* v = Value.get()) v->setText(format(value));
    if (engine::Slider* s = Slider.get()) {
        s->setMinValue(minValue);
        s->setMaxValue(maxValue);
    }
}

void ConsoleSlider::SetValue(float value) {
    // The slider's change handler calls this, so a notification here would run that handler again.
    if (engine::Slider* s = Slider.get()) s->setValueWithoutNotify(value);
}

void ConsoleSlider::reflect(engine::TypeBuilder<ConsoleSlider>& t) {
    t.fullName("Kernel.Console.ConsoleSlider");
    t.field("Slider", &ConsoleSlider::Slider);
    t.field("Name", &ConsoleSlider::Name);
    t.field("Value", &ConsoleSlider::Value);
    t.method("SetValue", &ConsoleSlider::SetValue);
}

} // namespace Kernel::Console
