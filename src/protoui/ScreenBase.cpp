/*
 * Shows and hides a screen by switching its object's active state, and answers whether it can be
 * seen. Show() and Hide() share setVisible(), which does the tracing.
 */
#include "protoui/ScreenBase.h"

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/reflect/type_lookup.h"

namespace QuorvelProtoUI::Core {

void ScreenBase::Show() { setVisible(true); }

void ScreenBase::Hide() { setVisible(false); }

bool ScreenBase::IsVisible() const { return object().activeInTree(); }

void ScreenBase::setVisible(bool visible) {
    bool before = IsVisible();
    object().setActive(visible);
    // Read back rather than taken from the argument: below an inactive parent, Show() leaves the
    // screen invisible and records nothing.
    bool now = IsVisible();
    if (now != before) engine::Trace::record("view").add("name", typeName()).add("visible", now);
}

bool ScreenBase::isTypeVisible(const engine::World& world, const std::string& typeName) {
    return engine::findComponentOfType(world, engine::Registry::instance().find(typeName), true, [](engine::Component& c) {
        // A component that is not a kit screen never counts, whatever type name was asked for.
        auto* screen = dynamic_cast<ScreenBase*>(&c);
        return screen && screen->IsVisible();
    });
}

void ScreenBase::reflect(engine::TypeBuilder<ScreenBase>& t) {
    t.fullName("QuorvelProtoUI.Core.ScreenBase");
    t.method("Show", &ScreenBase::Show);
    t.method("Hide", &ScreenBase::Hide);
    t.property("IsVisible", &ScreenBase::IsVisible);
}

} // namespace QuorvelProtoUI::Core
