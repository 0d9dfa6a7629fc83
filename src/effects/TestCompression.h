#pragma once
// A placeholder component scenes may carry; it does nothing.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class TestCompression : public engine::Component {
    ENGINE_REFLECT(TestCompression)
};
