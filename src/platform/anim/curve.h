#pragma once
// Animation curves: keyframes with tangents, evaluated as cubic Hermite segments. Before the
// first key the curve holds the first value, after the last key the last value. Keys are kept
// in ascending time (scene data may list them in any order: sortKeys() runs on construction
// and Evaluate() reads a curve filled out of order through a sorted copy).
#include <vector>

#include "platform/reflect/registry.h"

namespace engine {

struct CurveKey {
    ENGINE_REFLECT(CurveKey)
public:
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving the key; infinite: hold the value until the next key
    bool operator==(const CurveKey&) const = default;
};

struct ValueCurve {
    ENGINE_REFLECT(ValueCurve)
public:
    std::vector<CurveKey> keys;

    ValueCurve() = default;
    explicit ValueCurve(std::vector<CurveKey> k) : keys(std::move(k)) { sortKeys(); }

    // 0 for an empty curve.
    float Evaluate(float t) const;
    void AddKey(float time, float value);
    void sortKeys();
    int length() const { return static_cast<int>(keys.size()); }
    bool operator==(const ValueCurve&) const = default;

    static ValueCurve Linear(float t0, float v0, float t1, float v1);
    static ValueCurve Constant(float t0, float t1, float value);
    // Flat tangents at both ends: slow in, slow out.
    static ValueCurve EaseInOut(float t0, float v0, float t1, float v1);
};

} // namespace engine
