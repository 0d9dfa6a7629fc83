#pragma once
// Plain absence tests on references. A destroyed component that is still pointed to counts
// as present here; use engine::Ref for checked references.
#include <memory>

namespace Utils {

class Null {
public:
    template <typename T> static bool Is(const T* obj) { return obj == nullptr; }
    template <typename T> static bool IsNot(const T* obj) { return obj != nullptr; }
    template <typename T> static bool Is(const std::shared_ptr<T>& obj) { return obj == nullptr; }
    template <typename T> static bool IsNot(const std::shared_ptr<T>& obj) { return obj != nullptr; }
};

} // namespace Utils
