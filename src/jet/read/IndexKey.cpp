/*
 * Builds the index key for one row by collecting each index column's type and raw stored bytes
 * into parallel arrays that rowIndexKey reads. Returns nullopt when the definition lacks a column
 * the index names or no encoding exists.
 */
#include "jet/read/IndexKey.h"

#include <vector>

namespace tolvane::jet {

std::optional<Bytes> encodeIndexKey(const TableDefinition& def, const IndexData& index, const RowDecoder& row) {
    std::vector<ColumnType> types;
    std::vector<StoredValue> values;
    for (const IndexColumn& ic : index.columns) {
        const Column* c = def.columnByNumber(ic.columnNumber);
        if (!c) return std::nullopt;
        types.push_back(c->columnType());
        // A Yes/No value is its null-mask bit: present, and without an encoding.
        const bool present = c->columnType() == ColumnType::Boolean || !row.isNull(*c);
        const auto [data, size] = row.raw(*c);
        values.push_back({data, size, present});
    }
    Bytes key;
    if (rowIndexKey(index, types.data(), values.data(), key) == RowKey::NoEncoding) return std::nullopt;
    return key;
}

}  // namespace tolvane::jet
