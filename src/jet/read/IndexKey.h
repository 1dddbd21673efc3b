#pragma once
// IndexKey: the bytes an index entry stores for a row's key, for the column
// types whose encoding is settled. Each key column is a flag byte (7F
// ascending, 80 descending) and the value bytes, inverted for descending
// columns; a null is the single byte 00 (ascending) or FF (descending).
//
//  Byte                 the byte
//  Integer, Long, Currency  big-endian two's complement, sign bit flipped
//  Single, Double, Date IEEE big-endian; non-negative: sign bit flipped,
//                       negative: every bit inverted
//  Text (ascending)     General-legacy sort codes of printable ASCII (case
//                       is not stored), then 01 00
// Other types, other characters and descending text give no encoding
// (std::nullopt): callers then rely on the stored bytes alone.
#include <cstdint>
#include <optional>
#include <vector>

#include "jet/read/TableDefinition.h"
#include "jet/read/Value.h"

namespace tolvane::jet {

// `values` holds one value per definition.columns entry (as RowCursor gives).
std::optional<std::vector<uint8_t>> encodeIndexKey(const TableDefinition& def, const IndexData& index,
                                                   const std::vector<Value>& values);

// The key of a single ascending Long Integer column, as the writer stores it.
std::vector<uint8_t> longIntegerKey(int32_t value);

}  // namespace tolvane::jet
