#include "platform/core/random.h"
#include "platform/core/services.h"

#include <cmath>

namespace engine {
namespace {

std::uint64_t splitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

void RandomGenerator::seed(std::uint32_t seed) {
    std::uint64_t sm = seed;
    const std::uint64_t a = splitMix64(sm);
    const std::uint64_t b = splitMix64(sm);
    s_ = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(b),
          static_cast<std::uint32_t>(b >> 32)};
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

void RandomGenerator::setState(const State& state) {
    if ((state[0] | state[1] | state[2] | state[3]) == 0) {
        seed(0);
        return;
    }
    s_ = state;
}

int RandomGenerator::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // The high half of draw * span is the result; draws whose low half falls below
    // 2^32 mod span are the ones that would favour some results, so they are redrawn.
    std::uint64_t m = static_cast<std::uint64_t>(nextU32()) * span;
    auto low = static_cast<std::uint32_t>(m);
    if (low < span) {
        const std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(nextU32()) * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(m >> 32));
}

float RandomGenerator::unitFromBits(std::uint32_t bits24) {
    if (bits24 >= kUnitSteps) return 1.0f;
    // Both numbers are exact in a float and IEEE division is correctly rounded, so this
    // is the same value everywhere.
    return static_cast<float>(bits24) / static_cast<float>(kUnitSteps);
}

float RandomGenerator::value() { return unitFromBits(nextBits24()); }

glm::vec3 RandomGenerator::pointInSphere() {
    for (;;) {
        const float x = range(-1.0f, 1.0f);
        const float y = range(-1.0f, 1.0f);
        const float z = range(-1.0f, 1.0f);
        if (x * x + y * y + z * z <= 1.0f) return {x, y, z};
    }
}

glm::vec3 RandomGenerator::directionOnSphere() {
    for (;;) {
        const float x = range(-1.0f, 1.0f);
        const float y = range(-1.0f, 1.0f);
        const float z = range(-1.0f, 1.0f);
        const float len2 = x * x + y * y + z * z;
        // Points very near the centre would amplify rounding when scaled up.
        if (len2 <= 1.0f && len2 > 1e-4f) {
            const float len = std::sqrt(len2); // correctly rounded everywhere, unlike sin/cos
            return {x / len, y / len, z / len};
        }
    }
}

glm::vec2 RandomGenerator::pointInCircle() {
    for (;;) {
        const float x = range(-1.0f, 1.0f);
        const float y = range(-1.0f, 1.0f);
        if (x * x + y * y <= 1.0f) return {x, y};
    }
}

namespace {
// The shared generator of a run, seeded 0 until the run seeds it.
struct SharedRandom {
    RandomGenerator generator{0};
};
} // namespace

RandomGenerator& Random::shared() { return Services::current().get<SharedRandom>().generator; }

} // namespace engine
