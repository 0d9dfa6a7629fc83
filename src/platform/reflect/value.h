#pragma once
// Loosely typed values: the arguments and results of methods called by name (scenarios, button
// bindings, the console) and of properties.
#include <cstdint>
#include <string>
#include <variant>

namespace engine {

using Value = std::variant<std::monostate, bool, int64_t, double, std::string>;

std::string valueToText(const Value& v);
bool valueToBool(const Value& v, bool& out);
bool valueToInt(const Value& v, int64_t& out);
bool valueToDouble(const Value& v, double& out);
// Parses a scenario literal: true/false, integers, decimals, "quoted text" (with \" and \\).
// Anything else is taken as bare text.
Value parseLiteral(const std::string& text);

} // namespace engine
