#pragma once
// Plain absence tests on references. A destroyed component that is still pointed to counts
// as present here; use engine::Ref for checked references.
#include <memory>

#include "platform/core/component.h"

namespace Utils {

class Null {
public:
    template <typename T> static bool Is(const T* obj) { return obj == nullptr; }
    template <typename T> static bool IsNot(const T* obj) { return obj != nullptr; }
    template <typename T> static bool Is(const std::shared_ptr<T>& obj) { return obj == nullptr; }
    template <typename T> static bool IsNot(const std::shared_ptr<T>& obj) { return obj != nullptr; }
    // The reference as stored, even when its target has been destroyed since.
    template <typename T> static bool Is(const engine::Ref<T>& obj) { return obj.stored() == nullptr; }
    template <typename T> static bool IsNot(const engine::Ref<T>& obj) { return obj.stored() != nullptr; }
};

} // namespace Utils
