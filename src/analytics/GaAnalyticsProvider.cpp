/*
 * Forwards each event to the shared analytics service, translating the game's enumerations into
 * the service's own on the way. The provider holds no state; Initialize starts the same shared
 * service that the event methods use.
 */
#include "analytics/GaAnalyticsProvider.h"

namespace Kernel::Analysis {

engine::AnalyticsProgressStatus GaAnalyticsProvider::MapStatus(ProgressionStatus status) {
    switch (status) {
    case ProgressionStatus::Start: return engine::AnalyticsProgressStatus::Start;
    case ProgressionStatus::Complete: return engine::AnalyticsProgressStatus::Complete;
    case ProgressionStatus::Fail: return engine::AnalyticsProgressStatus::Fail;
    }
    // Reached only by a value outside the three enumerators, such as an integer cast to the
    // enumeration.
    return engine::AnalyticsProgressStatus::Undefined;
}

engine::AnalyticsFlow GaAnalyticsProvider::MapFlow(ResourceFlowType flowType) {
    return flowType == ResourceFlowType::Source ? engine::AnalyticsFlow::Source : engine::AnalyticsFlow::Sink;
}

void GaAnalyticsProvider::Initialize() { engine::AnalyticsService::shared().initialize(); }

void GaAnalyticsProvider::ProgressionEvent(ProgressionStatus status, std::string progression01) {
    engine::AnalyticsService::shared().progressionEvent(MapStatus(status), progression01);
}

void GaAnalyticsProvider::DesignEvent(std::string eventName) {
    engine::AnalyticsService::shared().designEvent(eventName);
}

void GaAnalyticsProvider::DesignEvent(std::string eventName, float eventValue) {
    engine::AnalyticsService::shared().designEvent(eventName, eventValue);
}

void GaAnalyticsProvider::ResourceEvent(ResourceFlowType flowType, int32_t amount, std::string currency,
                                        std::string type, std::string id) {
    // The service takes the currency before the amount, unlike this method. The amount becomes a
    // float, which holds whole numbers exactly up to 16777216.
    engine::AnalyticsService::shared().resourceEvent(MapFlow(flowType), currency, static_cast<float>(amount), type,
                                                     id);
}

void GaAnalyticsProvider::reflect(engine::TypeBuilder<GaAnalyticsProvider>& t) {
    t.fullName("Kernel.Analysis.GaAnalyticsProvider");
    // The event methods are registered by the base; as they are virtual, calls through those
    // member pointers reach the overrides here.
    t.base<AnalyticsProviderBase>();
}

} // namespace Kernel::Analysis
