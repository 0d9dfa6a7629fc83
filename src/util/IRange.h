/*
 * Interface for ranges, with a membership test and a random draw.
 */
#pragma once
namespace Utils {

template <typename T>
class IRange {
public:
    virtual ~IRange() = default;
    virtual bool IsInRange(T value) const = 0;
    virtual T Random() const = 0;
};

} // namespace Utils
