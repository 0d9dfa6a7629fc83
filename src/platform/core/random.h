#pragma once
// The game's random numbers. Everything is computed with our own integer generator and
// our own mappings (no standard-library distributions, no sin/cos), so a given seed draws
// exactly the same numbers on every platform and compiler, native or web.
//
// Generator: xoshiro128** (Blackman & Vigna), 128 bits of state, seeded through
// splitmix64 so that nearby seeds give unrelated sequences.
// Integers: Lemire's multiply-and-shift with rejection, so there is no modulo bias; the
// number of raw draws consumed varies but is itself deterministic.
// Floats: 24 random bits k map to k / (2^24 - 1), which hits 0 and 1 exactly; ranges
// are computed in double and clamped, and the two ends are returned exactly.
// Points in shapes: rejection sampling in the enclosing square or cube.
#include <array>
#include <cstdint>

#include <glm/glm.hpp>

namespace engine {

class RandomGenerator {
public:
    using State = std::array<std::uint32_t, 4>;

    // Number of steps between 0 and 1 in the float mappings: 24 bits, all a float holds.
    static constexpr std::uint32_t kUnitSteps = (1u << 24) - 1;

    explicit RandomGenerator(std::uint32_t seed = 0) { this->seed(seed); }

    void seed(std::uint32_t seed);

    // Raw state, e.g. to save a run and resume the same sequence later. An all-zero state
    // would only ever produce zeros, so setState replaces it with the seed(0) state.
    State state() const { return s_; }
    void setState(const State& state);

    std::uint32_t nextU32();

    // Uniform in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // Uniform in [min, max], both ends included (also works with min > max).
    float range(float min, float max);
    // Uniform in [0, 1], both ends included.
    float value();

    glm::vec3 pointInSphere(); // length <= 1
    glm::vec3 directionOnSphere();     // length 1 (to float precision)
    glm::vec2 pointInCircle(); // length <= 1

    // The mappings used above, from 24 random bits (0..kUnitSteps), exposed so their
    // end points can be checked without waiting for the generator to produce them.
    static float unitFromBits(std::uint32_t bits24);
    static float mapToRange(float min, float max, std::uint32_t bits24);

private:
    static constexpr std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
    std::uint32_t nextBits24() { return nextU32() >> 8; }

    State s_{};
};

// The draw and the float mapping are inline: a grass's set-up draws nine floats for each of
// up to a thousand blades, and a call each would cost more than the draw.
inline std::uint32_t RandomGenerator::nextU32() {
    const std::uint32_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

inline float RandomGenerator::mapToRange(float min, float max, std::uint32_t bits24) {
    // min + (max - min) * 1 need not round back to max in float, so the ends are returned
    // as they are and everything in between is computed in double, then clamped.
    if (bits24 == 0) return min;
    if (bits24 >= kUnitSteps) return max;
    const double u = static_cast<double>(bits24) / static_cast<double>(kUnitSteps);
    const double lo = min;
    const double hi = max;
    const auto v = static_cast<float>(lo + (hi - lo) * u);
    const float low = min < max ? min : max;
    const float high = min < max ? max : min;
    return v < low ? low : (v > high ? high : v);
}

inline float RandomGenerator::range(float min, float max) { return mapToRange(min, max, nextBits24()); }

// The shared generator most game code draws from. Seeded with 0 until the app seeds it.
class Random {
public:
    static RandomGenerator& shared();

    static void seed(std::uint32_t seed) { shared().seed(seed); }
    static int range(int minInclusive, int maxExclusive) { return shared().range(minInclusive, maxExclusive); }
    static float range(float min, float max) { return shared().range(min, max); }
    static float value() { return shared().value(); }
    static glm::vec3 pointInSphere() { return shared().pointInSphere(); }
    static glm::vec3 directionOnSphere() { return shared().directionOnSphere(); }
    static glm::vec2 pointInCircle() { return shared().pointInCircle(); }
};

} // namespace engine
