#include "ads/ZorazRewarded.h"

#include "ads/Rewarded.h"
#include "platform/core/world.h"

namespace Kernel::Advertising {

void ZorazRewarded::ShowInterstitial() {
    if (Rewarded* r = world().findFirst<Rewarded>()) r->InterstitialShownEvent.raise();
}

void ZorazRewarded::reflect(engine::TypeBuilder<ZorazRewarded>& t) {
    t.fullName("Kernel.Advertising.ZorazRewarded");
    t.method("ShowInterstitial", &ZorazRewarded::ShowInterstitial);
}

void Rewarded::reflect(engine::TypeBuilder<Rewarded>& t) { t.fullName("Kernel.Advertising.Rewarded"); }

} // namespace Kernel::Advertising
