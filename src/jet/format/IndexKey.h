#pragma once
// Index keys: the bytes an index entry stores for a row, built from the
// row's stored values, one encoder for the reader's searches, the writer's
// trees and the check.
//
// Each key column is a flag byte (7F ascending, 80 descending) and the
// value bytes, inverted for descending columns; a null is the single byte
// 00 (ascending) or FF (descending).
//
//  Byte                     the byte
//  Integer, Long, Currency  big-endian two's complement, sign bit flipped
//  Single, Double, Date     IEEE big-endian; non-negative: sign bit flipped,
//                           negative: every bit inverted
//  Text (ascending)         General sort codes of printable ASCII (case is
//                           not stored) of at most 255 characters, trailing
//                           blanks dropped, then 01 00 (format/Text.h)
// Other types, descending text and characters without plain sort codes
// have no encoding here: a reader then relies on the stored bytes alone, and
// the writer refuses the row.
#include <cstddef>
#include <cstdint>
#include <string>

#include "jet/format/Coding.h"
#include "jet/format/ColumnType.h"
#include "jet/format/StoredRow.h"
#include "jet/format/TableDefinition.h"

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

// The key of a single Long Integer column.
Bytes longIntegerKey(int32_t value, bool ascending = true);
// The key of a single ascending Text column; raises an Error for a text
// without an encoding.
Bytes textKey(const std::string& utf8);

// Appends the key column of a present stored value of a column of type
// `type`; false, with `key` as it was, where it has no encoding.
bool appendKeyColumn(Bytes& key, ColumnType type, bool ascending, const uint8_t* data, std::size_t size);

// The key of a row in one index. `types[j]` and `values[j]` are the column
// type and the stored value of index.columns[j].
enum class RowKey {
    Entry,      // `key` holds the entry's key
    NoEntry,    // every key column is null and the index ignores nulls
    NoEncoding  // index column `*without` has no encoding (`key` unusable)
};
RowKey rowIndexKey(const IndexData& index, const ColumnType* types, const StoredValue* values, Bytes& key,
                   std::size_t* without = nullptr);

}  // namespace tolvane::jet
