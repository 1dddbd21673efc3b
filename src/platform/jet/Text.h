#pragma once
// Jet 4 text: UCS-2 little-endian, optionally in the compressed form that
// starts with FF FE (one byte per character until a 00 byte switches to two
// bytes per character, and back). Decoded text is UTF-8; unpaired
// surrogates become U+FFFD.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvane::jet {

// Plain UCS-2 LE (names in table definitions). An odd last byte is ignored.
std::string decodeUcs2(const uint8_t* bytes, std::size_t length);
// A stored text value, compressed or not.
std::string decodeText(const uint8_t* bytes, std::size_t length);
// The same into `out`, replacing its contents: scans reuse one string's
// buffer for every row instead of allocating per value.
void decodeTextInto(const uint8_t* bytes, std::size_t length, std::string& out);
// Appends code point cp as UTF-8.
void appendUtf8(std::string& out, uint32_t cp);

}  // namespace tolvane::jet
