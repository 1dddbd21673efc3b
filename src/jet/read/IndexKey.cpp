#include "jet/read/IndexKey.h"

#include <cstring>
#include <string>

#include "jet/format/IndexKeyColumn.h"
#include "jet/format/Text.h"

namespace tolvane::jet {

namespace {

void putSignFlipped(std::vector<uint8_t>& out, uint64_t bits, int bytes) {
    bits ^= uint64_t(1) << (bytes * 8 - 1);
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(bits >> (i * 8)));
}

void putFloat(std::vector<uint8_t>& out, uint64_t bits, int bytes) {
    const uint64_t sign = uint64_t(1) << (bytes * 8 - 1);
    const uint64_t mask = bytes == 8 ? ~uint64_t(0) : (uint64_t(1) << (bytes * 8)) - 1;
    bits = (bits & sign) ? (~bits & mask) : (bits ^ sign);
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(bits >> (i * 8)));
}

bool putText(std::vector<uint8_t>& out, const std::string& s) {
    // Trailing spaces are not indexed.
    std::size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ') --end;
    if (end == 0) return false;  // the empty-text rule is not settled here
    for (std::size_t i = 0; i < end; ++i) {
        const SortCode code = generalSortCode(static_cast<unsigned char>(s[i]));
        if (code.first == 0) return false;
        out.push_back(code.first);
        if (code.second) out.push_back(code.second);
    }
    out.push_back(0x01);
    out.push_back(0x00);
    return true;
}

bool putValue(std::vector<uint8_t>& out, const Column& c, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Byte: out.push_back(v.asByte()); return true;
        case Value::Kind::Int16: putSignFlipped(out, uint16_t(v.asInt16()), 2); return true;
        case Value::Kind::Int32: putSignFlipped(out, uint32_t(v.asInt32()), 4); return true;
        case Value::Kind::Currency: putSignFlipped(out, uint64_t(v.asCurrency()), 8); return true;
        case Value::Kind::Float: {
            uint32_t bits;
            const float f = v.asFloat();
            std::memcpy(&bits, &f, 4);
            putFloat(out, bits, 4);
            return true;
        }
        case Value::Kind::Double:
        case Value::Kind::DateTime: {
            uint64_t bits;
            const double d = v.kind() == Value::Kind::Double ? v.asDouble() : v.asDateTime();
            std::memcpy(&bits, &d, 8);
            putFloat(out, bits, 8);
            return true;
        }
        case Value::Kind::Text: return c.columnType() == ColumnType::Text && putText(out, v.asText());
        default: return false;
    }
}

}  // namespace

std::optional<std::vector<uint8_t>> encodeIndexKey(const TableDefinition& def, const IndexData& index,
                                                   const std::vector<Value>& values) {
    std::vector<uint8_t> key;
    for (const IndexColumn& ic : index.columns) {
        std::size_t position = 0;
        while (position < def.columns.size() && def.columns[position].number != ic.columnNumber) ++position;
        if (position >= def.columns.size() || position >= values.size()) return std::nullopt;
        const Column& c = def.columns[position];
        const Value& v = values[position];
        if (v.isNull()) {
            key.push_back(nullKeyColumn(ic.ascending));
            continue;
        }
        if (!ic.ascending && c.columnType() == ColumnType::Text) return std::nullopt;
        key.push_back(ic.ascending ? kKeyAscending : kKeyDescending);
        const std::size_t start = key.size();
        if (!putValue(key, c, v)) return std::nullopt;
        if (!ic.ascending)
            for (std::size_t i = start; i < key.size(); ++i) key[i] = uint8_t(~key[i]);
    }
    return key;
}

std::vector<uint8_t> longIntegerKey(int32_t value) {
    std::vector<uint8_t> key(kLongKeyColumnSize);
    putLongKeyColumn(key.data(), uint32_t(value), true);
    return key;
}

}  // namespace tolvane::jet
