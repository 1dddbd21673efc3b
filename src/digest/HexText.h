#pragma once
// Digest text: each byte as two lower-case hexadecimal digits, high nibble
// first ("%02x"), with nothing between them.
#include <array>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tolvane::digest::detail {

// The two digits of every byte value.
inline constexpr std::array<char, 512> kHexPairs = [] {
    constexpr char digits[] = "0123456789abcdef";
    std::array<char, 512> t{};
    for (int b = 0; b < 256; ++b) {
        t[2 * b] = digits[b >> 4];
        t[2 * b + 1] = digits[b & 0x0F];
    }
    return t;
}();

#ifdef __SSE2__
// '0' + nibble, and 39 more for 10..15 to reach 'a'..'f'.
inline __m128i hexDigitsOf(__m128i nibbles) {
    const __m128i aboveNine = _mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), _mm_and_si128(aboveNine, _mm_set1_epi8(39)));
}
#endif

// Writes 2 * n characters to `out`; no terminating zero. Sixteen bytes at a
// time where the processor allows: bulk callers format a digest for each of
// a million texts, and byte by byte this was a tenth of the time.
inline void writeHex(const unsigned char* bytes, std::size_t n, char* out) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i lowNibble = _mm_set1_epi8(0x0F);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), lowNibble);
        const __m128i lo = _mm_and_si128(v, lowNibble);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), hexDigitsOf(_mm_unpacklo_epi8(hi, lo)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), hexDigitsOf(_mm_unpackhi_epi8(hi, lo)));
    }
#endif
    for (; i < n; ++i) std::memcpy(out + 2 * i, &kHexPairs[2 * bytes[i]], 2);
}

}  // namespace tolvane::digest::detail
