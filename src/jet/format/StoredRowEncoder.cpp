/*
 * Turns a table's column values into the bytes of one stored row, in the layout StoredRow reads
 * back. rowLayout() collects from the definition the column count, the fixed-area length and the
 * variable columns by var index. encodeRow() builds StoredValue views over its values and runs the
 * two halves: encodedRowLength(), which throws on a bad size, and then writeRow() into a buffer of
 * exactly that length. The encode helpers give fixed-type values with the least significant byte
 * first.
 */
#include "jet/format/StoredRowEncoder.h"

#include "jet/Error.h"

#include <cstring>
#include <bit>

namespace tolvane::jet {

// The cast keeps the two's-complement bits, so -1 becomes FF FF FF FF.
Bytes encodeLong(std::int32_t v) {
    Bytes b(4);
    putLe32(b.data(), static_cast<std::uint32_t>(v));
    return b;
}

Bytes encodeShort(std::int16_t v) {
    Bytes b(2);
    putLe16(b.data(), static_cast<std::uint16_t>(v));
    return b;
}

// The bytes go least significant first whatever the host's byte order, so 1.0 becomes 00 00 00 00
// 00 00 F0 3F.
Bytes encodeDouble(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    Bytes b(8);
    for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    return b;
}

// A var index that no column claims stays nullptr and is written as an empty value. Boolean
// columns are skipped because their value lives in the null mask.
RowLayout rowLayout(const TableDefinition& t) {
    RowLayout layout;
    layout.columnCount = t.maxColumns;
    layout.fixedLength = t.fixedAreaLength();
    const std::size_t varCount = t.variableColumnCount();
    layout.byVarIndex.assign(varCount, nullptr);
    for (const auto& c : t.columns) {
        if (c.isBoolean() || c.isFixed()) continue;
        if (c.varIndex >= varCount) throw Error("Damaged column layout");
        layout.byVarIndex[c.varIndex] = &c;
    }
    return layout;
}

Bytes encodeRow(const TableDefinition& t, const RowValues& values) {
    // Values are indexed by column number, so there must be one per number up to maxColumns, NULLs
    // included.
    if (values.size() != t.maxColumns) throw Error("Row has the wrong number of values");
    const RowLayout layout = rowLayout(t);
    std::vector<StoredValue> views(values.size());
    // NULL entries keep the default view, with present false.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i]) views[i] = {values[i]->data(), values[i]->size(), true};
    Bytes row(encodedRowLength(t, layout, views.data()));
    writeRow(t, layout, views.data(), row.data(), row.size());
    return row;
}

// Example: 3 columns, 4 fixed bytes and one variable value of 5 bytes give 2 + 4 + 5 + (2 + 4) + 1
// = 18 bytes.
std::size_t encodedRowLength(const TableDefinition& t, const RowLayout& layout, const StoredValue* values) {
    std::size_t varBytes = 0;
    for (const Column* c : layout.byVarIndex)
        if (c && values[c->number].present) varBytes += values[c->number].size;
    // Shorter fixed values are allowed: writeRow() copies only their bytes and leaves the rest of
    // the column zero.
    for (const auto& c : t.columns)
        if (!c.isBoolean() && c.isFixed() && values[c.number].present && values[c.number].size > c.length)
            throw Error("Value too long for column " + c.name);
    const std::size_t varCount = layout.byVarIndex.size();
    // The 4 extra bytes are the end-of-data offset and the variable count. A table without
    // variable columns has no table at all, which is what StoredRow expects when told it has none.
    const std::size_t tableBytes = varCount > 0 ? 2 * varCount + 4 : 0;
    const std::size_t length = 2 + layout.fixedLength + varBytes + tableBytes + (layout.columnCount + 7) / 8;
    if (length > data_page::kMaxRowLength) throw Error("Row too long for a data page");
    return length;
}

void writeRow(const TableDefinition& t, const RowLayout& layout, const StoredValue* values, std::uint8_t* out, std::size_t length) {
    const std::size_t columnCount = layout.columnCount;
    const std::size_t varCount = layout.byVarIndex.size();
    const std::size_t maskLength = (columnCount + 7) / 8;
    const std::size_t fixedEnd = 2 + layout.fixedLength;
    const std::size_t tableBytes = varCount > 0 ? 2 * varCount + 4 : 0;
    // This is recovered from `length`, which must be what encodedRowLength() returned for the same
    // values.
    const std::size_t varBytes = length - fixedEnd - tableBytes - maskLength;
    // Every byte of the row is written below except the fixed area and the
    // mask, which are cleared first: `out` may hold anything.
    std::memset(out, 0, fixedEnd);
    std::uint8_t* mask = out + length - maskLength;
    std::memset(mask, 0, maskLength);
    putLe16(out, static_cast<std::uint32_t>(columnCount));
    for (const auto& c : t.columns) {
        const StoredValue& v = values[c.number];
        if (c.isBoolean()) {
            // A Yes/No column is true when its first byte is nonzero; NULL or an empty value
            // leaves the bit clear.
            if (v.present && v.size > 0 && v.data[0]) mask[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
            continue;
        }
        if (v.present) mask[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
        if (c.isFixed() && v.present) std::memcpy(out + 2 + c.fixedOffset, v.data, v.size);
    }
    if (varCount > 0) {
        // Values, then the end of data, the offset table (last column
        // first) and the variable count.
        std::size_t at = fixedEnd;
        // Example: with fixedEnd 6, a 3-byte first var value and a NULL second one, offset 6 goes
        // at byte 13, offset 9 at byte 11, the end of data (9) at 9, the count at 15 and the mask
        // from 17.
        std::uint8_t* table = out + fixedEnd + varBytes + 2 * varCount;  // offset of column 0 goes here
        for (std::size_t i = 0; i < varCount; ++i) {
            putLe16(table - 2 * i, static_cast<std::uint32_t>(at));
            const Column* c = layout.byVarIndex[i];
            // A NULL or unmapped column still gets an offset but no bytes, so it spans zero bytes;
            // only the mask bit tells NULL from empty.
            if (c && values[c->number].present) {
                std::memcpy(out + at, values[c->number].data, values[c->number].size);
                at += values[c->number].size;
            }
        }
        // After the loop `at` is fixedEnd + varBytes, the byte just past the values.
        putLe16(out + at, static_cast<std::uint32_t>(at));  // end of data
        putLe16(table + 2, static_cast<std::uint32_t>(varCount));
    }
}

}  // namespace tolvane::jet
