#pragma once
// The one-shot rewarded request the result screens share: subscribe the screen's handler to
// the facade's rewarded event, then ask for the advertisement with a reason. The handler
// removes itself on its first call (the publisher reports a watched video twice: granted,
// then closed).
//
// Nothing is subscribed when no advertisement is available (the facade would start none and
// the screen must not keep listening), and a second press while the screen already waits for
// an outcome is ignored, so one advertisement never pays twice.
#include "ads/Rewarded.h"
#include "ads/ZorazRewarded.h"
#include "platform/core/log.h"

namespace Views::detail {

template <typename T>
void requestRewarded(T* screen, bool& waiting, Kernel::Advertising::Rewarded* rewarded,
                     Kernel::Advertising::ZorazRewarded* entry, void (T::*handler)(bool), const char* reason) {
    if (!rewarded || !entry) {
        engine::logf(engine::LogLevel::Error, screen->typeName(), ": no advertisement facade was found; \"", reason,
                     "\" cannot be offered");
        return;
    }
    if (waiting) return;
    if (!rewarded->IsRewardedAvailable()) return;
    waiting = true;
    rewarded->RewardedShownEvent.add(screen, handler);
    entry->ShowRewarded(reason);
}

// The handler's first step: false when the call is not the answer to a request of ours.
template <typename T>
bool takeRewardedOutcome(T* screen, bool& waiting, Kernel::Advertising::Rewarded* rewarded, void (T::*handler)(bool)) {
    if (rewarded) rewarded->RewardedShownEvent.remove(screen, handler);
    if (!waiting) return false;
    waiting = false;
    return true;
}

} // namespace Views::detail
