#pragma once
// Four floats at a time, with the same results as four scalar operations: every operation here
// is one IEEE operation per lane (add, sub, mul, div, sqrt, compare, bit logic, floor), nothing
// fused or approximated, so code written with these gives the bits of the same code written per
// point. SSE2 natively, wasm SIMD128 in the web build (-msimd128), plain arrays elsewhere.
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ENGINE_SIMD4_SSE2 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define ENGINE_SIMD4_WASM 1
#endif

namespace engine::simd4 {

#if defined(ENGINE_SIMD4_SSE2)
using F4 = __m128;
inline F4 load(const float* p) { return _mm_loadu_ps(p); }
inline void store(float* p, F4 v) { _mm_storeu_ps(p, v); }
inline F4 splat(float f) { return _mm_set1_ps(f); }
inline F4 add(F4 a, F4 b) { return _mm_add_ps(a, b); }
inline F4 sub(F4 a, F4 b) { return _mm_sub_ps(a, b); }
inline F4 mul(F4 a, F4 b) { return _mm_mul_ps(a, b); }
inline F4 div(F4 a, F4 b) { return _mm_div_ps(a, b); }
inline F4 sqrt(F4 a) { return _mm_sqrt_ps(a); }
// a < b ? a : b per lane, as std::min(b, a) picks.
inline F4 min(F4 a, F4 b) { return _mm_min_ps(a, b); }
inline F4 max(F4 a, F4 b) { return _mm_max_ps(a, b); }
inline F4 lt(F4 a, F4 b) { return _mm_cmplt_ps(a, b); }
inline F4 le(F4 a, F4 b) { return _mm_cmple_ps(a, b); }
inline F4 gt(F4 a, F4 b) { return _mm_cmpgt_ps(a, b); }
inline F4 ge(F4 a, F4 b) { return _mm_cmpge_ps(a, b); }
inline F4 eq(F4 a, F4 b) { return _mm_cmpeq_ps(a, b); }
inline F4 neq(F4 a, F4 b) { return _mm_cmpneq_ps(a, b); }  // also where either is not a number
inline F4 bitAnd(F4 a, F4 b) { return _mm_and_ps(a, b); }
inline F4 bitOr(F4 a, F4 b) { return _mm_or_ps(a, b); }
inline F4 andNot(F4 mask, F4 b) { return _mm_andnot_ps(mask, b); }  // ~mask & b
inline F4 select(F4 mask, F4 a, F4 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
inline int laneMask(F4 m) { return _mm_movemask_ps(m); }
// Whether all four lanes hold the same bits (so -0 differs from +0, and a not-a-number equals itself).
inline bool sameBits(F4 a, F4 b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b))) == 0xffff;
}
// All ones in the lanes where a and b hold the same bits, else zero.
inline F4 eqBits(F4 a, F4 b) { return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b))); }
// Lanes truncated to int32 (valid for |x| < 2^31) and back.
inline F4 truncated(F4 x) { return _mm_cvtepi32_ps(_mm_cvttps_epi32(x)); }
inline void toInts(F4 x, int32_t* out) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(x)); }
// Rows a..d of a 4 x 4 block to its first three columns.
inline void transpose3(F4 a, F4 b, F4 c, F4 d, F4& x, F4& y, F4& z) {
    F4 t0 = _mm_unpacklo_ps(a, b), t1 = _mm_unpacklo_ps(c, d), t2 = _mm_unpackhi_ps(a, b), t3 = _mm_unpackhi_ps(c, d);
    x = _mm_movelh_ps(t0, t1);
    y = _mm_movehl_ps(t1, t0);
    z = _mm_movelh_ps(t2, t3);
}
// Four floats from p at four indices.
inline F4 gather(const float* p, const uint32_t* i) { return _mm_setr_ps(p[i[0]], p[i[1]], p[i[2]], p[i[3]]); }
// Columns x, y, z, w to the four rows (x, y, z, w) of lanes 0, 1, 2 and 3.
inline void toRows(F4 x, F4 y, F4 z, F4 w, F4* rows) {
    F4 t0 = _mm_unpacklo_ps(x, y), t1 = _mm_unpacklo_ps(z, w), t2 = _mm_unpackhi_ps(x, y), t3 = _mm_unpackhi_ps(z, w);
    rows[0] = _mm_movelh_ps(t0, t1);
    rows[1] = _mm_movehl_ps(t1, t0);
    rows[2] = _mm_movelh_ps(t2, t3);
    rows[3] = _mm_movehl_ps(t3, t2);
}
// Lanes 0 and 1 of a and b in turn (a0, b0, a1, b1), and lanes 2 and 3 (a2, b2, a3, b3).
inline F4 interleaveLow(F4 a, F4 b) { return _mm_unpacklo_ps(a, b); }
inline F4 interleaveHigh(F4 a, F4 b) { return _mm_unpackhi_ps(a, b); }
#elif defined(ENGINE_SIMD4_WASM)
using F4 = v128_t;
inline F4 load(const float* p) { return wasm_v128_load(p); }
inline void store(float* p, F4 v) { wasm_v128_store(p, v); }
inline F4 splat(float f) { return wasm_f32x4_splat(f); }
inline F4 add(F4 a, F4 b) { return wasm_f32x4_add(a, b); }
inline F4 sub(F4 a, F4 b) { return wasm_f32x4_sub(a, b); }
inline F4 mul(F4 a, F4 b) { return wasm_f32x4_mul(a, b); }
inline F4 div(F4 a, F4 b) { return wasm_f32x4_div(a, b); }
inline F4 sqrt(F4 a) { return wasm_f32x4_sqrt(a); }
// The pseudo-minimum (b < a ? b : a) is the lane rule the SSE2 side and std::min share.
inline F4 min(F4 a, F4 b) { return wasm_f32x4_pmin(b, a); }
inline F4 max(F4 a, F4 b) { return wasm_f32x4_pmax(b, a); }
inline F4 lt(F4 a, F4 b) { return wasm_f32x4_lt(a, b); }
inline F4 le(F4 a, F4 b) { return wasm_f32x4_le(a, b); }
inline F4 gt(F4 a, F4 b) { return wasm_f32x4_gt(a, b); }
inline F4 ge(F4 a, F4 b) { return wasm_f32x4_ge(a, b); }
inline F4 eq(F4 a, F4 b) { return wasm_f32x4_eq(a, b); }
inline F4 neq(F4 a, F4 b) { return wasm_f32x4_ne(a, b); }
inline F4 bitAnd(F4 a, F4 b) { return wasm_v128_and(a, b); }
inline F4 bitOr(F4 a, F4 b) { return wasm_v128_or(a, b); }
inline F4 andNot(F4 mask, F4 b) { return wasm_v128_andnot(b, mask); }
inline F4 select(F4 mask, F4 a, F4 b) { return wasm_v128_bitselect(a, b, mask); }
inline int laneMask(F4 m) { return static_cast<int>(wasm_i32x4_bitmask(m)); }
inline bool sameBits(F4 a, F4 b) { return wasm_i32x4_all_true(wasm_i32x4_eq(a, b)); }
inline F4 eqBits(F4 a, F4 b) { return wasm_i32x4_eq(a, b); }
inline F4 truncated(F4 x) { return wasm_f32x4_convert_i32x4(wasm_i32x4_trunc_sat_f32x4(x)); }
inline void toInts(F4 x, int32_t* out) { wasm_v128_store(out, wasm_i32x4_trunc_sat_f32x4(x)); }
inline void transpose3(F4 a, F4 b, F4 c, F4 d, F4& x, F4& y, F4& z) {
    F4 t0 = wasm_i32x4_shuffle(a, b, 0, 4, 1, 5), t1 = wasm_i32x4_shuffle(c, d, 0, 4, 1, 5);
    F4 t2 = wasm_i32x4_shuffle(a, b, 2, 6, 3, 7), t3 = wasm_i32x4_shuffle(c, d, 2, 6, 3, 7);
    x = wasm_i32x4_shuffle(t0, t1, 0, 1, 4, 5);
    y = wasm_i32x4_shuffle(t0, t1, 2, 3, 6, 7);
    z = wasm_i32x4_shuffle(t2, t3, 0, 1, 4, 5);
}
inline F4 gather(const float* p, const uint32_t* i) { return wasm_f32x4_make(p[i[0]], p[i[1]], p[i[2]], p[i[3]]); }
inline void toRows(F4 x, F4 y, F4 z, F4 w, F4* rows) {
    F4 t0 = wasm_i32x4_shuffle(x, y, 0, 4, 1, 5), t1 = wasm_i32x4_shuffle(z, w, 0, 4, 1, 5);
    F4 t2 = wasm_i32x4_shuffle(x, y, 2, 6, 3, 7), t3 = wasm_i32x4_shuffle(z, w, 2, 6, 3, 7);
    rows[0] = wasm_i32x4_shuffle(t0, t1, 0, 1, 4, 5);
    rows[1] = wasm_i32x4_shuffle(t0, t1, 2, 3, 6, 7);
    rows[2] = wasm_i32x4_shuffle(t2, t3, 0, 1, 4, 5);
    rows[3] = wasm_i32x4_shuffle(t2, t3, 2, 3, 6, 7);
}
inline F4 interleaveLow(F4 a, F4 b) { return wasm_i32x4_shuffle(a, b, 0, 4, 1, 5); }
inline F4 interleaveHigh(F4 a, F4 b) { return wasm_i32x4_shuffle(a, b, 2, 6, 3, 7); }
#else
// No vector unit known: the same operations one lane at a time.
struct F4 {
    float v[4];
};
namespace detail {
template <typename Op> inline F4 each(F4 a, F4 b, Op op) {
    F4 r;
    for (int i = 0; i < 4; ++i) r.v[i] = op(a.v[i], b.v[i]);
    return r;
}
inline uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline float fromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline float mask(bool b) { return fromBits(b ? 0xffffffffu : 0u); }
} // namespace detail
inline F4 load(const float* p) { F4 r; std::memcpy(r.v, p, 16); return r; }
inline void store(float* p, F4 v) { std::memcpy(p, v.v, 16); }
inline F4 splat(float f) { return F4{{f, f, f, f}}; }
inline F4 add(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return x + y; }); }
inline F4 sub(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return x - y; }); }
inline F4 mul(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return x * y; }); }
inline F4 div(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return x / y; }); }
inline F4 sqrt(F4 a) {
    F4 r;
    for (int i = 0; i < 4; ++i) r.v[i] = std::sqrt(a.v[i]);
    return r;
}
inline F4 min(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return x < y ? x : y; }); }
inline F4 max(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return x > y ? x : y; }); }
inline F4 lt(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return detail::mask(x < y); }); }
inline F4 le(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return detail::mask(x <= y); }); }
inline F4 gt(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return detail::mask(x > y); }); }
inline F4 ge(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return detail::mask(x >= y); }); }
inline F4 eq(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return detail::mask(x == y); }); }
inline F4 neq(F4 a, F4 b) { return detail::each(a, b, [](float x, float y) { return detail::mask(x != y); }); }
inline F4 bitAnd(F4 a, F4 b) {
    return detail::each(a, b, [](float x, float y) { return detail::fromBits(detail::bits(x) & detail::bits(y)); });
}
inline F4 bitOr(F4 a, F4 b) {
    return detail::each(a, b, [](float x, float y) { return detail::fromBits(detail::bits(x) | detail::bits(y)); });
}
inline F4 andNot(F4 m, F4 b) {
    return detail::each(m, b, [](float x, float y) { return detail::fromBits(~detail::bits(x) & detail::bits(y)); });
}
inline F4 select(F4 m, F4 a, F4 b) { return bitOr(bitAnd(m, a), andNot(m, b)); }
inline int laneMask(F4 m) {
    int r = 0;
    for (int i = 0; i < 4; ++i) r |= static_cast<int>(detail::bits(m.v[i]) >> 31) << i;
    return r;
}
inline bool sameBits(F4 a, F4 b) { return std::memcmp(a.v, b.v, 16) == 0; }
inline F4 eqBits(F4 a, F4 b) {
    F4 r;
    for (int i = 0; i < 4; ++i) r.v[i] = detail::mask(detail::bits(a.v[i]) == detail::bits(b.v[i]));
    return r;
}
inline F4 truncated(F4 x) {
    F4 r;
    for (int i = 0; i < 4; ++i) r.v[i] = static_cast<float>(static_cast<int32_t>(x.v[i]));
    return r;
}
inline void toInts(F4 x, int32_t* out) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<int32_t>(x.v[i]);
}
inline void transpose3(F4 a, F4 b, F4 c, F4 d, F4& x, F4& y, F4& z) {
    x = F4{{a.v[0], b.v[0], c.v[0], d.v[0]}};
    y = F4{{a.v[1], b.v[1], c.v[1], d.v[1]}};
    z = F4{{a.v[2], b.v[2], c.v[2], d.v[2]}};
}
inline F4 gather(const float* p, const uint32_t* i) { return F4{{p[i[0]], p[i[1]], p[i[2]], p[i[3]]}}; }
inline void toRows(F4 x, F4 y, F4 z, F4 w, F4* rows) {
    for (int k = 0; k < 4; ++k) rows[k] = F4{{x.v[k], y.v[k], z.v[k], w.v[k]}};
}
inline F4 interleaveLow(F4 a, F4 b) { return F4{{a.v[0], b.v[0], a.v[1], b.v[1]}}; }
inline F4 interleaveHigh(F4 a, F4 b) { return F4{{a.v[2], b.v[2], a.v[3], b.v[3]}}; }
#endif

// std::floor for lanes with |x| < 2^23 (the others come back unchanged, as floor leaves every
// float from 2^23 up, infinities and not-a-number): truncate, step down where that rounded up,
// and keep the sign so that floor(-0) stays -0.
inline F4 floor(F4 x) {
    const F4 sign = splat(-0.0f);
    F4 t = truncated(x);
    t = sub(t, bitAnd(gt(t, x), splat(1.0f)));
    t = bitOr(t, bitAnd(x, sign));
    const F4 small = lt(andNot(sign, x), splat(8388608.0f));
    return select(small, t, x);
}
inline F4 abs(F4 x) { return andNot(splat(-0.0f), x); }

// Columns x, y, z to four rows of three floats at out, out + 3, ..., out + 9 (points packed as
// x, y, z), with one 4-float store per row in order: each row's fourth float lands on the
// next row's first, which that row's store then writes, and the last on out[12], which must
// be writable and is left holding z's lane 3.
inline void storeRows3(float* out, F4 x, F4 y, F4 z) {
    F4 rows[4];
    toRows(x, y, z, z, rows);
    for (int k = 0; k < 4; ++k) store(out + 3 * k, rows[k]);
}

} // namespace engine::simd4
