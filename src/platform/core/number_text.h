#pragma once
// Numbers as text, the same on every platform we build for.
//
// Writing: the shortest text that reads back to the identical value, plain or exponent form,
// whichever is shorter (plain on a tie) — the rules of std::to_chars without a format:
// 100 -> "100", 1e20 -> "1e+20", 0.1 -> "0.1", 1.5e-05 -> "1.5e-05", -0.0 -> "-0". A float is
// written with the fewest digits that read back to the same float, not the same double.
// Infinities and NaN are written as "inf", "-inf" and "nan".
//
// Reading: the whole text must be one decimal number in the same grammar std::from_chars
// reads: an optional '-', digits with an optional '.' and fraction (at least one digit in
// all), an optional exponent ('e' or 'E', optional sign, digits). No spaces, no '+' in front,
// no hexadecimal, no "inf" or "nan". The value is rounded correctly to the target type; a
// value too large for it is refused.
//
// Both work on top of the C library's exact decimal conversions (printf with a precision and
// strtod / strtof, which glibc and the web build's libc both round correctly), so native and
// web builds write and read the same texts. std::to_chars / from_chars for floating point are
// not available in the web build's C++ library.
#include <string>
#include <string_view>

namespace engine {

void appendShortest(std::string& out, double v);
void appendShortest(std::string& out, float v);
std::string formatShortest(double v);
std::string formatShortest(float v);

// True when `text` is exactly one number as described above (out is then set).
bool parseNumber(std::string_view text, double& out);
bool parseNumber(std::string_view text, float& out);

} // namespace engine
