#include "jet/format/IndexKey.h"

#include <cstring>

#include "jet/format/Text.h"

namespace tolvane::jet {

namespace {

// `n` little-endian bytes as big-endian with the sign bit flipped.
void putSignFlipped(Bytes& out, const uint8_t* le, std::size_t n) {
    for (std::size_t i = n; i-- > 0;) out.push_back(i == n - 1 ? uint8_t(le[i] ^ 0x80) : le[i]);
}

// An IEEE value of `n` little-endian bytes: non-negative ones with the sign
// bit flipped, negative ones with every bit inverted, big-endian.
void putFloat(Bytes& out, const uint8_t* le, std::size_t n) {
    const bool negative = (le[n - 1] & 0x80) != 0;
    for (std::size_t i = n; i-- > 0;) {
        const uint8_t b = le[i];
        out.push_back(negative ? uint8_t(~b) : i == n - 1 ? uint8_t(b ^ 0x80) : b);
    }
}

// The fixed-size types an index key is built from here (GUID and Numeric
// keys are not).
std::size_t fixedSize(ColumnType type) {
    return type == ColumnType::Guid || type == ColumnType::Numeric ? 0 : fixedTypeSize(type);
}

}  // namespace

Bytes longIntegerKey(int32_t value, bool ascending) {
    Bytes key(kLongKeyColumnSize);
    putLongKeyColumn(key.data(), uint32_t(value), ascending);
    return key;
}

Bytes textKey(const std::string& utf8) {
    Bytes key{kKeyAscending};
    appendBytes(key, generalTextSortKey(utf8));
    return key;
}

bool appendKeyColumn(Bytes& key, ColumnType type, bool ascending, const uint8_t* data, std::size_t size) {
    if (type == ColumnType::LongInteger && size >= 4) {
        // The common case (an AutoNumber) in one step.
        const std::size_t at = key.size();
        key.resize(at + kLongKeyColumnSize);
        putLongKeyColumn(key.data() + at, le32(data), ascending);
        return true;
    }
    if (type == ColumnType::Text) return ascending && appendTextKey(key, data, size);
    const std::size_t n = fixedSize(type);
    if (n == 0 || size < n) return false;
    const std::size_t start = key.size();
    key.push_back(ascending ? kKeyAscending : kKeyDescending);
    switch (type) {
        case ColumnType::Byte: key.push_back(data[0]); break;
        case ColumnType::Single:
        case ColumnType::Double:
        case ColumnType::DateTime: putFloat(key, data, n); break;
        default: putSignFlipped(key, data, n); break;
    }
    if (!ascending)
        for (std::size_t i = start + 1; i < key.size(); ++i) key[i] = uint8_t(~key[i]);
    return true;
}

RowKey rowIndexKey(const IndexData& index, const ColumnType* types, const StoredValue* values, Bytes& key,
                   std::size_t* without) {
    key.clear();
    bool allNull = true;
    for (std::size_t j = 0; j < index.columns.size(); ++j) {
        const bool ascending = index.columns[j].ascending;
        if (!values[j].present) {
            key.push_back(nullKeyColumn(ascending));
            continue;
        }
        allNull = false;
        if (!appendKeyColumn(key, types[j], ascending, values[j].data, values[j].size)) {
            if (without) *without = j;
            return RowKey::NoEncoding;
        }
    }
    return allNull && index.ignoresNulls() ? RowKey::NoEntry : RowKey::Entry;
}

}  // namespace tolvane::jet
