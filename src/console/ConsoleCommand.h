#pragma once
// The marker that turns a member of a component into a developer console command. The
// constructor used decides the kind of row:
//
//   t.method("WinLevel_Cmd", &GameController::WinLevel_Cmd)
//       .mark(ConsoleCommand("Win level", engine::KeyCode::W));           // button with hotkey
//   t.method("AddCoins_Cmd", &GameController::AddCoins_Cmd)
//       .mark(ConsoleCommand("Add 1000 coins"));                          // button
//   t.property("TimeScale", &ZorazCore::GetTimeScale, &ZorazCore::SetTimeScale)
//       .mark(ConsoleCommand("Time scale", 0.0f, 3.0f));                  // slider over a float
//   t.property("LevelChoice", &GameController::GetLevelChoice, &GameController::SetLevelChoice)
//       .mark(ConsoleCommand("Level", std::string("LevelChoices")));     // selector
//
// Methods must take no parameters. A slider property holds a float; a selector property holds
// the 32-bit position of the current choice, and `Selector` names a parameterless method of the
// same component that returns the choices (a shared ISelectorList).
#include <optional>
#include <string>

#include "console/ConsoleInputType.h"
#include "platform/core/input.h"

namespace Kernel::Console {

struct ConsoleCommand {
    static constexpr const char* kMarkerKind = "ConsoleCommand";

    std::string Name;
    std::string Selector;
    std::optional<engine::KeyCode> Key;
    float MinValue = 0;
    float MaxValue = 0;
    ConsoleInputType Type = ConsoleInputType::Button;

    explicit ConsoleCommand(std::string name) : Name(std::move(name)) {}
    ConsoleCommand(std::string name, engine::KeyCode key) : Name(std::move(name)), Key(key) {}
    ConsoleCommand(std::string name, float minValue, float maxValue)
        : Name(std::move(name)), MinValue(minValue), MaxValue(maxValue), Type(ConsoleInputType::Slider) {}
    ConsoleCommand(std::string name, std::string selectorProperty)
        : Name(std::move(name)), Selector(std::move(selectorProperty)), Type(ConsoleInputType::Selector) {}
    // A literal second argument is the selector's method name, as with a string.
    ConsoleCommand(std::string name, const char* selectorProperty) : ConsoleCommand(std::move(name), std::string(selectorProperty)) {}
};

} // namespace Kernel::Console
