#pragma once
// The full-screen advertisement of windowed builds: while the simulated network shows an ad,
// a dark page with a countdown covers the game; its close button becomes active when the
// countdown allows and ends the ad. Built from the engine's own UI components.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace engine {
class Label;
class Button;
} // namespace engine

namespace app {

class AdOverlay : public engine::Component {
    ENGINE_REFLECT(AdOverlay)
public:
    // Builds the overlay under a new canvas kept across level loads.
    static AdOverlay& create(engine::World& world);
    void onUpdate() override;

private:
    engine::SceneObject* page_ = nullptr;
    engine::Label* title_ = nullptr;
    engine::Label* countdown_ = nullptr;
    engine::Button* close_ = nullptr;
    engine::Label* closeText_ = nullptr;
};

} // namespace app
