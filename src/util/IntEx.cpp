/*
 * Turns integers into display text and passes integer remapping on to FloatEx. The cast to float
 * there is exact only up to 2^24 in magnitude. KiloFormat shortens large amounts and leaves the
 * commas to GroupThousands.
 */
#include "util/IntEx.h"

#include "util/FloatEx.h"

namespace Utils {

std::string IntEx::ToOrdinal(int num) {
    if (num <= 0) return std::to_string(num);
    // The last two digits decide first: 111 leaves 11 and gives "111th", where the last digit
    // alone would give "111st".
    switch (num % 100) {
    case 11: case 12: case 13: return std::to_string(num) + "th";
    default: break;
    }
    switch (num % 10) {
    case 1: return std::to_string(num) + "st";
    case 2: return std::to_string(num) + "nd";
    case 3: return std::to_string(num) + "rd";
    default: return std::to_string(num) + "th";
    }
}

std::string IntEx::GroupThousands(int64_t num) {
    bool negative = num < 0;
    // Work on the magnitude as unsigned so the smallest int64 has a magnitude too.
    uint64_t mag = negative ? 0 - static_cast<uint64_t>(num) : static_cast<uint64_t>(num);
    std::string digits = std::to_string(mag);
    std::string out;
    // The first group takes the 1 to 3 leftover digits: 1234567 has lead 1 and becomes
    // "1,234,567".
    size_t lead = digits.size() % 3;
    if (lead == 0) lead = 3;
    out.append(digits, 0, lead);
    for (size_t i = lead; i < digits.size(); i += 3) {
        out += ',';
        out.append(digits, i, 3);
    }
    return negative ? "-" + out : out;
}

std::string IntEx::KiloFormat(int num) {
    // Tested from the largest limit down: 9999999 gives "9,999K", 10000000 gives "10M". Negative
    // numbers pass no test and are written in full.
    if (num >= 100000000) return GroupThousands(num / 1000000) + "M";
    if (num >= 10000000) return std::to_string(num / 1000000) + "M";
    if (num >= 100000) return GroupThousands(num / 1000) + "K";
    if (num >= 10000) return std::to_string(num / 1000) + "K";
    return GroupThousands(num);
}

float IntEx::Remap(int value, float from1, float to1, float from2, float to2, bool clamp) {
    return FloatEx::Remap(static_cast<float>(value), from1, to1, from2, to2, clamp);
}

float IntEx::Remap01(int value, float from1, float to1) {
    return FloatEx::Remap01(static_cast<float>(value), from1, to1);
}

} // namespace Utils
