#pragma once
namespace Utils {

template <typename T>
class IClampable {
public:
    virtual ~IClampable() = default;
    virtual T ClampValue(T value) const = 0;
    // Clamps the variable in place.
    virtual void ClampValue(T* value) const = 0;
};

} // namespace Utils
