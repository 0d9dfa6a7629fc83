#pragma once
// A shop tab header: a press brings its tab one step forward in drawing order (a later
// sibling is drawn over the earlier ones). The tab drawn on top is the one the player sees, so
// its header `Header` takes `ActiveColor` and the others `InactiveColor`.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

class TabView : public engine::Component {
    ENGINE_REFLECT(TabView)
public:
    engine::Ref<engine::Button> TabButton;
    bool AutoAddClickEvent = false;
    engine::Ref<engine::Image> Header;
    engine::Color ActiveColor = engine::Color::white();
    engine::Color InactiveColor{0.62f, 0.68f, 0.8f, 1};
    // Drawn over its sibling tabs (the last of them).
    bool IsOnTop() const;

    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;
    void OnButton_Clicked();

private:
    engine::Ref<engine::Button> listening_;
};
