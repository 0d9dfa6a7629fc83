#pragma once
// A shop tab header: a press brings its tab one step forward in drawing order (a later
// sibling is drawn over the earlier ones).
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/Button.h"

class TabView : public engine::Component {
    ENGINE_REFLECT(TabView)
public:
    engine::Ref<engine::Button> TabButton;
    bool AutoAddClickEvent = false;

    void onStart() override;
    void onDestroy() override;
    void OnButton_Clicked();

private:
    engine::Ref<engine::Button> listening_;
};
