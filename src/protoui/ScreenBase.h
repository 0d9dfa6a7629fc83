#pragma once
// Base of the kit's screens and overlays: a screen is visible exactly when its own object is
// active. Show() and Hide() write a "view" trace record (the screen's type name) whenever the
// visibility really changes.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace engine {
class World;
}

namespace QuorvelProtoUI::Core {

class ScreenBase : public engine::Component {
    ENGINE_REFLECT(ScreenBase)
public:
    virtual void Show();
    virtual void Hide();
    bool IsVisible() const;

    // Whether a kit screen whose registered type is `typeName` (or derives from it) is
    // visible (scenario waits).
    static bool isTypeVisible(const engine::World& world, const std::string& typeName);

protected:
    // Activates or deactivates the own object and traces a change.
    void setVisible(bool visible);
};

} // namespace QuorvelProtoUI::Core
