#pragma once
// Digest text: each byte as two lower-case hexadecimal digits, high nibble
// first ("%02x"), with nothing between them.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Four bytes to their eight digits at once, in one 64-bit word (little-endian
// order of the digits in memory). A digest is formatted per text, for a
// million texts in a row, so this saves a noticeable share of the time.
inline std::uint64_t hexOfFourBytes(std::uint32_t fourBytes) {
    std::uint64_t x = fourBytes;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;  // one byte per 16-bit lane
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    const std::uint64_t nibbles = ((x >> 4) & 0x000F000F000F000Full)   // high nibble first
                                  | ((x << 8) & 0x0F000F000F000F00ull);  // then the low one
    // '0' + nibble, plus 39 more for 10..15 to reach 'a'..'f'.
    const std::uint64_t aboveNine = ((nibbles + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    return nibbles + 0x3030303030303030ull + aboveNine * 39;
}

// Writes 2 * n characters to `out`; no terminating zero.
inline void writeHex(const unsigned char* bytes, std::size_t n, char* out) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= n; i += 4) {
            std::uint32_t four;
            std::memcpy(&four, bytes + i, 4);
            const std::uint64_t digits = hexOfFourBytes(four);
            std::memcpy(out + 2 * i, &digits, 8);
        }
    }
    for (; i < n; ++i) std::memcpy(out + 2 * i, &kHexPairs[2 * bytes[i]], 2);
}

}  // namespace tolvane::digest::detail
