#pragma once
// Puts the bot that plays runs (`autoplay on`) within reach of the developer console: a
// selector "Bot" with the choices "Off" 0 and "On" 1. The boot scene carries one.
#include <cstdint>
#include <memory>

#include "console/SelectorList.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace app {

class AutoplaySwitch : public engine::Component {
    ENGINE_REFLECT(AutoplaySwitch)
public:
    int32_t GetBot() const;
    void SetBot(int32_t on);
    std::shared_ptr<Kernel::Console::ISelectorList> BotChoices() const;
};

} // namespace app
