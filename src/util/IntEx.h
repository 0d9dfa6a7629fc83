#pragma once
// Helpers on 32-bit integers: ordinal and coin texts, remapping, and sums that wrap.
#include <cstdint>
#include <string>

namespace Utils {

class IntEx {
public:
    // "1st", "2nd", "11th", ...; zero and negative numbers as plain digits.
    static std::string ToOrdinal(int num);
    // Coin amounts: "9,999", "12K", "1,234K", "12M", "123M" (quotients truncated).
    static std::string KiloFormat(int num);
    static float Remap(int value, float from1, float to1, float from2, float to2, bool clamp = false);
    static float Remap01(int value, float from1, float to1);

    // Digits grouped by thousands with commas, minus sign in front ("-5,000").
    static std::string GroupThousands(int64_t num);

    // 32-bit arithmetic that wraps as two's complement instead of overflowing: amounts in
    // the game model are not guarded, and an overflow must not be undefined behaviour.
    static int32_t AddWrapping(int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    }
    static int32_t SubWrapping(int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    }
    static int32_t MulWrapping(int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    }
    // Stops at the ends of the 32-bit range instead (counters that must never turn negative).
    static int32_t AddSaturating(int32_t a, int32_t b) {
        const int64_t sum = static_cast<int64_t>(a) + b;
        if (sum > INT32_MAX) return INT32_MAX;
        if (sum < INT32_MIN) return INT32_MIN;
        return static_cast<int32_t>(sum);
    }
};

} // namespace Utils
