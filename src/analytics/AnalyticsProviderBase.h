#pragma once
// The contract every analytics provider keeps. Used by itself it is the development provider:
// every event is dropped.
#include <cstdint>
#include <string>

#include "analytics/ProgressionStatus.h"
#include "analytics/ResourceFlowType.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace Kernel::Analysis {

// Names of the enumerations in scene data, scenarios and traces.
void registerAnalyticsEnums();

class AnalyticsProviderBase : public engine::Component {
    ENGINE_REFLECT(AnalyticsProviderBase)
public:
    virtual void Initialize() {}
    virtual void ProgressionEvent(ProgressionStatus status, std::string progression01) {
        (void)status;
        (void)progression01;
    }
    virtual void DesignEvent(std::string eventName) { (void)eventName; }
    virtual void DesignEvent(std::string eventName, float eventValue) {
        (void)eventName;
        (void)eventValue;
    }
    virtual void ResourceEvent(ResourceFlowType flowType, int32_t amount, std::string currency, std::string type,
                               std::string id) {
        (void)flowType;
        (void)amount;
        (void)currency;
        (void)type;
        (void)id;
    }
};

} // namespace Kernel::Analysis
