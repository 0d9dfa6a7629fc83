#pragma once
// The console's selector row: previous / next buttons step through the choices (wrapping
// round at both ends), the middle button shows "<name> - <choice>" and applies the choice by
// raising actionExecuted with its value. With one choice or none the buttons do nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "console/SelectorList.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/reflect/registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace Kernel::Console {

class ConsoleSelector : public engine::Component {
    ENGINE_REFLECT(ConsoleSelector)
public:
    engine::Ref<engine::Button> leftButton;
    engine::Ref<engine::Button> rightButton;
    engine::Ref<engine::Button> actionButton;
    engine::Ref<engine::Label> actionText;

    int32_t _index = 0;
    std::vector<SelectorPair> _list;
    std::string _propertyName;
    engine::Event<const engine::Value&> actionExecuted;

    void Set(const std::string& name) { _propertyName = name; }
    // Stores `index` (unless it is -1), copies the choices and refreshes the label. A null
    // list leaves no choices.
    void SetValues(const ISelectorList* selector, int index);

    // The buttons are wired on the first frame, once the choices are known.
    void onStart() override;

    void Previous();
    void Next();
    void Apply();

private:
    void refresh();
};

} // namespace Kernel::Console
