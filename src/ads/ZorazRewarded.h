#pragma once
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace Kernel::Advertising {

class ZorazRewarded : public engine::Component {
    ENGINE_REFLECT(ZorazRewarded)
public:
    // Asks for an interstitial; no network is attached yet, so the outcome is reported at once.
    void ShowInterstitial();
};

} // namespace Kernel::Advertising
