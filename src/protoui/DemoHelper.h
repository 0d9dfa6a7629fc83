#pragma once
// Operations of the kit for the buttons of a demo scene; each goes to ProtoUIManager::Instance()
// and does nothing (beyond the manager's logged error) when there is no manager.
#include <string>

#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace QuorvelProtoUI::Core {

class DemoHelper : public engine::Component {
    ENGINE_REFLECT(DemoHelper)
public:
    // Stays until hidden.
    void ShowMessageAlways(std::string message);
    void ShowMessage2s(std::string message);
    void ShowSlideTutorial();
    void ShowSwipeTutorial();
    void ShowSwerveTutorial();
};

} // namespace QuorvelProtoUI::Core
