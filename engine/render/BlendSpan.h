#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace blend {

// Source-over of untinted RGBA8 texels onto the canvas, four pixels per step with SSE2 (the x86-64
// baseline), bit for bit what the one-pixel form gives: rgb = div255(s * a + d * (255 - a)) and alpha =
// a + div255(d * (255 - a)), with div255(x) = (x + 1 + (x >> 8)) >> 8. That form already leaves a pixel
// alone under a clear texel and copies an opaque one, so the vector form needs no branches. Profiling put
// nine tenths of a sprite frame in this loop.

inline int div255(int x) {
    return (x + 1 + (x >> 8)) >> 8;
}

inline void pixel(uint8_t* d, const uint8_t* s) {
    const int a = s[3];
    if (a == 0) return;
    if (a == 255) {
        std::memcpy(d, s, 4);
        return;
    }
    const int ia = 255 - a;
    d[0] = uint8_t(div255(s[0] * a + d[0] * ia));
    d[1] = uint8_t(div255(s[1] * a + d[1] * ia));
    d[2] = uint8_t(div255(s[2] * a + d[2] * ia));
    d[3] = uint8_t(a + div255(d[3] * ia));
}

#if defined(__SSE2__)
// Two pixels as eight 16-bit lanes.
inline __m128i blend2(__m128i s, __m128i d) {
    const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i k255 = _mm_set1_epi16(255), one = _mm_set1_epi16(1);
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    __m128i ia = _mm_sub_epi16(k255, a);
    // The alpha lane takes no source term: alpha = a + div255(d * ia).
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(_mm_andnot_si128(alphaLane, s), a), _mm_mullo_epi16(d, ia));
    t = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    return _mm_add_epi16(t, _mm_and_si128(a, alphaLane));
}

inline void four(uint8_t* d, __m128i s) {
    const __m128i zero = _mm_setzero_si128();
    // Runs of clear or opaque texels (sprite borders, card faces) need no arithmetic.
    const int alphaBits = _mm_movemask_epi8(_mm_cmpeq_epi8(s, zero)) & 0x8888;
    if (alphaBits == 0x8888) return;
    const __m128i alphaMask = _mm_set1_epi32(int32_t(0xff000000u));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s, alphaMask), alphaMask)) == 0xffff) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), s);
        return;
    }
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    __m128i lo = blend2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(dv, zero));
    __m128i hi = blend2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(dv, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
}
#endif

// n pixels from a contiguous texel run.
inline void row(uint8_t* d, const uint8_t* s, int n) {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= n; x += 4, d += 16, s += 16)
        four(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
#endif
    for (; x < n; ++x, d += 4, s += 4)
        pixel(d, s);
}

// n pixels under one texel (a colour fill).
inline void constant(uint8_t* d, const uint8_t* texel, int n) {
    int x = 0;
    if (texel[3] == 255) {
        uint32_t word;
        std::memcpy(&word, texel, 4);
        for (; x < n; ++x, d += 4)
            std::memcpy(d, &word, 4);
        return;
    }
#if defined(__SSE2__)
    int32_t word;
    std::memcpy(&word, texel, 4);
    const __m128i s = _mm_set1_epi32(word);
    for (; x + 4 <= n; x += 4, d += 16)
        four(d, s);
#endif
    for (; x < n; ++x, d += 4)
        pixel(d, texel);
}

// n pixels sampled at 16.16 fixed-point texel positions (u, v) stepping by (du, dv); every sample must lie
// inside the texture.
inline void sampled(uint8_t* d, const uint8_t* texels, int stride, int32_t u, int32_t v, int32_t du,
                    int32_t dv, int n) {
    int x = 0;
    if (dv == 0) {
        // Upright: one texture row for the whole span.
        const uint8_t* row = texels + size_t(v >> 16) * stride;
#if defined(__SSE2__)
        for (; x + 4 <= n; x += 4, d += 16) {
            int32_t px[4];
            for (int k = 0; k < 4; ++k, u += du)
                std::memcpy(&px[k], row + size_t(u >> 16) * 4, 4);
            four(d, _mm_setr_epi32(px[0], px[1], px[2], px[3]));
        }
#endif
        for (; x < n; ++x, d += 4, u += du)
            pixel(d, row + size_t(u >> 16) * 4);
        return;
    }
#if defined(__SSE2__)
    for (; x + 4 <= n; x += 4, d += 16) {
        int32_t px[4];
        for (int k = 0; k < 4; ++k, u += du, v += dv)
            std::memcpy(&px[k], texels + size_t(v >> 16) * stride + size_t(u >> 16) * 4, 4);
        // Lanes set from registers: a 16-byte load of four fresh 4-byte stores would stall.
        four(d, _mm_setr_epi32(px[0], px[1], px[2], px[3]));
    }
#endif
    for (; x < n; ++x, d += 4, u += du, v += dv)
        pixel(d, texels + size_t(v >> 16) * stride + size_t(u >> 16) * 4);
}

}  // namespace blend
}  // namespace engine
