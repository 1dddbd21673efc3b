/*
 * Turns a stored row's bytes into typed values: raw() asks the StoredRow for a column's fixed or
 * variable bytes, and decode() checks their length and reads them by column type, fetching memo
 * and OLE data through the page source.
 */
#include "jet/read/RowDecoder.h"
#include "jet/Error.h"

#include <cstring>

#include "jet/read/LongValue.h"
#include "jet/format/ColumnType.h"
#include "jet/format/Text.h"

namespace tolvane::jet {

RowDecoder::RowDecoder(const uint8_t* row, std::size_t size, bool variableColumns, RowLocation where)
    : row_(row, size, variableColumns, where) {}

bool RowDecoder::isNull(const Column& c) const { return !row_.present(c.number); }

std::size_t RowDecoder::fixedSize(const Column& c) const {
    // Boolean columns store no bytes; for other fixed types a size of 0 from fixedTypeSize means
    // the column's declared length is used.
    if (c.columnType() == ColumnType::Boolean) return 0;
    const std::size_t n = fixedTypeSize(c.columnType());
    return n ? n : c.length;
}

std::pair<const uint8_t*, std::size_t> RowDecoder::raw(const Column& c) const {
    if (c.columnType() == ColumnType::Boolean || isNull(c)) return {nullptr, 0};
    if (c.isFixed()) return row_.fixed(c.fixedOffset, fixedSize(c), c.name);
    return row_.variable(c.varIndex, c.name);
}

Value RowDecoder::value(const Column& c, PageSource& pages) const {
    Value v;
    decode(c, pages, v);
    return v;
}

void RowDecoder::decode(const Column& c, PageSource& pages, Value& into) const {
    if (c.columnType() == ColumnType::Boolean) {
        // A Boolean's value is its presence bit: set means true, so a Boolean is never null.
        into = Value::boolean(!isNull(c));
        return;
    }
    const auto stored = raw(c);  // null (absent) columns have no bytes
    const uint8_t* p = stored.first;
    const std::size_t n = stored.second;
    if (!p) {
        into = Value::null();
        return;
    }
    // Fewer stored bytes than the type needs raises the row's malformed Error naming the column;
    // extra bytes are ignored.
    auto need = [&](std::size_t k) {
        if (n < k) row_.malformed("column " + c.name + " holds " + std::to_string(n) + " bytes, needs " + std::to_string(k));
    };
    switch (c.columnType()) {
        case ColumnType::Byte: need(1); into = Value::byte(p[0]); return;
        case ColumnType::Integer: need(2); into = Value::int16(int16_t(le16(p))); return;
        case ColumnType::LongInteger: need(4); into = Value::int32(int32_t(le32(p))); return;
        // Currency is kept as its raw signed 64-bit integer; Value prints it with four decimal
        // places.
        case ColumnType::Currency: need(8); into = Value::currency(int64_t(le64(p))); return;
        case ColumnType::Single: {
            need(4);
            float f;
            const uint32_t bits = le32(p);
            // memcpy reinterprets the little-endian bit pattern as a float without aliasing
            // problems.
            std::memcpy(&f, &bits, 4);
            into = Value::float32(f);
            return;
        }
        case ColumnType::Double:
        case ColumnType::DateTime: {
            need(8);
            double d;
            const uint64_t bits = le64(p);
            std::memcpy(&d, &bits, 8);
            into = c.columnType() == ColumnType::Double ? Value::float64(d) : Value::dateTime(d);
            return;
        }
        case ColumnType::Guid: {
            need(16);
            Guid g;
            std::memcpy(g.bytes.data(), p, 16);
            into = Value::guid(g);
            return;
        }
        case ColumnType::Numeric: {
            need(17);
            Numeric v;
            // Bit 0x80 of byte 0 is the sign, then four little-endian 32-bit words, most
            // significant first, form the 128-bit magnitude; precision and scale come from the
            // column.
            v.negative = (p[0] & 0x80) != 0;
            v.high = (uint64_t(le32(p + 1)) << 32) | le32(p + 5);
            v.low = (uint64_t(le32(p + 9)) << 32) | le32(p + 13);
            v.precision = c.precision();
            v.scale = c.scale();
            into = Value::numeric(v);
            return;
        }
        // Text writes into the string already held by into when it is text, so a scan reuses its
        // allocation.
        case ColumnType::Text: decodeTextInto(p, n, into.resetText()); return;
        case ColumnType::Memo: {
            // Memo bytes are gathered into a temporary vector, then decoded as text like an inline
            // Text column.
            const std::vector<uint8_t> bytes = readLongValue(pages, p, n);
            decodeTextInto(bytes.data(), bytes.size(), into.resetText());
            return;
        }
        case ColumnType::Ole: into = Value::binary(readLongValue(pages, p, n)); return;
        default: {
            Binary& b = into.resetBinary();
            b.assign(p, p + n);
            return;
        }
    }
}

}  // namespace tolvane::jet
