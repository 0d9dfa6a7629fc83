/*
 * Registers the analytics enumerations and the base provider's methods with the engine's
 * reflection registry, so they can be reached by name.
 */
#include "analytics/AnalyticsProviderBase.h"

namespace Kernel::Analysis {

void registerAnalyticsEnums() {
    auto& r = engine::Registry::instance();
    r.addEnum<ProgressionStatus>("ProgressionStatus", {{"Start", 0}, {"Complete", 1}, {"Fail", 2}});
    r.addEnum<ResourceFlowType>("ResourceFlowType", {{"Source", 0}, {"Sink", 1}});
}

void AnalyticsProviderBase::reflect(engine::TypeBuilder<AnalyticsProviderBase>& t) {
    using P = AnalyticsProviderBase;
    t.fullName("Kernel.Analysis.AnalyticsProviderBase");
    t.method("Initialize", &P::Initialize);
    t.method("ProgressionEvent", &P::ProgressionEvent);
    // DesignEvent is overloaded, so the cast selects which signature's address is taken; without
    // it the template argument would be ambiguous.
    t.method("DesignEvent", static_cast<void (P::*)(std::string)>(&P::DesignEvent));
    t.method("DesignEvent", static_cast<void (P::*)(std::string, float)>(&P::DesignEvent));
    t.method("ResourceEvent", &P::ResourceEvent);
}

} // namespace Kernel::Analysis
