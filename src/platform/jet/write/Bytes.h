#pragma once
// Byte-level helpers for building and patching Jet 4 pages. Jet stores
// integers little-endian everywhere except inside index entries, where keys,
// data-page numbers and child-page numbers are big-endian.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/jet/Format.h"

namespace tolvane::jet::write {

using Bytes = std::vector<std::uint8_t>;

using jet::kPageSize;

inline std::uint16_t getU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t getU24(const std::uint8_t* p) { return p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16; }
inline std::uint32_t getU32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void putU16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t getBE24(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]; }
inline std::uint32_t getBE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 | p[2] << 8 | p[3];
}
inline void putBE24(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 16);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v);
}
inline void putBE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    putBE24(p + 1, v);
}

inline void appendU8(Bytes& b, std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
inline void appendU16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void appendU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void appendBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A row pointer as Jet packs it into four bytes: row number, then page.
inline std::uint32_t rowPointer(std::uint32_t page, std::uint32_t row) { return page << 8 | (row & 0xFF); }

// UCS-2 little-endian bytes of UTF-8 text (characters outside the Basic
// Multilingual Plane become surrogate pairs).
Bytes utf8ToUcs2(const std::string& text);
std::string ucs2ToUtf8(const std::uint8_t* data, std::size_t bytes);

}  // namespace tolvane::jet::write
