#pragma once
// Byte-level helpers for building and patching Jet 4 pages, in the writer's
// spelling of the format layer's byte order (platform/jet/Format.h): Jet
// stores integers little-endian everywhere except inside index entries,
// where keys, data-page numbers and child-page numbers are big-endian.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/jet/Format.h"

namespace tolvane::jet::write {

using Bytes = std::vector<std::uint8_t>;

using jet::kPageSize;

inline std::uint16_t getU16(const std::uint8_t* p) { return jet::le16(p); }
inline std::uint32_t getU24(const std::uint8_t* p) { return jet::le24(p); }
inline std::uint32_t getU32(const std::uint8_t* p) { return jet::le32(p); }
inline void putU16(std::uint8_t* p, std::uint32_t v) { jet::putLe16(p, static_cast<std::uint16_t>(v)); }
inline void putU32(std::uint8_t* p, std::uint32_t v) { jet::putLe32(p, v); }
inline std::uint32_t getBE24(const std::uint8_t* p) { return jet::be24(p); }
inline std::uint32_t getBE32(const std::uint8_t* p) { return jet::be32(p); }
inline void putBE24(std::uint8_t* p, std::uint32_t v) { jet::putBe24(p, v); }
inline void putBE32(std::uint8_t* p, std::uint32_t v) { jet::putBe32(p, v); }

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
inline std::uint32_t rowPointer(std::uint32_t page, std::uint32_t row) {
    return jet::makeRowPointer(page, static_cast<std::uint8_t>(row));
}

// UCS-2 little-endian bytes of UTF-8 text (characters outside the Basic
// Multilingual Plane become surrogate pairs).
Bytes utf8ToUcs2(const std::string& text);
std::string ucs2ToUtf8(const std::uint8_t* data, std::size_t bytes);

}  // namespace tolvane::jet::write
