/*
 * Keeps a number, writes it to an optional label and can start the inherited scale pulse. The
 * two-argument SetValue() goes through the one-argument form, so stored value and text change
 * together.
 */
#include "protoui/CoinCounter.h"

#include "platform/json/json.h"

namespace QuorvelProtoUI::Core {

void CoinCounter::SetValue(float v) {
    // Stored even without a label, because callers add to value().
    _value = v;
    // The shortest text that reads back as the value: 120 stays "120", 12.5 is "12.5".
    if (engine::Label* l = currencyText.get()) l->setText(engine::formatFloat(v));
}

void CoinCounter::SetValue(float v, bool bump) {
    SetValue(v);
    if (bump) Bump();
}

void CoinCounter::reflect(engine::TypeBuilder<CoinCounter>& t) {
    t.base<Bumpable>();
    t.fullName("QuorvelProtoUI.Core.CoinCounter");
    t.field("currencyText", &CoinCounter::currencyText);
    t.method("SetValue", static_cast<void (CoinCounter::*)(float)>(&CoinCounter::SetValue));
    t.method("SetValue", static_cast<void (CoinCounter::*)(float, bool)>(&CoinCounter::SetValue));
    t.property("value", &CoinCounter::value);
}

} // namespace QuorvelProtoUI::Core
