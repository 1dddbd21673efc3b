#pragma once
// Digest text: each byte as two lower-case hexadecimal digits, high nibble
// first ("%02x"), with nothing between them.
#include <cstddef>

namespace tolvane::digest::detail {

// Writes 2 * n characters to `out`; no terminating zero.
inline void writeHex(const unsigned char* bytes, std::size_t n, char* out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
}

}  // namespace tolvane::digest::detail
