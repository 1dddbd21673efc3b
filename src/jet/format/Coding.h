#pragma once
// Byte order of the Jet 4 format, shared by reading and writing.
//
// Everything in a Jet 4 file is little-endian except the keys and row
// pointers inside index entries, which are big-endian so that entries sort
// as plain byte strings. The helpers below take raw pointers: callers check
// bounds first (see ByteSpan for a checked view).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvane::jet {

// Bytes being built: a row, a definition, a key.
using Bytes = std::vector<std::uint8_t>;

// --- little-endian -------------------------------------------------------
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t le24(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }
inline uint32_t le32(const uint8_t* p) { return le24(p) | (uint32_t(p[3]) << 24); }
inline uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | (uint64_t(le32(p + 4)) << 32); }
inline void putLe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void putLe24(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); }
inline void putLe32(uint8_t* p, uint32_t v) { putLe24(p, v); p[3] = uint8_t(v >> 24); }

// --- big-endian (index entries only) -------------------------------------
inline uint32_t be24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]); }
inline uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | be24(p + 1); }
inline void putBe24(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 16); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v); }
inline void putBe32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 24); putBe24(p + 1, v); }

// A row pointer packs a row number (low byte) and a page number (upper 3 bytes).
inline uint32_t rowPointerPage(uint32_t ptr) { return ptr >> 8; }
inline uint8_t rowPointerRow(uint32_t ptr) { return uint8_t(ptr & 0xFF); }
inline uint32_t makeRowPointer(uint32_t page, uint8_t row) { return (page << 8) | row; }

// --- building byte strings ---------------------------------------------------
inline void appendU8(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); }
inline void appendLe16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void appendLe32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void appendBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

}  // namespace tolvane::jet
