#include "protoui/ScreenBase.h"

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace QuorvelProtoUI::Core {

void ScreenBase::Show() { setVisible(true); }

void ScreenBase::Hide() { setVisible(false); }

bool ScreenBase::IsVisible() const { return object().activeInTree(); }

void ScreenBase::setVisible(bool visible) {
    bool before = IsVisible();
    object().setActive(visible);
    bool now = IsVisible();
    if (now != before) engine::Trace::record("view").add("name", typeName()).add("visible", now);
}

bool ScreenBase::isTypeVisible(const engine::World& world, const std::string& typeName) {
    const engine::TypeInfo* want = engine::Registry::instance().find(typeName);
    if (!want) return false;
    bool visible = false;
    world.forEachComponent(true, [&](engine::Component* c) {
        auto* screen = dynamic_cast<ScreenBase*>(c);
        if (!screen) return true;
        const engine::TypeInfo* t = engine::Registry::instance().typeOf(*c);
        if (t && t->isA(want) && screen->IsVisible()) visible = true;
        return !visible;
    });
    return visible;
}

void ScreenBase::reflect(engine::TypeBuilder<ScreenBase>& t) {
    t.fullName("QuorvelProtoUI.Core.ScreenBase");
    t.method("Show", &ScreenBase::Show);
    t.method("Hide", &ScreenBase::Hide);
    t.property("IsVisible", &ScreenBase::IsVisible);
}

} // namespace QuorvelProtoUI::Core
