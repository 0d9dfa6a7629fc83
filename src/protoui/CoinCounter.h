#pragma once
// The kit's coin counter: a number (a whole value prints without a decimal point) that can
// bump when it changes.
#include "platform/ui/Label.h"
#include "protoui/Bumpable.h"

namespace QuorvelProtoUI::Core {

class CoinCounter : public Bumpable {
    ENGINE_REFLECT(CoinCounter)
public:
    engine::Ref<engine::Label> currencyText;

    void SetValue(float v);
    void SetValue(float v, bool bump);
    float value() const { return _value; }

private:
    float _value = 0;
};

} // namespace QuorvelProtoUI::Core
