/*
 * Converts between a table's column values and the bytes of one stored row, and gives the byte
 * encodings of 32-bit, 16-bit and double values. encodeRow walks the spec's columns once. In that
 * pass it fills the fixed area and the null mask, and it slots the variable columns by varIndex.
 * It then appends their data and the trailing offset table. decodeRow reads the same layout from
 * both ends of the row: the mask and the offset table from the back, and fixed values from offset
 * 2.
 */
#include "platform/jet/write/RowCodec.h"

#include "platform/Error.h"

#include <bit>

namespace tolvane::jet::write {

Bytes encodeLong(std::int32_t v) {
    Bytes b(4);
    putU32(b.data(), static_cast<std::uint32_t>(v));
    return b;
}

Bytes encodeShort(std::int16_t v) {
    Bytes b(2);
    putU16(b.data(), static_cast<std::uint16_t>(v));
    return b;
}

// Writes the IEEE bits least significant byte first, whatever the host byte order. For example,
// 1.0 (bits 0x3FF0000000000000) gives 00 00 00 00 00 00 F0 3F.
Bytes encodeDouble(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    Bytes b(8);
    for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    return b;
}

// Throws unless values has exactly maxColumns entries, indexed by column number. It also throws
// when a value is longer than its fixed column, when a varIndex is outside the variable count, or
// when the result exceeds kMaxRowLength.
Bytes encodeRow(const TableSpec& t, const RowValues& values) {
    const std::size_t columnCount = t.maxColumns;
    if (values.size() != columnCount) throw Error("Row has the wrong number of values");
    const std::size_t fixedLength = t.fixedAreaLength();
    const std::size_t varCount = t.variableColumnCount();
    // Fixed values are copied at 2 + fixedOffset, so the area starts zeroed, and a NULL or short
    // value leaves zeros in its place.
    Bytes row(2 + fixedLength, 0);
    putU16(row.data(), static_cast<std::uint32_t>(columnCount));
    // One bit per column number, rounded up to whole bytes: 10 columns give 2 bytes, and column 9
    // sets bit 1 of byte 1.
    Bytes mask((columnCount + 7) / 8, 0);
    // Variable columns may appear in any order in columns. Slotting them by varIndex makes their
    // data follow varIndex order, and a slot no column fills gets an empty span.
    std::vector<const ColumnSpec*> byVarIndex(varCount, nullptr);
    for (const auto& c : t.columns) {
        const auto& v = values[c.number];
        if (c.boolean()) {
            // A Yes/No column stores nothing in the row body. Its bit is set only when a non-empty
            // value has a non-zero first byte, so NULL and 0 both read back as 0.
            if (v && !v->empty() && (*v)[0]) mask[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
            continue;
        }
        if (v) mask[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
        if (c.fixed()) {
            if (v) {
                if (v->size() > c.length) throw Error("Value too long for column " + c.name);
                std::memcpy(&row[2 + c.fixedOffset], v->data(), v->size());
            }
        } else {
            if (c.varIndex >= varCount) throw Error("Damaged column layout");
            byVarIndex[c.varIndex] = &c;
        }
    }
    // Each variable value's start is the row length just before it is appended. A NULL value
    // therefore has the same start as the next one, an empty span.
    std::vector<std::size_t> offsets(varCount);
    for (std::size_t i = 0; i < varCount; ++i) {
        offsets[i] = row.size();
        const ColumnSpec* c = byVarIndex[i];
        if (c && values[c->number]) appendBytes(row, *values[c->number]);
    }
    if (varCount > 0) {
        // After the data come the end offset, then the starts from the last varIndex down to 0,
        // then the count. For values starting at 10 and 14 and ending at 20, the bytes run 20, 14,
        // 10, 2 before the mask.
        appendU16(row, static_cast<std::uint32_t>(row.size()));  // end of data
        for (std::size_t i = varCount; i-- > 0;) appendU16(row, static_cast<std::uint32_t>(offsets[i]));
        appendU16(row, static_cast<std::uint32_t>(varCount));
    }
    appendBytes(row, mask);
    if (row.size() > kMaxRowLength) throw Error("Row too long for a data page");
    return row;
}

// Columns whose number is not below the row's stored column count come back NULL, as do variable
// columns past its stored variable count. A row stored with fewer columns than the table now has
// therefore still decodes.
RowValues decodeRow(const TableSpec& t, const std::uint8_t* row, std::size_t length) {
    if (length < 2) throw Error("Damaged row");
    const std::size_t rowColumns = getU16(row);
    const std::size_t maskLength = (rowColumns + 7) / 8;
    if (maskLength > length) throw Error("Damaged row");
    // The mask is the last maskLength bytes, sized by the row's own column count, not the table's.
    const std::uint8_t* mask = row + length - maskLength;
    std::size_t varCount = 0;
    if (t.variableColumnCount() > 0) {
        if (length < maskLength + 2) throw Error("Damaged row");
        // The variable count sits in the two bytes just before the mask. It is read only when the
        // table has variable columns, matching encodeRow, which writes no count otherwise.
        varCount = getU16(row + length - maskLength - 2);
    }
    RowValues out(std::max<std::size_t>(t.maxColumns, rowColumns));
    for (const auto& c : t.columns) {
        if (c.number >= rowColumns) continue;
        const bool bit = mask[c.number / 8] >> (c.number % 8) & 1;
        if (c.boolean()) {
            // Yes/No columns always get 1 or 0 from their mask bit, never NULL.
            out[c.number] = Bytes{static_cast<std::uint8_t>(bit ? 1 : 0)};
            continue;
        }
        if (!bit) continue;
        if (c.fixed()) {
            if (2u + c.fixedOffset + c.length > length) throw Error("Damaged row");
            // A fixed value is always read at its full declared length, so a shorter value that
            // was written comes back padded with zeros.
            out[c.number] = Bytes(row + 2 + c.fixedOffset, row + 2 + c.fixedOffset + c.length);
        } else {
            if (c.varIndex >= varCount) continue;
            // table is where the count sits. Start i is at table - 2*(i+1) and its end at table -
            // 2*(i+2). For varIndex 1 these are table - 4 and table - 6, so the check above keeps
            // both reads inside the row.
            const std::size_t table = length - maskLength - 2;
            if (table < 2 * (static_cast<std::size_t>(c.varIndex) + 2)) throw Error("Damaged row");
            const std::size_t start = getU16(row + table - 2 * (c.varIndex + 1));
            const std::size_t end = getU16(row + table - 2 * (c.varIndex + 2));
            if (start > end || end > length) throw Error("Damaged row");
            out[c.number] = Bytes(row + start, row + end);
        }
    }
    return out;
}

}  // namespace tolvane::jet::write
