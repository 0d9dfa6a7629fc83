#pragma once
// The production analytics provider: hands every event to the analytics service
// (platform/analytics_service), which keeps it on disk until it is delivered.
#include "analytics/AnalyticsProviderBase.h"
#include "platform/analytics_service/analytics_service.h"

namespace Kernel::Analysis {

class GaAnalyticsProvider : public AnalyticsProviderBase {
    ENGINE_REFLECT(GaAnalyticsProvider)
public:
    void Initialize() override;
    void ProgressionEvent(ProgressionStatus status, std::string progression01) override;
    void DesignEvent(std::string eventName) override;
    void DesignEvent(std::string eventName, float eventValue) override;
    void ResourceEvent(ResourceFlowType flowType, int32_t amount, std::string currency, std::string type,
                       std::string id) override;

    // The service's codes are ours plus one; anything unknown is the service's undefined.
    static engine::AnalyticsProgressStatus MapStatus(ProgressionStatus status);
    // Source stays a source; every other value counts as a sink.
    static engine::AnalyticsFlow MapFlow(ResourceFlowType flowType);
};

} // namespace Kernel::Analysis
