#pragma once
// The marker that records what a development switch must hold in a shipped build. Nothing in
// the running game reads it; `zoraz validate --release` checks the shipped data against it.
//
//   t.field("Debug", &Rewarded::Debug).mark(AssertAttribute(AssertionConditionType::False));
//   t.field("NumFakeItems", &ShopTabViewBase::NumFakeItems)
//       .mark(AssertAttribute(AssertionConditionType::Equals, 0));
#include <string>

#include "platform/reflect/value.h"

namespace Kernel::Console {

enum class AssertionConditionType { True = 0, False = 1, Null = 2, NonNull = 3, Equals = 4 };

struct AssertAttribute {
    static constexpr const char* kMarkerKind = "Assert";

    AssertionConditionType Type = AssertionConditionType::False;
    engine::Value Value;  // what Equals compares with

    explicit AssertAttribute(AssertionConditionType type, engine::Value value = {}) : Type(type), Value(std::move(value)) {}
    AssertAttribute(AssertionConditionType type, int value) : Type(type), Value(static_cast<int64_t>(value)) {}
    AssertAttribute(AssertionConditionType type, const char* value) : Type(type), Value(std::string(value)) {}
};

} // namespace Kernel::Console
