#pragma once
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/reflect/registry.h"

namespace Kernel::Advertising {

class Rewarded : public engine::Component {
    ENGINE_REFLECT(Rewarded)
public:
    // Raised once after each interstitial request, whether or not one was shown.
    engine::Event<> InterstitialShownEvent;
};

} // namespace Kernel::Advertising
