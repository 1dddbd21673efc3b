#pragma once
// The Jet 4 row layout: column count, the full fixed area, variable values,
// end-of-data offset, the variable-offset table (last column first), the
// variable count and the null mask (1 = value present; for Yes/No columns the
// bit is the value itself).
#include "platform/jet/write/TableSpec.h"

#include <optional>

namespace tolvane::jet::write {

// One stored value per column number (std::nullopt = NULL). A Yes/No column
// holds one byte, 0 or 1.
using RowValues = std::vector<std::optional<Bytes>>;

inline constexpr std::size_t kMaxRowLength = 4060;

Bytes encodeRow(const TableSpec& table, const RowValues& values);
RowValues decodeRow(const TableSpec& table, const std::uint8_t* row, std::size_t length);

// Value encodings for the fixed types.
Bytes encodeLong(std::int32_t v);
Bytes encodeShort(std::int16_t v);
Bytes encodeDouble(double v);

}  // namespace tolvane::jet::write
