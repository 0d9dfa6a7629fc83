#pragma once
// The shipped-build check behind `zoraz validate --release`: every field that carries an
// AssertAttribute must hold its shipped value in the data a shipped run reads. Each scene and
// template under the data folder is built (nothing is woken) and each data asset is loaded, so
// a field's value is the one a run would see: the scene data's, else the data asset's, else the
// code default.
//
// One text per breach: "<file>: <object path>: <Type>.<field> must be false (is true)".
#include <string>
#include <vector>

#include "console/AssertAttribute.h"
#include "platform/reflect/registry.h"

namespace Kernel::Console {

std::vector<std::string> checkShippedSwitches();

// Whether the value at `value` (of type `type`) meets the condition; `shown` receives the
// value as the breach line writes it, `wanted` what the condition asks for.
bool meetsCondition(const AssertAttribute& condition, const engine::ValueType& type, const void* value, std::string& shown,
                    std::string& wanted);

} // namespace Kernel::Console
