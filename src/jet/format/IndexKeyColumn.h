#pragma once
// Key columns of index entries, as reading and writing both build them: a
// flag byte (7F ascending, 80 descending) and the value bytes, inverted for
// descending columns; a null is the single byte 00 (ascending) or FF
// (descending). A Long Integer is big-endian with the sign bit flipped.
#include <cstdint>

#include "jet/format/Coding.h"

namespace tolvane::jet {

inline constexpr uint8_t kKeyAscending = 0x7F;
inline constexpr uint8_t kKeyDescending = 0x80;
inline constexpr std::size_t kLongKeyColumnSize = 5;

inline uint8_t nullKeyColumn(bool ascending) { return ascending ? 0x00 : 0xFF; }

// The 5 bytes of a Long Integer key column for the stored value `stored`
// (its 4 little-endian bytes read as unsigned).
inline void putLongKeyColumn(uint8_t* out, uint32_t stored, bool ascending) {
    const uint32_t biased = stored ^ 0x80000000u;
    out[0] = ascending ? kKeyAscending : kKeyDescending;
    putBe32(out + 1, ascending ? biased : ~biased);
}

}  // namespace tolvane::jet
