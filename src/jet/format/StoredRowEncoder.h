#pragma once
// Stored rows encoded, the inverse of StoredRow (format/StoredRow.h), which
// reads them back. The Jet 4 row layout: column count, the full fixed area,
// variable values, end-of-data offset, the variable-offset table (last
// column first), the variable count and the null mask (1 = value present;
// for Yes/No columns the bit is the value itself).
#include "jet/format/StoredRow.h"
#include "jet/format/TableDefinition.h"

#include <optional>

namespace tolvane::jet {

// One stored value per column number (std::nullopt = NULL). A Yes/No column
// holds one byte, 0 or 1.
using RowValues = std::vector<std::optional<Bytes>>;


Bytes encodeRow(const TableDefinition& table, const RowValues& values);

// What encoding a row needs to know of the table, worked out once.
struct RowLayout {
    std::size_t columnCount = 0;  // values per row (the table's column numbers)
    std::size_t fixedLength = 0;
    std::vector<const Column*> byVarIndex;  // variable columns in stored order
};
// Raises an Error for a damaged column layout.
RowLayout rowLayout(const TableDefinition& table);

// Encoding a row of layout.columnCount values in two halves, for a caller
// that places the row straight into a page (encodeRow() makes the same
// bytes): the row's length, which raises the Errors (a value too long for
// its column, a row too long for a page), and the writing of exactly that
// many bytes at `out`, which cannot fail.
std::size_t encodedRowLength(const TableDefinition& table, const RowLayout& layout, const StoredValue* values);
void writeRow(const TableDefinition& table, const RowLayout& layout, const StoredValue* values, std::uint8_t* out, std::size_t length);
// Value encodings for the fixed types.
Bytes encodeLong(std::int32_t v);
Bytes encodeShort(std::int16_t v);
Bytes encodeDouble(double v);

}  // namespace tolvane::jet
